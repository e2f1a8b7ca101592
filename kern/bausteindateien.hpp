// Which entries of a base folder are groups and which are snippet files: the one rule that the loader, the
// front-matter rewrite and the group switch share, so that they always see the same files.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "kern/dateien.hpp"

namespace kerbo::kern {

// A group folder or a snippet file: its name as text (bytes that are not UTF-8 shown as U+FFFD) and its path
// under its own name.
struct Ordnereintrag {
    std::string name;
    std::filesystem::path pfad;

    bool operator==(const Ordnereintrag&) const = default;
};

enum class Gruppenfolge {
    ohne_gross_klein,  // by the lower-cased names, as the groups are shown
    nach_bytes,        // by the name bytes as they are
};

// The groups of a base folder: every entry whose name does not begin with "." and that is a folder, a linked one
// included. Entries of equal sort key keep the listing's order. The error is why the base folder itself could not
// be listed; an entry that fails while listing ends the listing with what was read so far.
std::expected<std::vector<Ordnereintrag>, std::error_code> gruppen_finden(const std::filesystem::path& basis,
                                                                          Gruppenfolge folge);

// The snippet files of one group folder, sorted by name bytes: every entry directly inside it whose name does not
// begin with ".", ends with exactly ".md" and that is a regular file, a linked one included. Nothing deeper is
// ever a snippet. Empty when the folder cannot be listed.
std::vector<Ordnereintrag> gruppendateien_finden(const std::filesystem::path& gruppe);

// The same files of a group folder, kept open for reading them one by one: each read looks up one name, not the
// whole path.
class Gruppendateien {
  public:
    explicit Gruppendateien(const std::filesystem::path& gruppe);

    const std::vector<Ordnereintrag>& dateien() const { return dateien_; }
    // Takes the list out; the files can still be read by their position in it.
    std::vector<Ordnereintrag> dateien_nehmen() { return std::move(dateien_); }
    // The whole i-th file, as datei_lesen.
    std::expected<std::string, std::string> lesen(std::size_t i) const;
    // The same into `ziel`, as OffenerOrdner::lesen_in.
    std::expected<void, std::string> lesen_in(std::size_t i, std::string& ziel) const;

  private:
    std::optional<OffenerOrdner> ordner_;
    std::vector<std::string> namen_;  // the bytes, in the order of dateien_
    std::vector<Ordnereintrag> dateien_;
};

// The snippet files of all groups, groups by name bytes: the files that the front-matter rewrite examines.
std::vector<std::filesystem::path> baustein_dateien_finden(const std::filesystem::path& basis);

// A file or folder name as text: UTF-8 as it is, any other byte sequence with U+FFFD for each bad sequence.
std::string name_als_text(const std::string& bytes);

}  // namespace kerbo::kern

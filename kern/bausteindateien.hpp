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

// A group folder or a snippet file: its name (always UTF-8) and its path, both as text. The path is kept as the
// system's own bytes rather than as a path object, which would hold every part of it once more.
struct Ordnereintrag {
    std::string name;
    std::string pfad;

    bool operator==(const Ordnereintrag&) const = default;
};

enum class Gruppenfolge {
    ohne_gross_klein,  // by the lower-cased names, as the groups are shown
    nach_bytes,        // by the name bytes as they are
};

// The groups of a base folder: every entry whose name does not begin with "." and that is a folder, a linked one
// included. Entries of equal sort key keep the listing's order. The error is why the base folder itself could not
// be listed; an entry that fails while listing ends the listing with what was read so far.
// A name that is not UTF-8 is left out, here and below: as text it would look like other names (and share their
// ids), and a path made from the text would name another file. With `nicht_utf8`, each such folder's path is added
// there in display form (bytes that are not UTF-8 as U+FFFD), so that a caller can tell the user.
std::expected<std::vector<Ordnereintrag>, std::error_code> gruppen_finden(
    const std::filesystem::path& basis, Gruppenfolge folge, std::vector<std::string>* nicht_utf8 = nullptr);

// The snippet files of one group folder, sorted by name bytes: every entry directly inside it whose name does not
// begin with ".", ends with exactly ".md" and that is a regular file, a linked one included; a name that is not
// UTF-8 left out. Nothing deeper is ever a snippet. Empty when the folder cannot be listed.
std::vector<Ordnereintrag> gruppendateien_finden(const std::filesystem::path& gruppe);

// The same files of a group folder, kept open for reading them one by one: each read looks up one name, not the
// whole path.
class Gruppendateien {
  public:
    explicit Gruppendateien(const std::filesystem::path& gruppe);

    const std::vector<Ordnereintrag>& dateien() const { return dateien_; }
    // Takes the list out; its files can still be read.
    std::vector<Ordnereintrag> dateien_nehmen() { return std::move(dateien_); }
    // The snippet files left out for names that are not UTF-8, as gruppen_finden tells them.
    const std::vector<std::string>& nicht_utf8() const { return nicht_utf8_; }
    // The whole file of one of the entries, as datei_lesen.
    std::expected<std::string, std::string> lesen(const Ordnereintrag& datei) const;
    // The same into `ziel`, as OffenerOrdner::lesen_in.
    std::expected<void, std::string> lesen_in(const Ordnereintrag& datei, std::string& ziel) const;

  private:
    std::optional<OffenerOrdner> ordner_;
    std::vector<Ordnereintrag> dateien_;
    std::vector<std::string> nicht_utf8_;
};

// The snippet files of all groups, groups by name bytes: the files that the front-matter rewrite examines.
std::vector<std::filesystem::path> baustein_dateien_finden(const std::filesystem::path& basis);

// A file or folder name or a path as text: UTF-8 as it is, any other byte sequence with U+FFFD for each bad
// sequence.
std::string name_als_text(const std::string& bytes);

}  // namespace kerbo::kern

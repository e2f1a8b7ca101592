// The whole snippet collection read from a base folder, and the ranking of snippets for the search window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kern/bausteine.hpp"

namespace kerbo::kern {

struct Basisinhalt {
    // The translated "base.missing" or "base.unreadable" text; then both lists are empty.
    std::optional<std::string> fehler;
    std::vector<std::string> gruppen;
    // Group by group in the order of `gruppen`, within a group in file order.
    std::vector<Baustein> bausteine;
    // The group folders and snippet files left out because their names are not UTF-8: their paths in display form,
    // for the caller to tell the user.
    std::vector<std::string> nicht_utf8;

    bool operator==(const Basisinhalt&) const = default;
};

// Never fails: a base folder that cannot be listed gives `fehler`, anything unreadable below it is left out.
Basisinhalt basisordner_laden(const std::filesystem::path& basis);

// Trimmed and lower-cased: the form in which a query is compared.
std::string suchanfrage_vorbereiten(std::string_view anfrage);

// 0 (abbreviation equal) to 4 (text contains it), lower is better; none when the snippet is no hit.
std::optional<int> suchrang(std::string_view vorbereitet, const Baustein& baustein);

// The hits best first, snippets of equal rank in list order; all of the list for an empty query.
// The pointers refer into `bausteine`.
std::vector<const Baustein*> bausteine_suchen(std::span<const Baustein> bausteine, std::string_view anfrage);

// The same ranking over a list that stays unchanged between queries (the search window's keystrokes):
// the case mapping is done once here instead of at every query. The index refers into the list, which must stay
// unchanged and outlive it: a field that is already in lower case is read where it is, and only the lower-cased
// forms of the others are kept, side by side in one block.
class Suchindex {
  public:
    Suchindex() = default;
    explicit Suchindex(std::span<const Baustein> bausteine);
    // A copy would refer into the original's block.
    Suchindex(const Suchindex&) = delete;
    Suchindex& operator=(const Suchindex&) = delete;
    Suchindex(Suchindex&&) = default;
    Suchindex& operator=(Suchindex&&) = default;

    // Positions in the list the index was built from, best first; the same order as bausteine_suchen.
    std::vector<std::size_t> suchen(std::string_view anfrage) const;

  private:
    std::span<const Baustein> bausteine_;
    // The lower-cased forms that differ from their fields, one after the other.
    std::string klein_;
    // For each snippet and each of its abbreviation, title and text in turn: where its lower-cased form ends in
    // klein_ (it begins where the one before ended), or `eigen` when the field is its own lower-cased form.
    // Offsets rather than views, at a quarter of their size, since the index lives as long as the snapshot.
    std::vector<std::uint32_t> enden_;
};

}  // namespace kerbo::kern

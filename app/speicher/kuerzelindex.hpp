// The abbreviations of one snapshot arranged for matching at the end of the typed text: a key costs a walk of at
// most 30 steps whatever the number of snippets. Built once per reload, read by the engine thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kern/bausteine.hpp"

namespace kerbo::app {

// One trigger of an active snippet with an abbreviation, in the snapshot's order.
struct Ausloeser {
    std::string kuerzel;
    kern::Schreibung schreibung = kern::Schreibung::sensitive;
    kern::Ausloesung ausloesung = kern::Ausloesung::immediate;
};

// The typed text holds at most this many characters, so longer abbreviations can never be typed.
inline constexpr std::size_t puffergroesse = 30;

// Where a trigger's abbreviation must end: at the end of the typed text, or right before a typed delimiter.
enum class Kuerzelende : std::uint8_t { am_ende, vor_trennzeichen };
// How its characters compare: code point for code point, or by their full lower-case mappings.
enum class Kuerzelvergleich : std::uint8_t { genau, klein };

// The full lower-case mapping of one character (at most three characters) packed into one number; two characters
// compare equal without case exactly when their numbers are equal.
std::uint64_t kleinschluessel(char32_t zeichen);

// Four trees, one per end and comparison, over the abbreviations read backwards. A walk starts at a tree's root
// and follows the typed characters from the end towards the beginning; the node reached after n characters knows
// the first trigger in list order whose abbreviation is exactly those n characters.
class Kuerzelindex {
  public:
    static constexpr std::uint32_t kein = UINT32_MAX;

    Kuerzelindex() : Kuerzelindex(std::span<const Ausloeser>{}) {}
    explicit Kuerzelindex(std::span<const Ausloeser> ausloeser);

    std::uint32_t wurzel(Kuerzelende ende, Kuerzelvergleich vergleich) const {
        return wurzeln_[static_cast<std::size_t>(ende) * 2 + static_cast<std::size_t>(vergleich)];
    }
    // The node after one more character (its code point, or its kleinschluessel in a tree that compares without
    // case), or kein.
    std::uint32_t kind(std::uint32_t knoten, std::uint64_t schluessel) const;
    // The list position of the first trigger whose abbreviation ends at this node, or kein.
    std::uint32_t erster(std::uint32_t knoten) const { return knoten_[knoten].erster; }
    kern::Ausloesung ausloesung(std::uint32_t position) const { return ausloesungen_[position]; }

  private:
    // The children of a node lie side by side, sorted by their keys.
    struct Knoten {
        std::uint32_t erstes_kind = 0;
        std::uint32_t kinder = 0;
        std::uint32_t erster = kein;
    };

    struct Folgen;
    std::uint32_t baum_bauen(const Folgen& folgen, std::vector<std::uint32_t> positionen);

    std::uint32_t wurzeln_[4] = {kein, kein, kein, kein};
    std::vector<Knoten> knoten_;
    // The key of the edge into each node, by the node's number (none for a root).
    std::vector<std::uint64_t> schluessel_;
    std::vector<kern::Ausloesung> ausloesungen_;
};

}  // namespace kerbo::app

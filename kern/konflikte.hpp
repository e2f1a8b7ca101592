// Abbreviations that clash among the active snippets: the same one twice, or one the beginning of another.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/bausteine.hpp"

namespace kerbo::kern {

enum class Konfliktart { doppelt, praefix };

// "doppelt" or "praefix": the one spelling in records.
std::string_view konfliktart_text(Konfliktart art);

struct KuerzelKonflikt {
    Konfliktart art = Konfliktart::doppelt;
    // doppelt: the shared abbreviation; praefix: the short one, then the long one.
    std::vector<std::string> kuerzel;
    // doppelt: all ids sharing it in byte order; praefix: the short one's id, then the long one's.
    std::vector<std::string> ids;
    std::string text;  // in the language current at the call

    bool operator==(const KuerzelKonflikt&) const = default;
};

// Duplicates in abbreviation order, then prefixes by short and then long abbreviation. Abbreviations compare
// as bytes, whatever the snippets' case rules.
std::vector<KuerzelKonflikt> konflikte_finden(std::span<const Baustein> bausteine);

using KuerzelPaar = std::pair<std::string_view, const Baustein*>;

// The active snippets that have an abbreviation, in list order; the views refer into the snippets.
std::vector<KuerzelPaar> aktive_kuerzel_sammeln(std::span<const Baustein> bausteine);
std::vector<std::string> konflikt_ids(std::span<const KuerzelPaar> paare);

}  // namespace kerbo::kern

// The matching trees are laid out breadth first with the children of a node side by side, so a walk touches a few
// small arrays; they are built from the sorted abbreviations without a node allocation of their own.
#include "app/speicher/kuerzelindex.hpp"

#include <algorithm>
#include <deque>

#include "kern/unicode.hpp"

namespace kerbo::app {

std::uint64_t kleinschluessel(char32_t zeichen) {
    if (zeichen < 0x80) return zeichen >= U'A' && zeichen <= U'Z' ? zeichen + (U'a' - U'A') : zeichen;
    std::string einzeln;
    kern::unicode::anhaengen(einzeln, zeichen);
    const std::string klein = kern::unicode::klein(einzeln);
    std::uint64_t schluessel = 0;
    int stelle = 0;
    for (std::size_t pos = 0; pos < klein.size();) {
        const auto teil = kern::unicode::naechstes_zeichen(klein, pos);
        // A lower-case mapping is at most three valid characters; anything else keeps the character itself.
        if (!teil || stelle == 3) return zeichen;
        schluessel |= static_cast<std::uint64_t>(*teil) << (21 * stelle++);
    }
    return stelle == 0 ? zeichen : schluessel;
}

// Every abbreviation's keys, read backwards, one run per trigger in one flat array.
struct Kuerzelindex::Folgen {
    std::vector<std::uint64_t> zeichen;
    std::vector<std::uint32_t> anfang;
    std::vector<std::uint32_t> ende;

    std::span<const std::uint64_t> folge(std::uint32_t position) const {
        return std::span(zeichen).subspan(anfang[position], ende[position] - anfang[position]);
    }
};

Kuerzelindex::Kuerzelindex(std::span<const Ausloeser> ausloeser) {
    Folgen folgen;
    folgen.anfang.reserve(ausloeser.size());
    folgen.ende.reserve(ausloeser.size());
    ausloesungen_.reserve(ausloeser.size());
    std::vector<std::uint32_t> positionen[4];

    for (std::uint32_t position = 0; position < ausloeser.size(); ++position) {
        const Ausloeser& a = ausloeser[position];
        ausloesungen_.push_back(a.ausloesung);
        const auto ende =
            a.ausloesung == kern::Ausloesung::immediate ? Kuerzelende::am_ende : Kuerzelende::vor_trennzeichen;
        const auto vergleich =
            a.schreibung == kern::Schreibung::sensitive ? Kuerzelvergleich::genau : Kuerzelvergleich::klein;
        const std::u32string zeichen = kern::unicode::dekodieren_ersetzend(a.kuerzel);
        // An empty abbreviation never matches; one that cannot fit before the end of the typed text never can.
        const std::size_t platz = ende == Kuerzelende::am_ende ? puffergroesse : puffergroesse - 1;
        const bool passt = !zeichen.empty() && zeichen.size() <= platz;

        folgen.anfang.push_back(static_cast<std::uint32_t>(folgen.zeichen.size()));
        if (passt) {
            for (auto z = zeichen.rbegin(); z != zeichen.rend(); ++z)
                folgen.zeichen.push_back(vergleich == Kuerzelvergleich::klein ? kleinschluessel(*z) : *z);
            positionen[static_cast<std::size_t>(ende) * 2 + static_cast<std::size_t>(vergleich)].push_back(position);
        }
        folgen.ende.push_back(static_cast<std::uint32_t>(folgen.zeichen.size()));
    }
    // At most a node per key and a root per tree; the arrays are cut to what the trees took, since they stay for as
    // long as the snapshot is installed.
    knoten_.reserve(folgen.zeichen.size() + 4);
    schluessel_.reserve(folgen.zeichen.size() + 4);
    for (std::size_t baum = 0; baum < 4; ++baum) wurzeln_[baum] = baum_bauen(folgen, std::move(positionen[baum]));
    knoten_.shrink_to_fit();
    schluessel_.shrink_to_fit();
}

std::uint32_t Kuerzelindex::baum_bauen(const Folgen& folgen, std::vector<std::uint32_t> positionen) {
    // Sorted, the abbreviations under one node form one run, the shorter before the longer, and so do the runs
    // of its children, already in key order. Equal abbreviations keep list order.
    std::ranges::stable_sort(positionen, [&](std::uint32_t a, std::uint32_t b) {
        return std::ranges::lexicographical_compare(folgen.folge(a), folgen.folge(b));
    });

    struct Aufgabe {
        std::uint32_t knoten;
        std::size_t von, bis, tiefe;
    };
    // Breadth first, the children of a node are made one after the other.
    const auto neuer_knoten = [&](std::uint64_t schluessel) {
        knoten_.emplace_back();
        schluessel_.push_back(schluessel);
        return static_cast<std::uint32_t>(knoten_.size() - 1);
    };
    const std::uint32_t wurzel = neuer_knoten(0);
    std::deque<Aufgabe> aufgaben{{wurzel, 0, positionen.size(), 0}};
    while (!aufgaben.empty()) {
        const Aufgabe a = aufgaben.front();
        aufgaben.pop_front();
        std::size_t i = a.von;
        if (i < a.bis && folgen.folge(positionen[i]).size() == a.tiefe) knoten_[a.knoten].erster = positionen[i];
        while (i < a.bis && folgen.folge(positionen[i]).size() == a.tiefe) ++i;
        knoten_[a.knoten].erstes_kind = static_cast<std::uint32_t>(knoten_.size());
        while (i < a.bis) {
            const std::uint64_t schluessel = folgen.folge(positionen[i])[a.tiefe];
            std::size_t j = i + 1;
            while (j < a.bis && folgen.folge(positionen[j])[a.tiefe] == schluessel) ++j;
            aufgaben.push_back({neuer_knoten(schluessel), i, j, a.tiefe + 1});
            i = j;
        }
        knoten_[a.knoten].kinder = static_cast<std::uint32_t>(knoten_.size()) - knoten_[a.knoten].erstes_kind;
    }
    return wurzel;
}

std::uint32_t Kuerzelindex::kind(std::uint32_t knoten, std::uint64_t schluessel) const {
    const Knoten& k = knoten_[knoten];
    const auto anfang = schluessel_.begin() + k.erstes_kind;
    const auto ende = anfang + k.kinder;
    const auto gefunden = std::lower_bound(anfang, ende, schluessel);
    if (gefunden == ende || *gefunden != schluessel) return kein;
    return static_cast<std::uint32_t>(gefunden - schluessel_.begin());
}

}  // namespace kerbo::app

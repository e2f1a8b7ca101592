// Abbreviation conflicts from one byte-order sort of the active abbreviations.
#include "kern/konflikte.hpp"

#include <algorithm>

#include "kern/sprache.hpp"

namespace kerbo::kern {
namespace {

std::string verbunden(const std::vector<std::string>& teile, std::string_view trenner) {
    std::string text;
    for (std::size_t i = 0; i < teile.size(); ++i) {
        if (i > 0) text.append(trenner);
        text.append(teile[i]);
    }
    return text;
}

}  // namespace

std::string_view konfliktart_text(Konfliktart art) {
    return art == Konfliktart::praefix ? "praefix" : "doppelt";
}

std::vector<KuerzelPaar> aktive_kuerzel_sammeln(std::span<const Baustein> bausteine) {
    std::vector<KuerzelPaar> paare;
    for (const Baustein& baustein : bausteine) {
        if (baustein.aktiv && baustein.kuerzel && !baustein.kuerzel->empty()) {
            paare.emplace_back(*baustein.kuerzel, &baustein);
        }
    }
    return paare;
}

std::vector<std::string> konflikt_ids(std::span<const KuerzelPaar> paare) {
    std::vector<std::string> ids;
    ids.reserve(paare.size());
    for (const KuerzelPaar& paar : paare) ids.push_back(paar.second->id);
    return ids;
}

std::vector<KuerzelKonflikt> konflikte_finden(std::span<const Baustein> bausteine) {
    std::vector<KuerzelPaar> paare = aktive_kuerzel_sammeln(bausteine);
    std::sort(paare.begin(), paare.end(), [](const KuerzelPaar& a, const KuerzelPaar& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second->id < b.second->id;
    });

    std::vector<KuerzelKonflikt> konflikte;
    std::vector<KuerzelPaar> erste;  // the first pair of every run of equal abbreviations
    for (std::size_t anfang = 0; anfang < paare.size();) {
        std::size_t ende = anfang + 1;
        while (ende < paare.size() && paare[ende].first == paare[anfang].first) ++ende;
        erste.push_back(paare[anfang]);
        if (ende - anfang >= 2) {
            const std::string kuerzel(paare[anfang].first);
            std::vector<std::string> ids = konflikt_ids(std::span(paare).subspan(anfang, ende - anfang));
            std::string text = uebersetzen(
                "conflict.duplicate",
                {{"shortcut", kuerzel}, {"count", std::to_string(ids.size())}, {"files", verbunden(ids, ", ")}});
            konflikte.push_back({Konfliktart::doppelt, {kuerzel}, std::move(ids), std::move(text)});
        }
        anfang = ende;
    }

    // Everything that begins with an abbreviation sorts directly after it, so each short one only looks at
    // the run that follows it: no pair of unrelated abbreviations is ever compared.
    for (std::size_t s = 0; s < erste.size(); ++s) {
        const std::string_view kurz = erste[s].first;
        for (std::size_t l = s + 1; l < erste.size() && erste[l].first.starts_with(kurz); ++l) {
            const std::string_view lang = erste[l].first;
            std::string text = uebersetzen("conflict.prefix", {{"short", kurz}, {"long", lang}});
            konflikte.push_back({Konfliktart::praefix,
                                 {std::string(kurz), std::string(lang)},
                                 {erste[s].second->id, erste[l].second->id},
                                 std::move(text)});
        }
    }
    return konflikte;
}

}  // namespace kerbo::kern

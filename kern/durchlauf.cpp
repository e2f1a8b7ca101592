// The chain of embedded names and the checks an embedding passes before it is walked.
#include "kern/durchlauf.hpp"

#include <algorithm>

namespace kerbo::kern {

Kette kette_beginnen(std::optional<std::string_view> kuerzel) {
    Kette kette;
    if (kuerzel && !kuerzel->empty()) kette.emplace_back(*kuerzel);
    return kette;
}

std::optional<MakrofehlerArt> einbettung_pruefen(const Kette& kette, std::string_view name) {
    if (std::find(kette.begin(), kette.end(), name) != kette.end()) return MakrofehlerArt::Schleife;
    if (kette.size() >= laengste_kette) return MakrofehlerArt::Tiefe;
    return std::nullopt;
}

}  // namespace kerbo::kern

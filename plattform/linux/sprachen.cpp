// Preferred languages from the POSIX locale variables.
#include "plattform/sprachen.hpp"

#include <algorithm>

namespace kerbo::plattform {
namespace {

std::string sprachkennung(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::string kennung(locale);
    std::replace(kennung.begin(), kennung.end(), '_', '-');
    return kennung;
}

void aufnehmen(std::vector<std::string>& liste, std::string_view locale) {
    std::string kennung = sprachkennung(locale);
    if (kennung.empty() || std::find(liste.begin(), liste.end(), kennung) != liste.end()) return;
    liste.push_back(std::move(kennung));
}

}  // namespace

std::vector<std::string> bevorzugte_sprachen(const Umgebungsleser& umgebung) {
    std::vector<std::string> liste;
    if (const auto language = umgebung("LANGUAGE")) {
        std::string_view rest = *language;
        while (!rest.empty()) {
            const std::size_t trenner = rest.find(':');
            aufnehmen(liste, rest.substr(0, trenner));
            rest = trenner == std::string_view::npos ? std::string_view{} : rest.substr(trenner + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const auto wert = umgebung(name)) aufnehmen(liste, *wert);
    }
    return liste;
}

std::vector<std::string> bevorzugte_sprachen() {
    return bevorzugte_sprachen(umgebung_lesen);
}

}  // namespace kerbo::plattform

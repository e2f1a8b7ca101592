// Kind words of the updater's failures.
#include "app/aktualisierung/fehler.hpp"

namespace kerbo::app {

std::string_view fehlerart(const Aktualisierungsfehler& fehler) {
    switch (fehler.art) {
        case Fehlerart::datei:
            return "datei";
        case Fehlerart::netz:
            return "netz";
        case Fehlerart::signatur:
            return "signatur";
        case Fehlerart::andere:
            break;
    }
    return "andere";
}

}  // namespace kerbo::app

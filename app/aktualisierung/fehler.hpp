// The failures of the updater's own facility (check, download, verification, installation) and the kind word
// that the log gives each of them.
#pragma once

#include <string>
#include <string_view>

namespace kerbo::app {

enum class Fehlerart { datei, netz, signatur, andere };

struct Aktualisierungsfehler {
    Fehlerart art = Fehlerart::andere;
    std::string meldung;  // for diagnosis only: never logged, never shown
};

// "datei", "netz", "signatur" or "andere".
std::string_view fehlerart(const Aktualisierungsfehler& fehler);

}  // namespace kerbo::app

// The seams of the typing engine on an X11 desktop.
#include "plattform/x11/arbeitsplatz.hpp"

#include "plattform/x11/fenster.hpp"
#include "plattform/x11/tastatur.hpp"
#include "plattform/x11/zwischenablage.hpp"

namespace kerbo::plattform::x11 {

Arbeitsplatz x11_arbeitsplatz(const std::string& anzeigename) {
    auto tastatur = std::make_shared<X11Tastatur>(anzeigename);
    return {echte_uhr(),
            tastatur,
            tastatur,
            tastatur,
            std::make_shared<X11Zwischenablage>(anzeigename),
            std::make_shared<X11Fenster>(anzeigename)};
}

}  // namespace kerbo::plattform::x11

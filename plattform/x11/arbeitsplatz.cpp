// The seams of the typing engine on an X11 desktop.
#include "plattform/x11/arbeitsplatz.hpp"

#include "plattform/x11/fenster.hpp"
#include "plattform/x11/tastatur.hpp"
#include "plattform/x11/zwischenablage.hpp"

namespace kerbo::plattform::x11 {

Arbeitsplatz x11_arbeitsplatz(const std::string& anzeigename) {
    // The key stream tells the window in front when another one was announced.
    auto meldung = std::make_shared<Vordergrundmeldung>();
    auto tastatur = std::make_shared<X11Tastatur>(anzeigename, meldung);
    return {echte_uhr(),
            tastatur,
            tastatur,
            tastatur,
            std::make_shared<X11Zwischenablage>(anzeigename),
            std::make_shared<X11Fenster>(anzeigename, meldung)};
}

}  // namespace kerbo::plattform::x11

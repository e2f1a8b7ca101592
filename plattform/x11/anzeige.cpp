// Connections to the X server, surviving a lost server.
#include "plattform/x11/anzeige.hpp"

#include <X11/Xlib.h>

#include <mutex>
#include <unordered_map>

namespace kerbo::plattform::x11 {
namespace {

// The fatal-error handler is one for the whole process; it keeps the handler found before it for connections that
// are not ours (a toolkit's own), and only marks ours.
std::mutex sperre;
std::mutex oeffnen_schliessen;
std::unordered_map<Display*, bool>& eigene() {
    static std::unordered_map<Display*, bool> verbindungen;
    return verbindungen;
}
XIOErrorHandler frueherer = nullptr;
XErrorHandler frueherer_fehler = nullptr;

// A request refused by the server (a window that vanished meanwhile, a key the server does not know) is an answer,
// not an end: the code that sent it sees the outcome where it matters.
int bei_fehler(Display* anzeige, XErrorEvent* fehler) {
    XErrorHandler weiter = nullptr;
    {
        std::lock_guard s(sperre);
        if (eigene().contains(anzeige)) return 0;
        weiter = frueherer_fehler;
    }
    return weiter != nullptr ? weiter(anzeige, fehler) : 0;
}

int bei_ein_ausgabefehler(Display* anzeige) {
    XIOErrorHandler weiter = nullptr;
    {
        std::lock_guard s(sperre);
        const auto gefunden = eigene().find(anzeige);
        if (gefunden != eigene().end()) {
            gefunden->second = true;
            return 0;
        }
        weiter = frueherer;
    }
    return weiter != nullptr ? weiter(anzeige) : 0;
}

// Called instead of ending the process once the handler returned.
void statt_ende(Display* anzeige, void*) {
    std::lock_guard s(sperre);
    const auto gefunden = eigene().find(anzeige);
    if (gefunden != eigene().end()) gefunden->second = true;
}

}  // namespace

void AnzeigeSchliesser::operator()(Display* anzeige) const {
    // Closing a lost connection meets its error once more; it stays ours until closed, and no other connection can
    // get its address meanwhile.
    std::lock_guard wechsel(oeffnen_schliessen);
    XCloseDisplay(anzeige);
    std::lock_guard s(sperre);
    eigene().erase(anzeige);
}

Anzeige anzeige_oeffnen(const std::string& name) {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        std::lock_guard s(sperre);
        frueherer = XSetIOErrorHandler(bei_ein_ausgabefehler);
        frueherer_fehler = XSetErrorHandler(bei_fehler);
    });
    std::lock_guard wechsel(oeffnen_schliessen);
    Display* anzeige = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (anzeige == nullptr) return nullptr;
    {
        std::lock_guard s(sperre);
        eigene()[anzeige] = false;
    }
    XSetIOErrorExitHandler(anzeige, statt_ende, nullptr);
    return Anzeige(anzeige);
}

bool anzeige_verloren(Display* anzeige) {
    std::lock_guard s(sperre);
    const auto gefunden = eigene().find(anzeige);
    return gefunden != eigene().end() && gefunden->second;
}

}  // namespace kerbo::plattform::x11

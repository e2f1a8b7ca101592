// Another program on the test desktop that reads the clipboard the way X11 programs do.
#include "tests/x11/auswahlleser.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <functional>

#include "tests/gemeinsam/warten.hpp"

namespace kerbo::x11test {
namespace {

// One requesting window on a connection of its own.
class Leser {
  public:
    Leser() {
        anzeige_ = XOpenDisplay(nullptr);
        if (anzeige_ == nullptr) return;
        XSetWindowAttributes attribute{};
        attribute.event_mask = PropertyChangeMask;
        fenster_ = XCreateWindow(anzeige_, DefaultRootWindow(anzeige_), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                 CopyFromParent, CWEventMask, &attribute);
        XSync(anzeige_, False);
    }
    ~Leser() {
        if (anzeige_ != nullptr) XCloseDisplay(anzeige_);
    }
    Leser(const Leser&) = delete;
    Leser& operator=(const Leser&) = delete;

    bool bereit() const { return anzeige_ != nullptr; }
    Display* anzeige() const { return anzeige_; }
    Window fenster() const { return fenster_; }
    Atom atom(const std::string& name) const { return XInternAtom(anzeige_, name.c_str(), False); }

    // Waits, at most ten seconds, for an event that the test accepts.
    std::optional<XEvent> warten(const std::function<bool(const XEvent&)>& passt) {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            while (XPending(anzeige_) > 0) {
                XEvent e;
                XNextEvent(anzeige_, &e);
                if (passt(e)) return e;
            }
            const auto rest =
                std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
            if (rest.count() <= 0) return std::nullopt;
            pollfd p{ConnectionNumber(anzeige_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(rest.count()));
        }
    }

    // The property of the window, deleted after reading, as the answer of a conversion.
    std::optional<Gelesen> eigenschaft_lesen(Atom eigenschaft) {
        Atom typ = None;
        int format = 0;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        if (XGetWindowProperty(anzeige_, fenster_, eigenschaft, 0, 0x7FFFFFF, True, AnyPropertyType, &typ, &format,
                               &anzahl, &rest, &daten) != Success ||
            typ == None)
            return std::nullopt;
        Gelesen g;
        g.typ = name(typ);
        anhaengen(g, format, daten, anzahl);
        if (daten != nullptr) XFree(daten);
        if (typ != atom("INCR")) return g;
        // In pieces: each deletion asks for the next, an empty piece ends it.
        g = Gelesen{};
        g.stueckweise = true;
        for (;;) {
            const auto neu = warten([&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == fenster_ && e.xproperty.atom == eigenschaft &&
                       e.xproperty.state == PropertyNewValue;
            });
            if (!neu) return std::nullopt;
            daten = nullptr;
            if (XGetWindowProperty(anzeige_, fenster_, eigenschaft, 0, 0x7FFFFFF, True, AnyPropertyType, &typ, &format,
                                   &anzahl, &rest, &daten) != Success)
                return std::nullopt;
            g.typ = name(typ);
            const bool leer = anzahl == 0;
            anhaengen(g, format, daten, anzahl);
            if (daten != nullptr) XFree(daten);
            if (leer) return g;
        }
    }

    std::string name(Atom a) const {
        if (a == None) return "None";
        char* n = XGetAtomName(anzeige_, a);
        std::string text = n != nullptr ? n : "";
        if (n != nullptr) XFree(n);
        return text;
    }

  private:
    void anhaengen(Gelesen& g, int format, const unsigned char* daten, unsigned long anzahl) {
        if (format == 8) {
            g.bytes.append(reinterpret_cast<const char*>(daten), anzahl);
        } else if (format == 16) {
            const auto* zahlen = reinterpret_cast<const unsigned short*>(daten);
            for (unsigned long i = 0; i < anzahl; ++i)
                g.bytes += (g.bytes.empty() ? "" : " ") + std::to_string(zahlen[i]);
        } else if (format == 32) {
            const auto* zahlen = reinterpret_cast<const long*>(daten);
            for (unsigned long i = 0; i < anzahl; ++i) {
                g.bytes += (g.bytes.empty() ? "" : " ") + std::to_string(zahlen[i]);
                if (g.typ == "ATOM") g.atome.push_back(name(static_cast<Atom>(zahlen[i])));
            }
        }
    }

    Display* anzeige_ = nullptr;
    Window fenster_ = None;
};

}  // namespace

std::optional<Gelesen> auswahl_lesen(const std::string& ziel, unsigned long zeit) {
    Leser l;
    if (!l.bereit()) return std::nullopt;
    const Atom eigenschaft = l.atom("KERBO_PRUEFUNG");
    XConvertSelection(l.anzeige(), l.atom("CLIPBOARD"), l.atom(ziel), eigenschaft, l.fenster(), zeit);
    const auto antwort = l.warten([&](const XEvent& e) { return e.type == SelectionNotify; });
    if (!antwort || antwort->xselection.property == None) return std::nullopt;
    return l.eigenschaft_lesen(eigenschaft);
}

std::optional<std::vector<std::optional<Gelesen>>> mehrfach_lesen(const std::vector<std::string>& ziele) {
    Leser l;
    if (!l.bereit()) return std::nullopt;
    std::vector<long> paare;
    for (std::size_t i = 0; i < ziele.size(); ++i) {
        paare.push_back(static_cast<long>(l.atom(ziele[i])));
        paare.push_back(static_cast<long>(l.atom("KERBO_TEIL_" + std::to_string(i))));
    }
    const Atom liste = l.atom("KERBO_MEHRFACH");
    XChangeProperty(l.anzeige(), l.fenster(), liste, l.atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(paare.data()), static_cast<int>(paare.size()));
    XConvertSelection(l.anzeige(), l.atom("CLIPBOARD"), l.atom("MULTIPLE"), liste, l.fenster(), CurrentTime);
    const auto antwort = l.warten([&](const XEvent& e) { return e.type == SelectionNotify; });
    if (!antwort || antwort->xselection.property == None) return std::nullopt;
    Atom typ = None;
    int format = 0;
    unsigned long anzahl = 0, rest = 0;
    unsigned char* daten = nullptr;
    XGetWindowProperty(l.anzeige(), l.fenster(), liste, 0, 0x10000, True, AnyPropertyType, &typ, &format, &anzahl,
                       &rest, &daten);
    std::vector<long> zurueck(reinterpret_cast<long*>(daten), reinterpret_cast<long*>(daten) + anzahl);
    if (daten != nullptr) XFree(daten);
    std::vector<std::optional<Gelesen>> alle;
    for (std::size_t i = 0; i < ziele.size(); ++i) {
        const bool abgelehnt = 2 * i >= zurueck.size() || zurueck[2 * i] == None;
        alle.push_back(abgelehnt ? std::nullopt : l.eigenschaft_lesen(static_cast<Atom>(paare[2 * i + 1])));
    }
    return alle;
}

bool auswahl_hat_besitzer() {
    Leser l;
    return l.bereit() && XGetSelectionOwner(l.anzeige(), l.atom("CLIPBOARD")) != None;
}

bool auswahl_besitz_wird(bool besessen) {
    return test::warten_bis([besessen] { return auswahl_hat_besitzer() == besessen; }, std::chrono::seconds(10));
}

unsigned long serverzeit() {
    Leser l;
    if (!l.bereit()) return 0;
    XChangeProperty(l.anzeige(), l.fenster(), l.atom("KERBO_ZEIT"), XA_STRING, 8, PropModeAppend, nullptr, 0);
    const auto e = l.warten([](const XEvent& e) { return e.type == PropertyNotify; });
    return e ? e->xproperty.time : 0;
}

}  // namespace kerbo::x11test

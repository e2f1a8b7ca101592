// What a test reads of the X server directly: windows by process, role and place, their pixels, and a close
// request as a window's frame sends it. Include it last: the X11 headers define names (None, Bool) that the test
// library uses.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kerbo::x11test {

struct Lage {
    int x = 0;
    int y = 0;
    int breite = 0;
    int hoehe = 0;
};

// What the test reads of the X server: windows by process, role and place, and their pixels.
class Anzeige {
  public:
    // Windows come and go while the test looks at them: an error about a window that is gone ends nothing.
    Anzeige() : d_(XOpenDisplay(nullptr)) {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Anzeige() {
        if (d_ != nullptr) XCloseDisplay(d_);
    }
    Anzeige(const Anzeige&) = delete;
    Anzeige& operator=(const Anzeige&) = delete;

    bool offen() const { return d_ != nullptr; }
    Window wurzel() const { return DefaultRootWindow(d_); }
    Lage bildschirm() const {
        return {0, 0, DisplayWidth(d_, DefaultScreen(d_)), DisplayHeight(d_, DefaultScreen(d_))};
    }

    std::optional<long> pid(Window fenster) const {
        Atom art = None;
        int format = 0;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        std::optional<long> ergebnis;
        if (XGetWindowProperty(d_, fenster, XInternAtom(d_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &art,
                               &format, &anzahl, &rest, &daten) == Success &&
            daten != nullptr && anzahl == 1 && format == 32) {
            ergebnis = *reinterpret_cast<long*>(daten);
        }
        if (daten != nullptr) XFree(daten);
        return ergebnis;
    }

    std::string text(Window fenster, const char* eigenschaft) const {
        Atom art = None;
        int format = 0;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        std::string ergebnis;
        if (XGetWindowProperty(d_, fenster, XInternAtom(d_, eigenschaft, False), 0, 1024, False, AnyPropertyType, &art,
                               &format, &anzahl, &rest, &daten) == Success &&
            daten != nullptr && format == 8) {
            ergebnis.assign(reinterpret_cast<char*>(daten), anzahl);
        }
        if (daten != nullptr) XFree(daten);
        return ergebnis;
    }

    bool sichtbar(Window fenster) const {
        XWindowAttributes a{};
        return XGetWindowAttributes(d_, fenster, &a) != 0 && a.map_state == IsViewable;
    }

    bool ueber_allem(Window fenster) const {
        XWindowAttributes a{};
        return XGetWindowAttributes(d_, fenster, &a) != 0 && a.override_redirect;
    }

    bool hat(Window fenster, const char* eigenschaft) const {
        int anzahl = 0;
        Atom* namen = XListProperties(d_, fenster, &anzahl);
        const Atom gesucht = XInternAtom(d_, eigenschaft, False);
        const bool da = namen != nullptr && std::find(namen, namen + anzahl, gesucht) != namen + anzahl;
        if (namen != nullptr) XFree(namen);
        return da;
    }

    // What the window is for, as its program tells the window manager ("_NET_WM_WINDOW_TYPE_POPUP_MENU", ...).
    std::string art(Window fenster) const {
        Atom typ = None;
        int format = 0;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        std::string ergebnis;
        if (XGetWindowProperty(d_, fenster, XInternAtom(d_, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM, &typ,
                               &format, &anzahl, &rest, &daten) == Success &&
            daten != nullptr && anzahl == 1 && format == 32) {
            char* name = XGetAtomName(d_, static_cast<Atom>(*reinterpret_cast<long*>(daten)));
            if (name != nullptr) {
                ergebnis = name;
                XFree(name);
            }
        }
        if (daten != nullptr) XFree(daten);
        return ergebnis;
    }

    Lage lage(Window fenster) const {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d_, fenster, &a) == 0) return {};
        int x = 0, y = 0;
        Window kind = None;
        XTranslateCoordinates(d_, fenster, wurzel(), 0, 0, &x, &y, &kind);
        return {x, y, a.width, a.height};
    }

    // The window and every window below it, top down.
    std::vector<Window> baum(Window oben) const {
        std::vector<Window> alle{oben};
        for (std::size_t i = 0; i < alle.size(); ++i) {
            Window w = None, eltern = None;
            Window* kinder = nullptr;
            unsigned int anzahl = 0;
            if (XQueryTree(d_, alle[i], &w, &eltern, &kinder, &anzahl) == 0) continue;
            alle.insert(alle.end(), kinder, kinder + anzahl);
            if (kinder != nullptr) XFree(kinder);
        }
        return alle;
    }

    std::vector<Window> kinder(Window oben) const {
        Window w = None, eltern = None;
        Window* liste = nullptr;
        unsigned int anzahl = 0;
        std::vector<Window> alle;
        if (XQueryTree(d_, oben, &w, &eltern, &liste, &anzahl) == 0) return alle;
        alle.assign(liste, liste + anzahl);
        if (liste != nullptr) XFree(liste);
        return alle;
    }

    // A window of the process by its role (a label of the program's windows), shown; or, with `auch_verborgen`, one
    // that exists at all.
    std::optional<Window> fenster(long prozess, const std::string& rolle, bool auch_verborgen = false) const {
        for (const Window w : baum(wurzel())) {
            if (text(w, "WM_WINDOW_ROLE") == rolle && pid(w) == prozess && (auch_verborgen || sichtbar(w))) return w;
        }
        return std::nullopt;
    }

    // How many colours the window shows, counted up to the limit: a page that was drawn shows text in many.
    std::size_t farben(Window fenster, std::size_t grenze_farben) const {
        const Lage l = lage(fenster);
        if (l.breite <= 0 || l.hoehe <= 0) return 0;
        XImage* bild = XGetImage(d_, fenster, 0, 0, static_cast<unsigned int>(l.breite),
                                 static_cast<unsigned int>(l.hoehe), AllPlanes, ZPixmap);
        if (bild == nullptr) return 0;
        std::set<unsigned long> gesehen;
        for (int y = 0; y < l.hoehe && gesehen.size() < grenze_farben; y += 2) {
            for (int x = 0; x < l.breite && gesehen.size() < grenze_farben; x += 2) {
                gesehen.insert(XGetPixel(bild, x, y));
            }
        }
        XDestroyImage(bild);
        return gesehen.size();
    }

    // The mean brightness of the window's pixels, 0 (black) to 255 (white); -1 when it cannot be read.
    double helligkeit(Window fenster) const {
        const Lage l = lage(fenster);
        if (l.breite <= 0 || l.hoehe <= 0) return -1;
        XImage* bild = XGetImage(d_, fenster, 0, 0, static_cast<unsigned int>(l.breite),
                                 static_cast<unsigned int>(l.hoehe), AllPlanes, ZPixmap);
        if (bild == nullptr) return -1;
        double summe = 0;
        long anzahl = 0;
        for (int y = 0; y < l.hoehe; y += 2) {
            for (int x = 0; x < l.breite; x += 2) {
                const unsigned long p = XGetPixel(bild, x, y);
                summe += 0.299 * static_cast<double>((p >> 16) & 0xff) + 0.587 * static_cast<double>((p >> 8) & 0xff) +
                         0.114 * static_cast<double>(p & 0xff);
                ++anzahl;
            }
        }
        XDestroyImage(bild);
        return anzahl > 0 ? summe / static_cast<double>(anzahl) : -1;
    }

    // The window that has the keyboard focus.
    Window fokus() const {
        Window fenster = None;
        int zurueck = 0;
        XGetInputFocus(d_, &fenster, &zurueck);
        return fenster;
    }

    void schliessen_bitten(Window fenster) const {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = fenster;
        e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, fenster, False, NoEventMask, &e);
        XSync(d_, False);
    }

  private:
    Display* d_;
};

}  // namespace kerbo::x11test

// The server's keyboard as the tests look at it from outside.
#include "tests/x11/serverzustand.hpp"

#include <X11/Xlib.h>

namespace kerbo::x11test {

Serverbild serverbild() {
    Serverbild bild;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return bild;
    char bits[32] = {};
    XQueryKeymap(d, bits);
    for (int k = 8; k < 256; ++k)
        if ((bits[k / 8] >> (k % 8)) & 1) bild.unten.push_back(k);
    int min = 0, max = 0, breite = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &breite);
    if (syms != nullptr) {
        bild.belegung.assign(syms, syms + static_cast<std::ptrdiff_t>(max - min + 1) * breite);
        XFree(syms);
    }
    XCloseDisplay(d);
    return bild;
}

}  // namespace kerbo::x11test

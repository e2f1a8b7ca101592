// The server's keyboard as the tests look at it from outside.
#include "tests/x11/serverzustand.hpp"

#include <X11/Xlib.h>

#include <algorithm>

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
        bild.erster = min;
        bild.breite = breite;
        XFree(syms);
    }
    XCloseDisplay(d);
    return bild;
}

std::vector<int> geaenderte_keycodes(const Serverbild& vorher, const Serverbild& nachher) {
    std::vector<int> keycodes;
    if (vorher.breite == 0 || vorher.breite != nachher.breite || vorher.belegung.size() != nachher.belegung.size())
        return keycodes;
    for (std::size_t i = 0; i < vorher.belegung.size(); i += static_cast<std::size_t>(vorher.breite))
        if (!std::equal(vorher.belegung.begin() + static_cast<std::ptrdiff_t>(i),
                        vorher.belegung.begin() + static_cast<std::ptrdiff_t>(i) + vorher.breite,
                        nachher.belegung.begin() + static_cast<std::ptrdiff_t>(i)))
            keycodes.push_back(vorher.erster + static_cast<int>(i) / vorher.breite);
    return keycodes;
}

bool belegen(int keycode, const std::vector<std::uint32_t>& keysyms) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    std::vector<KeySym> zeichen(keysyms.begin(), keysyms.end());
    XChangeKeyboardMapping(d, keycode, static_cast<int>(zeichen.size()), zeichen.data(), 1);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

}  // namespace kerbo::x11test

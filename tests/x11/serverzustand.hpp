// The server's keyboard as the tests look at it from outside: the keys down now and the keysyms of every key; and
// a key mapped anew.
#pragma once

#include <cstdint>
#include <vector>

namespace kerbo::x11test {

struct Serverbild {
    std::vector<int> unten;               // the keycodes down, in order
    std::vector<std::uint32_t> belegung;  // the keysyms of every keycode, column by column
    int erster = 0;                       // the first keycode
    int breite = 0;                       // keysyms per keycode
};

// The state of the display in $DISPLAY; empty when it cannot be opened.
Serverbild serverbild();

// The keycodes whose keysyms differ between two pictures of the same layout.
std::vector<int> geaenderte_keycodes(const Serverbild& vorher, const Serverbild& nachher);

// Maps the keysyms on the keycode, as another program that types with a spare key does; false without a display.
bool belegen(int keycode, const std::vector<std::uint32_t>& keysyms);

}  // namespace kerbo::x11test

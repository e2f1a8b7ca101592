// The server's keyboard as the tests look at it from outside: the keys down now and the keysyms of every key.
#pragma once

#include <cstdint>
#include <vector>

namespace kerbo::x11test {

struct Serverbild {
    std::vector<int> unten;               // the keycodes down, in order
    std::vector<std::uint32_t> belegung;  // the keysyms of every keycode, column by column
};

// The state of the display in $DISPLAY; empty when it cannot be opened.
Serverbild serverbild();

}  // namespace kerbo::x11test

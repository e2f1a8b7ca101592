// Turning a key into the characters it gives under the keyboard layout of the program in front.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kerbo::plattform {

// A 256-entry key state: bit 0x80 = down, bit 0x01 = toggled on; the layout looks at 16, 17, 18 and 20.
using Tastenzustand = std::array<std::uint8_t, 256>;

struct Tastenzeichen {
    int ergebnis = 0;          // < 0: a dead key; 0: no character; n > 0: einheiten holds n UTF-16 units
    std::u16string einheiten;  // at most 8 units; for a dead key its spacing character
    friend bool operator==(const Tastenzeichen&, const Tastenzeichen&) = default;
};

// Stands for GetForegroundWindow, GetWindowThreadProcessId, GetKeyboardLayout and ToUnicodeEx with flags 4: the
// layout's state is left alone, so a dead key pending in the program in front stays pending.
class Belegung {
  public:
    virtual ~Belegung() = default;

    virtual Tastenzeichen zeichen(std::uint16_t taste, std::uint16_t scancode, const Tastenzustand& zustand) = 0;
};

}  // namespace kerbo::plattform

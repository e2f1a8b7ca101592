// The simulated desktop's keyboard layouts, US, German and Swiss German, as Windows keeps them: per key a character for
// each shift state (plain, Shift, Ctrl, AltGr = Ctrl+Alt), Caps Lock acting like Shift on letters, and dead keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plattform/belegung.hpp"
#include "plattform/tasten.hpp"

namespace kerbo::plattform::sim {

enum class Tastatur : std::uint8_t { us, de, ch };

// The characters of one key press with no dead key pending, as ToUnicodeEx reports them. The state counts through
// its generic entries 16, 17 and 18 and the toggle bit of 20; the left and right entries alone change nothing.
Tastenzeichen zeichen_der_taste(Tastatur tastatur, std::uint16_t taste, const Tastenzustand& zustand);

// What a program makes of a key press: a dead key stays pending in toter (0 when none) and combines with the next
// character; a character it does not combine with follows the dead key's own character.
std::u16string zeichen_tippen(Tastatur tastatur, std::uint16_t taste, const Tastenzustand& zustand, char16_t& toter);

// The records a typist produces for one character, presses and releases in order (Shift, AltGr as left Ctrl with
// right Alt, a dead key first where needed); none when no key of the layout gives the character. Caps Lock is not
// looked at.
std::optional<std::vector<Tastensatz>> tastendruecke(Tastatur tastatur, char32_t zeichen);

}  // namespace kerbo::plattform::sim

// The keys of the X server in the terms of the key records: keysyms as virtual-key codes with their extended flag,
// the keys that count as held modifiers, and the characters dead keys stand for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kerbo::plattform::x11 {

using Keysym = std::uint32_t;

struct Windowstaste {
    std::uint16_t taste = 0;  // virtual-key code
    bool erweitert = false;
    friend bool operator==(const Windowstaste&, const Windowstaste&) = default;
};

// The records one key gives: one for most keys, two for AltGr (left Ctrl, then right Alt, as the desktop's own
// keyboard driver reports it), none for a key without a code.
struct Windowstasten {
    std::array<Windowstaste, 2> tasten{};
    std::size_t anzahl = 0;
    std::span<const Windowstaste> alle() const { return {tasten.data(), anzahl}; }
    friend bool operator==(const Windowstasten&, const Windowstasten&) = default;
};

// The code of a key that has no virtual-key code of its own.
inline constexpr std::uint16_t ohne_code = 0xFF;

// The virtual keys of a key from its keysyms at the first and second level (in the group and with the Num Lock of
// the moment) and its keycode: letters and digits by their character (a digit on the second level counts, as on
// layouts that shift to digits), named keys by name, the punctuation keys by the characters ',', '.', '-', '+' and
// '=' and otherwise by their place on the keyboard, any other character key as OEM 8.
Windowstasten windowstasten(Keysym grund, Keysym umgeschaltet, std::uint8_t keycode);

// A keysym that gives the virtual key on a key of its own: letters as lower case, digits, the named keys; 0 for a
// virtual key that no single keysym stands for.
Keysym keysym_der_taste(std::uint16_t taste);

enum class Modifierart : std::uint8_t { keine, umschalt, strg, alt, altgr, andere };

// What a held key adds as a modifier; lock keys (Caps Lock, Num Lock) are none, since releasing them does not undo
// them.
Modifierart modifierart(Keysym grund);

// For a dead keysym the character it stands for alone (U+005E for the circumflex; a dotted circle for the rare dead
// keys without a spacing form); none for any other keysym.
std::optional<char16_t> toter_buchstabe(Keysym keysym);

}  // namespace kerbo::plattform::x11

// The global hotkey on X11: its text read into a key and modifiers, and a passive grab of it on the root window.
#pragma once

#include <X11/Xlib.h>

#include <expected>
#include <string>
#include <vector>

namespace kerbo::app {

struct Griff {
    unsigned int taste = 0;  // key code
    unsigned int modifikatoren = 0;

    bool operator==(const Griff&) const = default;
};

// Modifier and key names joined by "+", parts trimmed, any case. Letters go through the current layout; digits
// and named keys are taken by their place on the keyboard. The error describes what is not understood.
std::expected<Griff, std::string> griff_lesen(Display* anzeige, const std::string& kombination);

// Grabs the key with its modifiers under every state of the lock keys; the error says why the X server refused
// (another program holds it). Nothing stays grabbed after an error. The keyboard stands still at each press of the
// key until the program lets it go on (XAllowEvents with AsyncKeyboard).
std::expected<void, std::string> griff_nehmen(Display* anzeige, const Griff& griff);
void griff_loslassen(Display* anzeige, const Griff& griff);

// The modifiers of a key event without the lock keys, to compare with a grab.
unsigned int ohne_sperrtasten(Display* anzeige, unsigned int zustand);

}  // namespace kerbo::app

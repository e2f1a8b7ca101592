// Another program on the test desktop that reads the clipboard the way X11 programs do: by asking its owner for a
// target, in pieces when the owner sends it so, several targets at once with MULTIPLE.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kerbo::x11test {

struct Gelesen {
    std::string typ;                 // the type of the answer
    std::string bytes;               // format 8: the bytes; 16 and 32: the items as decimal numbers, blank-separated
    std::vector<std::string> atome;  // for an answer of atoms, their names
    bool stueckweise = false;        // the owner sent it in pieces
};

// The clipboard converted to the target; none when the owner refused or there is none. A time of 0 is "now".
std::optional<Gelesen> auswahl_lesen(const std::string& ziel, unsigned long zeit = 0);

// Several targets in one MULTIPLE request; per target its answer, none for a target the owner refused. None in
// all when the owner refused the request.
std::optional<std::vector<std::optional<Gelesen>>> mehrfach_lesen(const std::vector<std::string>& ziele);

// Whether any program owns the clipboard.
bool auswahl_hat_besitzer();
// Waits, bounded, until the clipboard has an owner or has none: the owner thread takes or gives it up on a
// connection of its own, which the server may handle after the caller's return.
bool auswahl_besitz_wird(bool besessen);

// The server's time now.
unsigned long serverzeit();

}  // namespace kerbo::x11test

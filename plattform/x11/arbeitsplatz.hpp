// The seams of the typing engine on an X11 desktop, for the composition root to hand to the engine.
#pragma once

#include <string>

#include "plattform/arbeitsplatz.hpp"

namespace kerbo::plattform::x11 {

// Keys, key state and layout on one observed display, its clipboard and its window in front, the real clocks. The
// display by name, $DISPLAY when empty; nothing connects before it is needed.
Arbeitsplatz x11_arbeitsplatz(const std::string& anzeigename = {});

}  // namespace kerbo::plattform::x11

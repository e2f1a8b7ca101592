// The desktop seams of the typing engine on Windows, as one value for the composition root.
#pragma once

#include "plattform/arbeitsplatz.hpp"

namespace kerbo::plattform::win32 {

Arbeitsplatz windows_arbeitsplatz();

}  // namespace kerbo::plattform::win32

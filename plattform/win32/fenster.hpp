// The window in front, the process behind a window and its image path, and bringing a window back to the front.
#pragma once

#include <memory>

#include "plattform/fenster.hpp"

namespace kerbo::plattform::win32 {

std::shared_ptr<Fenster> windows_fenster();

}  // namespace kerbo::plattform::win32

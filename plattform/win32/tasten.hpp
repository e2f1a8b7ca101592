// The desktop's keyboard and mouse through the low-level hooks, and simulated keys through SendInput.
#pragma once

#include <memory>

#include "plattform/tasten.hpp"

namespace kerbo::plattform::win32 {

std::shared_ptr<Tasten> windows_tasten();

}  // namespace kerbo::plattform::win32

// Which keys are down now (GetAsyncKeyState) and whether Caps Lock is on (GetKeyState).
#pragma once

#include <memory>

#include "plattform/tastenlage.hpp"

namespace kerbo::plattform::win32 {

std::shared_ptr<Tastenlage> windows_tastenlage();

}  // namespace kerbo::plattform::win32

// The Windows clipboard: every format as a global memory block.
#pragma once

#include <memory>

#include "plattform/zwischenablage.hpp"

namespace kerbo::plattform::win32 {

std::shared_ptr<Zwischenablage> windows_zwischenablage();

}  // namespace kerbo::plattform::win32

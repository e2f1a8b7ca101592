// The Windows clipboard: every format as a global memory block.
#pragma once

#include <memory>

#include "plattform/ablage.hpp"

namespace kerbo::plattform::win32 {

std::shared_ptr<Ablage> windows_ablage();

}  // namespace kerbo::plattform::win32

// Key to characters with the keyboard layout of the thread that owns the window in front (ToUnicodeEx).
#pragma once

#include <memory>

#include "plattform/belegung.hpp"

namespace kerbo::plattform::win32 {

std::shared_ptr<Belegung> windows_belegung();

}  // namespace kerbo::plattform::win32

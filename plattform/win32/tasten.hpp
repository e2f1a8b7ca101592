// The desktop's keyboard and mouse through the low-level hooks, and simulated keys through SendInput.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "plattform/tasten.hpp"

namespace kerbo::plattform::win32 {

std::shared_ptr<Tasten> windows_tasten();

// Whether the user holds the key (a left or right one), as the keyboard hooks saw it: this process's own simulated
// keys do not count. None while no hook runs.
std::optional<bool> vom_benutzer_gehalten(std::uint16_t taste);

}  // namespace kerbo::plattform::win32

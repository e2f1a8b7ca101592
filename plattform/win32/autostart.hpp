// Start at log-on as a value under the current user's Run key.
#pragma once

#include <memory>
#include <string_view>

#include "plattform/autostart.hpp"

namespace kerbo::plattform::win32 {

// The entry is the value of that name.
std::shared_ptr<Autostart> windows_autostart(std::string_view eintragsname);

}  // namespace kerbo::plattform::win32

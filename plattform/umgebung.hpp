// Reading environment variables through a function, so that tests can hand in their own environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kerbo::plattform {

using Umgebungsleser = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> umgebung_lesen(std::string_view name);

}  // namespace kerbo::plattform

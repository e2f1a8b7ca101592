// The process environment behind the Umgebungsleser seam.
#include "plattform/umgebung.hpp"

#include <cstdlib>

namespace kerbo::plattform {

std::optional<std::string> umgebung_lesen(std::string_view name) {
    const char* wert = std::getenv(std::string(name).c_str());
    if (wert == nullptr) return std::nullopt;
    return std::string(wert);
}

}  // namespace kerbo::plattform

// How an operating system's error reaches the user: its message, then " (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace kerbo::kern {

// Never hand a std::filesystem::filesystem_error::what() to a user: it carries the library's own wording
// and paths. Use the error code through this function instead.
std::string betriebsfehler_text(const std::error_code& fehler);

// The same for the errno value of a failed C call.
std::string betriebsfehler_text(int errno_wert);

}  // namespace kerbo::kern

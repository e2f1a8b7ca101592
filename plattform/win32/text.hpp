// Text at the edge of the Windows calls: UTF-8 inside the system, UTF-16 for every wide Windows function, and the
// system's own text for an error code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kerbo::plattform::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring utf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf8(std::wstring_view text);
// The system's message for a Windows error code, followed by " (os error N)"; the number alone when the system
// has no message for it.
std::string systemfehler(std::uint32_t code);

}  // namespace kerbo::plattform::win32

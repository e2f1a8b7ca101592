// The few text conversions the simulated desktop needs: UTF-8 to code points, and UTF-16 to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kerbo::plattform::sim {

// Invalid sequences become U+FFFD.
std::u32string utf8_zerlegen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string utf8_aus_utf16(std::u16string_view utf16);

}  // namespace kerbo::plattform::sim

// UTF-16 as the desktop hands it over (key texts, clipboard text) turned into the UTF-8 the rest of the system
// works with, in plain standard C++.
#pragma once

#include <string>
#include <string_view>

namespace kerbo::app {

// Surrogate pairs become one character; an unpaired surrogate becomes U+FFFD.
std::string utf8_aus_utf16(std::u16string_view einheiten);

}  // namespace kerbo::app

// The process environment on Windows, read wide: the narrow one holds only what the ANSI code page can say.
#include "plattform/umgebung.hpp"

#include <cstdlib>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform {

std::optional<std::string> umgebung_lesen(std::string_view name) {
    const wchar_t* wert = _wgetenv(win32::utf16(name).c_str());
    if (wert == nullptr) return std::nullopt;
    return win32::utf8(wert);
}

}  // namespace kerbo::plattform

// Preferred interface languages on Windows: the user's list as the system keeps it, most preferred first.
#include "plattform/sprachen.hpp"

#include <windows.h>

#include <algorithm>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform {

std::vector<std::string> bevorzugte_sprachen(const Umgebungsleser&) {
    return bevorzugte_sprachen();
}

std::vector<std::string> bevorzugte_sprachen() {
    std::vector<std::string> liste;
    ULONG anzahl = 0;
    ULONG laenge = 0;
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &anzahl, nullptr, &laenge) == 0 || laenge == 0) return liste;
    // Names, each ended by 0, the list ended by a second 0.
    std::wstring namen(laenge, L'\0');
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &anzahl, namen.data(), &laenge) == 0) return liste;
    for (std::size_t anfang = 0; anfang < namen.size() && namen[anfang] != L'\0';) {
        const std::size_t ende = namen.find(L'\0', anfang);
        std::string name = win32::utf8(std::wstring_view(namen).substr(anfang, ende - anfang));
        if (std::find(liste.begin(), liste.end(), name) == liste.end()) liste.push_back(std::move(name));
        if (ende == std::wstring::npos) break;
        anfang = ende + 1;
    }
    return liste;
}

}  // namespace kerbo::plattform

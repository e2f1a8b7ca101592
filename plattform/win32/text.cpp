// UTF-8 and UTF-16 through the system's own converters, and error texts through FormatMessageW.
#include "plattform/win32/text.hpp"

#include <windows.h>

namespace kerbo::plattform::win32 {

std::wstring utf16(std::string_view text) {
    if (text.empty()) return {};
    const int laenge = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring breit(static_cast<std::size_t>(laenge), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), breit.data(), laenge);
    return breit;
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int laenge =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string schmal(static_cast<std::size_t>(laenge), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), schmal.data(), laenge, nullptr,
                        nullptr);
    return schmal;
}

std::string systemfehler(std::uint32_t code) {
    wchar_t* meldung = nullptr;
    const DWORD laenge =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&meldung), 0, nullptr);
    std::wstring text = laenge > 0 ? std::wstring(meldung, laenge) : std::wstring();
    if (meldung != nullptr) LocalFree(meldung);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    const std::string nummer = "(os error " + std::to_string(code) + ")";
    return text.empty() ? nummer : utf8(text) + " " + nummer;
}

}  // namespace kerbo::plattform::win32

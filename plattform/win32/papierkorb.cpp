// The recycle bin through SHFileOperationW, one path per call so that the first failure stops the rest. Paths
// stay wide from start to end.
#include "plattform/papierkorb.hpp"

#include <windows.h>
// Needs the types of windows.h.
#include <shellapi.h>

#include <cstdio>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform {
namespace {

// The operation answers with its own old codes (0x71 to 0x88, and from 0x400 on), which the system has no texts
// for, and with system error codes otherwise.
std::string vorgangsfehler(int code) {
    if ((code >= 0x71 && code <= 0x88) || code >= 0x400) {
        char text[64];
        std::snprintf(text, sizeof text, "the recycle bin operation failed (code 0x%X)", static_cast<unsigned>(code));
        return text;
    }
    return win32::systemfehler(static_cast<std::uint32_t>(code));
}

}  // namespace

std::expected<void, std::string> in_den_papierkorb(const std::vector<std::filesystem::path>& pfade) {
    for (const auto& pfad : pfade) {
        std::error_code fehler;
        const std::filesystem::path voll = std::filesystem::absolute(pfad, fehler);
        if (fehler) return std::unexpected(fehler.message());
        // The operation's own codes say little and it may report success for a path that is not there: the
        // system's text for a missing path comes from asking for it first.
        if (GetFileAttributesW(voll.c_str()) == INVALID_FILE_ATTRIBUTES)
            return std::unexpected(win32::systemfehler(GetLastError()));
        // A list of paths, each ended by 0, the list ended by a second 0.
        std::wstring liste = voll.native();
        liste.push_back(L'\0');
        liste.push_back(L'\0');
        SHFILEOPSTRUCTW vorgang{};
        vorgang.wFunc = FO_DELETE;
        vorgang.pFrom = liste.c_str();
        vorgang.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        const int ergebnis = SHFileOperationW(&vorgang);
        if (ergebnis != 0) return std::unexpected(vorgangsfehler(ergebnis));
        if (vorgang.fAnyOperationsAborted != 0) return std::unexpected(win32::systemfehler(ERROR_CANCELLED));
    }
    return {};
}

}  // namespace kerbo::plattform

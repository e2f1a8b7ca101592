// The recycle bin through SHFileOperationW, one path per call so that the first failure stops the rest. Paths
// stay wide from start to end.
#include "plattform/papierkorb.hpp"

#include <windows.h>
// Needs the types of windows.h.
#include <shellapi.h>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform {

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
        if (ergebnis != 0) return std::unexpected(win32::systemfehler(static_cast<std::uint32_t>(ergebnis)));
        if (vorgang.fAnyOperationsAborted != 0) return std::unexpected(win32::systemfehler(ERROR_CANCELLED));
    }
    return {};
}

}  // namespace kerbo::plattform

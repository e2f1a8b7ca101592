// Known folders on Windows: a set USERPROFILE or LOCALAPPDATA wins, as the system's own programs let it; otherwise
// the account's known folders as the shell reports them.
#include "plattform/ordner.hpp"

#include <windows.h>
// Needs the types of windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform {
namespace {

std::filesystem::path bekannter_ordner(const KNOWNFOLDERID& kennung) {
    wchar_t* pfad = nullptr;
    std::filesystem::path ordner;
    if (SHGetKnownFolderPath(kennung, KF_FLAG_DEFAULT, nullptr, &pfad) == S_OK) ordner = pfad;
    CoTaskMemFree(pfad);
    return ordner;
}

std::optional<std::filesystem::path> gesetzt(const Umgebungsleser& umgebung, std::string_view name) {
    const auto wert = umgebung(name);
    if (!wert || wert->empty()) return std::nullopt;
    return std::filesystem::path(win32::utf16(*wert));
}

}  // namespace

std::filesystem::path heimordner(const Umgebungsleser& umgebung) {
    if (auto profil = gesetzt(umgebung, "USERPROFILE")) return *profil;
    return bekannter_ordner(FOLDERID_Profile);
}

std::filesystem::path anwendungsdaten_ordner(const Umgebungsleser&) {
    return bekannter_ordner(FOLDERID_RoamingAppData);
}

std::filesystem::path lokale_daten_ordner(const Umgebungsleser& umgebung) {
    if (auto lokal = gesetzt(umgebung, "LOCALAPPDATA")) return *lokal;
    return bekannter_ordner(FOLDERID_LocalAppData);
}

}  // namespace kerbo::plattform

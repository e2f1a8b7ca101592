// Known folders from the environment and the password database.
#include "plattform/ordner.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace kerbo::plattform {
namespace {

std::optional<std::string> gesetzt(const Umgebungsleser& umgebung, std::string_view name) {
    auto wert = umgebung(name);
    if (!wert || wert->empty()) return std::nullopt;
    return wert;
}

std::filesystem::path konto_heimordner() {
    long groesse = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> puffer(groesse > 0 ? static_cast<std::size_t>(groesse) : 16384);
    passwd eintrag{};
    passwd* gefunden = nullptr;
    if (getpwuid_r(getuid(), &eintrag, puffer.data(), puffer.size(), &gefunden) != 0 || gefunden == nullptr ||
        gefunden->pw_dir == nullptr) {
        return {};
    }
    return gefunden->pw_dir;
}

// XDG folders must be absolute; a relative value is ignored as if it were unset.
std::optional<std::filesystem::path> xdg_ordner(const Umgebungsleser& umgebung, std::string_view name) {
    const auto wert = gesetzt(umgebung, name);
    if (!wert) return std::nullopt;
    std::filesystem::path pfad(*wert);
    if (!pfad.is_absolute()) return std::nullopt;
    return pfad;
}

std::filesystem::path unter_heim(const Umgebungsleser& umgebung, const std::filesystem::path& rest) {
    const std::filesystem::path heim = heimordner(umgebung);
    if (heim.empty()) return {};
    return heim / rest;
}

}  // namespace

std::filesystem::path heimordner(const Umgebungsleser& umgebung) {
    if (const auto profil = gesetzt(umgebung, "USERPROFILE")) return *profil;
    if (const auto heim = gesetzt(umgebung, "HOME")) return *heim;
    return konto_heimordner();
}

std::filesystem::path anwendungsdaten_ordner(const Umgebungsleser& umgebung) {
    if (auto xdg = xdg_ordner(umgebung, "XDG_CONFIG_HOME")) return *xdg;
    return unter_heim(umgebung, ".config");
}

std::filesystem::path lokale_daten_ordner(const Umgebungsleser& umgebung) {
    if (const auto lokal = gesetzt(umgebung, "LOCALAPPDATA")) return *lokal;
    if (auto xdg = xdg_ordner(umgebung, "XDG_STATE_HOME")) return *xdg;
    return unter_heim(umgebung, ".local/state");
}

}  // namespace kerbo::plattform

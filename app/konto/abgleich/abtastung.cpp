// Listing the base folder through descriptors, so that a group folder is examined and opened as the same entry.
#include "app/konto/abgleich/abtastung.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "kern/dateien.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

AbgleichFehler datei_fehler() {
    return AbgleichFehler{AbgleichFehler::Datei{}};
}

Eintragsart art_aus_modus(mode_t modus) {
    if (S_ISREG(modus)) return Eintragsart::datei;
    if (S_ISDIR(modus)) return Eintragsart::ordner;
    if (S_ISLNK(modus)) return Eintragsart::link;
    return Eintragsart::sonstiges;
}

// The kind from the listing where the file system tells it, else from the entry itself; none when it vanished.
std::optional<Eintragsart> art_von(int ordner_fd, const dirent& eintrag) {
    switch (eintrag.d_type) {
        case DT_REG:
            return Eintragsart::datei;
        case DT_DIR:
            return Eintragsart::ordner;
        case DT_LNK:
            return Eintragsart::link;
        case DT_UNKNOWN:
            break;
        default:
            return Eintragsart::sonstiges;
    }
    struct stat info {};
    if (::fstatat(ordner_fd, eintrag.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return art_aus_modus(info.st_mode);
}

// Calls `jeder` with the folder's descriptor and every entry but "." and ".."; the directory stream takes over
// the descriptor.
template <typename F>
bool auflisten(int fd, F&& jeder) {
    DIR* verzeichnis = ::fdopendir(fd);
    if (verzeichnis == nullptr) {
        ::close(fd);
        return false;
    }
    while (const dirent* eintrag = ::readdir(verzeichnis)) {
        const std::string_view name = eintrag->d_name;
        if (name != "." && name != "..") jeder(::dirfd(verzeichnis), *eintrag);
    }
    ::closedir(verzeichnis);
    return true;
}

}  // namespace

std::expected<std::vector<Gruppenordner>, AbgleichFehler> basisordner_abtasten(const std::filesystem::path& basisordner,
                                                                               Ordnerlinks links) {
    kern::Deskriptor basis(::open(basisordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (basis.get() < 0) return std::unexpected(datei_fehler());
    // The listing consumes its descriptor; the group folders are opened relative to the one kept here.
    const int basis_kopie = ::fcntl(basis.get(), F_DUPFD_CLOEXEC, 0);
    if (basis_kopie < 0) return std::unexpected(datei_fehler());

    std::vector<Gruppenordner> ordner;
    const bool gelistet = auflisten(basis_kopie, [&](int ordner_fd, const dirent& eintrag) {
        const std::string_view name = eintrag.d_name;
        if (name.starts_with('.')) return;
        std::optional<Eintragsart> art = art_von(ordner_fd, eintrag);
        if (art == Eintragsart::link && links == Ordnerlinks::folgen) {
            struct stat info {};
            art = ::fstatat(ordner_fd, eintrag.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode) ? Eintragsart::ordner
                                                                                               : Eintragsart::sonstiges;
        }
        if (art == Eintragsart::ordner) ordner.push_back({std::string(name), kern::unicode::ist_gueltig(name), {}});
    });
    if (!gelistet) return std::unexpected(datei_fehler());
    std::ranges::sort(ordner, {}, &Gruppenordner::name);

    for (Gruppenordner& gruppe : ordner) {
        const int folgen = links == Ordnerlinks::folgen ? 0 : O_NOFOLLOW;
        const int fd = ::openat(basis.get(), gruppe.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | folgen);
        if (fd < 0) return std::unexpected(datei_fehler());
        const bool ok = auflisten(fd, [&](int ordner_fd, const dirent& eintrag) {
            const std::string_view name = eintrag.d_name;
            if (name.starts_with('.') || !name.ends_with(".md")) return;
            if (const std::optional<Eintragsart> art = art_von(ordner_fd, eintrag)) {
                gruppe.eintraege.push_back({std::string(name), *art, kern::unicode::ist_gueltig(name)});
            }
        });
        if (!ok) return std::unexpected(datei_fehler());
        std::ranges::sort(gruppe.eintraege, {}, &Ordnereintrag::name);
    }
    return ordner;
}

}  // namespace kerbo::app

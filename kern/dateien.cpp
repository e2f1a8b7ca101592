// POSIX file calls, so that every failure carries its errno into the user's error text.
#include "kern/dateien.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "kern/betriebsfehler.hpp"

namespace kerbo::kern {
namespace {

std::error_code fehler_aus_errno() {
    return std::error_code(errno, std::generic_category());
}

std::expected<std::string, std::string> alles_lesen_text(const Lesedatei& datei) {
    auto inhalt = alles_lesen(datei);
    if (!inhalt) return std::unexpected(betriebsfehler_text(inhalt.error()));
    return std::move(*inhalt);
}

// Reads straight into the string's own memory, which grows only for a file larger than any before.
std::expected<void, std::string> alles_lesen_in(const Lesedatei& datei, std::string& ziel) {
    constexpr std::size_t mindestens = 65536;
    ziel.clear();
    while (true) {
        if (ziel.capacity() - ziel.size() < mindestens / 4) ziel.reserve(std::max(2 * ziel.capacity(), mindestens));
        ssize_t gelesen = 0;
        const std::size_t alt = ziel.size();
        ziel.resize_and_overwrite(ziel.capacity(), [&](char* daten, std::size_t platz) {
            gelesen = ::read(datei.fd.get(), daten + alt, platz - alt);
            return alt + static_cast<std::size_t>(std::max<ssize_t>(gelesen, 0));
        });
        if (gelesen < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(betriebsfehler_text(errno));
        }
        if (gelesen == 0 || ziel.size() == datei.groesse) return {};
    }
}

}  // namespace

std::expected<std::string, std::error_code> alles_lesen(const Lesedatei& datei) {
    std::string inhalt;
    char puffer[65536];
    while (true) {
        const ssize_t gelesen = ::read(datei.fd.get(), puffer, sizeof puffer);
        if (gelesen < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(fehler_aus_errno());
        }
        if (gelesen == 0) break;
        inhalt.append(puffer, static_cast<std::size_t>(gelesen));
        if (inhalt.size() == datei.groesse) break;
    }
    return inhalt;
}

std::expected<Lesedatei, std::error_code> zum_lesen_oeffnen(int ordner, const char* name, Verknuepfung links) {
    const int folgen = links == Verknuepfung::folgen ? 0 : O_NOFOLLOW;
    Deskriptor fd(::openat(ordner, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | folgen));
    if (fd.get() < 0) return std::unexpected(fehler_aus_errno());
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return std::unexpected(fehler_aus_errno());
    if (S_ISDIR(status.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(status.st_mode)) return std::unexpected(std::make_error_code(std::errc::no_such_device_or_address));
    // Reads of a regular file never wait on O_NONBLOCK, so the flag can stay.
    return Lesedatei{std::move(fd), static_cast<std::size_t>(status.st_size), status.st_mode & 07777U};
}

std::expected<Lesedatei, std::error_code> zum_lesen_oeffnen(const std::filesystem::path& pfad, Verknuepfung links) {
    return zum_lesen_oeffnen(AT_FDCWD, pfad.c_str(), links);
}

std::expected<std::string, std::string> datei_lesen(const std::filesystem::path& pfad) {
    const auto offen = zum_lesen_oeffnen(pfad);
    if (!offen) return std::unexpected(betriebsfehler_text(offen.error()));
    return alles_lesen_text(*offen);
}

std::expected<OffenerOrdner, std::error_code> OffenerOrdner::oeffnen(const std::filesystem::path& ordner) {
    const int fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    return OffenerOrdner(fd);
}

OffenerOrdner::OffenerOrdner(OffenerOrdner&& anderer) noexcept : fd_(std::exchange(anderer.fd_, -1)) {}

OffenerOrdner& OffenerOrdner::operator=(OffenerOrdner&& anderer) noexcept {
    if (this != &anderer) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(anderer.fd_, -1);
    }
    return *this;
}

OffenerOrdner::~OffenerOrdner() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<Verzeichniseintrag> OffenerOrdner::auflisten() const {
    std::vector<Verzeichniseintrag> eintraege;
    // The listing reads through a handle of its own, so the folder can be listed again.
    const int kopie = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (kopie < 0) return eintraege;
    DIR* liste = ::fdopendir(kopie);
    if (liste == nullptr) {
        ::close(kopie);
        return eintraege;
    }
    while (const dirent* eintrag = ::readdir(liste)) {
        const std::string_view name = eintrag->d_name;
        if (name == "." || name == "..") continue;
        std::optional<Eintragsart> art;
        if (eintrag->d_type == DT_DIR) art = Eintragsart::ordner;
        if (eintrag->d_type == DT_REG) art = Eintragsart::datei;
        if (eintrag->d_type != DT_LNK && eintrag->d_type != DT_UNKNOWN && !art) art = Eintragsart::anderes;
        eintraege.push_back({std::string(name), art});
    }
    ::closedir(liste);
    return eintraege;
}

Eintragsart OffenerOrdner::art(const Verzeichniseintrag& eintrag) const {
    if (eintrag.art) return *eintrag.art;
    struct stat status {};
    if (::fstatat(fd_, eintrag.name.c_str(), &status, 0) != 0) return Eintragsart::anderes;
    if (S_ISDIR(status.st_mode)) return Eintragsart::ordner;
    if (S_ISREG(status.st_mode)) return Eintragsart::datei;
    return Eintragsart::anderes;
}

std::expected<std::string, std::string> OffenerOrdner::lesen(const std::string& name) const {
    const auto offen = zum_lesen_oeffnen(fd_, name.c_str());
    if (!offen) return std::unexpected(betriebsfehler_text(offen.error()));
    return alles_lesen_text(*offen);
}

std::expected<void, std::string> OffenerOrdner::lesen_in(const std::string& name, std::string& ziel) const {
    const auto offen = zum_lesen_oeffnen(fd_, name.c_str());
    if (!offen) return std::unexpected(betriebsfehler_text(offen.error()));
    return alles_lesen_in(*offen, ziel);
}

namespace {

// Creates the file and writes the bytes. With `vorbild`, the file is created private and then given the model's
// owner, group and permissions before any byte is written.
std::expected<void, std::error_code> anlegen(const std::filesystem::path& pfad, std::string_view inhalt, Anlegen art,
                                             Schreibweise weise, const struct stat* vorbild) {
    const auto fehler = [] { return std::unexpected(std::error_code(errno, std::generic_category())); };
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (art == Anlegen::exklusiv ? O_EXCL : O_TRUNC);
    Deskriptor fd(::open(pfad.c_str(), flags, vorbild != nullptr ? 0600 : 0644));
    if (fd.get() < 0) return fehler();
    if (vorbild != nullptr) {
        // The owner goes first, since changing it clears the set-user and set-group bits. Where the process may not
        // give the file away it stays the process's own; where permissions cannot be set it stays private.
        [[maybe_unused]] const int besitz = ::fchown(fd.get(), vorbild->st_uid, vorbild->st_gid);
        [[maybe_unused]] const int rechte = ::fchmod(fd.get(), vorbild->st_mode & 07777);
    }
    if (auto geschrieben = alles_schreiben(fd.get(), inhalt); !geschrieben) return geschrieben;
    if (weise == Schreibweise::dauerhaft) {
        if (::fsync(fd.get()) != 0) return fehler();
        dateischritt_melden(Dateischritt::datei_gesichert, pfad);
    }
    if (fd.schliessen() != 0) return fehler();
    return {};
}

// Whether `ziel` still holds the bytes the caller read; the reason when not.
std::expected<void, std::string> noch_wie_gelesen(const std::filesystem::path& ziel, std::string_view gelesen) {
    const auto offen = zum_lesen_oeffnen(ziel);
    if (!offen) {
        if (offen.error() == std::errc::no_such_file_or_directory) {
            return std::unexpected(std::string(seit_lesen_geloescht));
        }
        // Something that is no longer a file stands there now.
        if (offen.error() == std::errc::is_a_directory || offen.error() == std::errc::no_such_device_or_address) {
            return std::unexpected(std::string(seit_lesen_geaendert));
        }
        return std::unexpected(betriebsfehler_text(offen.error()));
    }
    auto jetzt = alles_lesen_text(*offen);
    if (!jetzt) return std::unexpected(jetzt.error());
    if (*jetzt != gelesen) return std::unexpected(std::string(seit_lesen_geaendert));
    return {};
}

}  // namespace

std::expected<void, std::error_code> alles_schreiben(int fd, std::string_view inhalt) {
    while (!inhalt.empty()) {
        const ssize_t geschrieben = ::write(fd, inhalt.data(), inhalt.size());
        if (geschrieben < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
        inhalt.remove_prefix(static_cast<std::size_t>(geschrieben));
    }
    return {};
}

std::expected<void, std::error_code> datei_anlegen(const std::filesystem::path& pfad, std::string_view inhalt,
                                                   Anlegen art, Schreibweise weise) {
    return anlegen(pfad, inhalt, art, weise, nullptr);
}

std::expected<void, std::string> datei_schreiben(const std::filesystem::path& pfad, std::string_view inhalt,
                                                 Anlegen art) {
    if (auto angelegt = datei_anlegen(pfad, inhalt, art); !angelegt) {
        return std::unexpected(betriebsfehler_text(angelegt.error()));
    }
    return {};
}

std::expected<void, std::string> datei_ersetzen(const std::filesystem::path& ziel,
                                                const std::filesystem::path& temporaer, std::string_view inhalt,
                                                Schreibweise weise, std::optional<std::string_view> gelesen) {
    struct stat vorbild {};
    const bool ersetzt_datei = ::stat(ziel.c_str(), &vorbild) == 0 && S_ISREG(vorbild.st_mode);
    // A stale temporary entry goes first, and the new one is created exclusively: writing through a link left
    // at that name would change the link's target, and the rename would then put the link in place of `ziel`.
    if (::unlink(temporaer.c_str()) != 0 && errno != ENOENT) return std::unexpected(betriebsfehler_text(errno));
    if (auto angelegt = anlegen(temporaer, inhalt, Anlegen::exklusiv, weise, ersetzt_datei ? &vorbild : nullptr);
        !angelegt) {
        return std::unexpected(betriebsfehler_text(angelegt.error()));
    }
    if (gelesen) {
        if (auto unveraendert = noch_wie_gelesen(ziel, *gelesen); !unveraendert) {
            ::unlink(temporaer.c_str());
            return unveraendert;
        }
    }
    if (::rename(temporaer.c_str(), ziel.c_str()) != 0) return std::unexpected(betriebsfehler_text(errno));
    dateischritt_melden(Dateischritt::umbenannt, temporaer, ziel);
    // The rename lives in the folder's entries.
    if (weise == Schreibweise::dauerhaft) ordner_sichern(ziel.has_parent_path() ? ziel.parent_path() : ".");
    return {};
}

void ordner_sichern(const std::filesystem::path& ordner) {
    Deskriptor fd(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0 && ::fsync(fd.get()) == 0) dateischritt_melden(Dateischritt::ordner_gesichert, ordner);
}

}  // namespace kerbo::kern

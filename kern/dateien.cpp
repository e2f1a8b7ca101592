// POSIX file calls, so that every failure carries its errno into the user's error text.
#include "kern/dateien.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kern/betriebsfehler.hpp"

namespace kerbo::kern {
std::expected<std::string, std::string> datei_lesen(const std::filesystem::path& pfad) {
    Deskriptor fd(::open(pfad.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(betriebsfehler_text(errno));
    std::string inhalt;
    char puffer[65536];
    while (true) {
        const ssize_t gelesen = ::read(fd.get(), puffer, sizeof puffer);
        if (gelesen < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(betriebsfehler_text(errno));
        }
        if (gelesen == 0) break;
        inhalt.append(puffer, static_cast<std::size_t>(gelesen));
    }
    return inhalt;
}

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
    const auto fehler = [] { return std::unexpected(std::error_code(errno, std::generic_category())); };
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (art == Anlegen::exklusiv ? O_EXCL : O_TRUNC);
    Deskriptor fd(::open(pfad.c_str(), flags, 0644));
    if (fd.get() < 0) return fehler();
    if (auto geschrieben = alles_schreiben(fd.get(), inhalt); !geschrieben) return geschrieben;
    if (weise == Schreibweise::dauerhaft && ::fsync(fd.get()) != 0) return fehler();
    if (fd.schliessen() != 0) return fehler();
    return {};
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
                                                Schreibweise weise) {
    // A stale temporary entry goes first, and the new one is created exclusively: writing through a link left
    // at that name would change the link's target, and the rename would then put the link in place of `ziel`.
    if (::unlink(temporaer.c_str()) != 0 && errno != ENOENT) return std::unexpected(betriebsfehler_text(errno));
    if (auto angelegt = datei_anlegen(temporaer, inhalt, Anlegen::exklusiv, weise); !angelegt) {
        return std::unexpected(betriebsfehler_text(angelegt.error()));
    }
    if (::rename(temporaer.c_str(), ziel.c_str()) != 0) return std::unexpected(betriebsfehler_text(errno));
    // The rename lives in the folder's entries.
    if (weise == Schreibweise::dauerhaft) ordner_sichern(ziel.has_parent_path() ? ziel.parent_path() : ".");
    return {};
}

void ordner_sichern(const std::filesystem::path& ordner) {
    Deskriptor fd(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace kerbo::kern

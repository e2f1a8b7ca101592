// Whole-file reads and writes with the operating system's error text, and the atomic replacement through a
// temporary file beside the target.
#pragma once

#include <unistd.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kerbo::kern {

// A file descriptor of a POSIX call, closed on every way out.
class Deskriptor {
  public:
    explicit Deskriptor(int fd) : fd_(fd) {}
    Deskriptor(const Deskriptor&) = delete;
    Deskriptor& operator=(const Deskriptor&) = delete;
    ~Deskriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closing can report a late write error (on network file systems), so writers close explicitly.
    int schliessen() {
        const int ergebnis = ::close(fd_);
        fd_ = -1;
        return ergebnis;
    }

  private:
    int fd_;
};

std::expected<std::string, std::string> datei_lesen(const std::filesystem::path& pfad);

// Writes every byte to the open file, going on after interrupted calls.
std::expected<void, std::error_code> alles_schreiben(int fd, std::string_view inhalt);

enum class Anlegen { ersetzen, exklusiv };

// dauerhaft flushes the bytes to the disk before the file is closed (and, for a replacement, the folder after
// the rename), so that a crash or power cut leaves the old file or the new one, never an empty one.
enum class Schreibweise { gepuffert, dauerhaft };

// Creates or truncates the file and writes the bytes; exklusiv refuses an existing entry of that name (even a
// dangling link) with std::errc::file_exists. A file whose writing failed is left in place.
std::expected<void, std::error_code> datei_anlegen(const std::filesystem::path& pfad, std::string_view inhalt,
                                                   Anlegen art, Schreibweise weise = Schreibweise::gepuffert);

// The same with the operating system's error text.
std::expected<void, std::string> datei_schreiben(const std::filesystem::path& pfad, std::string_view inhalt,
                                                 Anlegen art = Anlegen::ersetzen);

// Flushes a folder's entries (a rename or a new file in it) to the disk. Some file systems refuse to flush a
// folder; that is no error here, since the entries are in place either way.
void ordner_sichern(const std::filesystem::path& ordner);

// Writes the bytes to a fresh file `temporaer` (an entry already there, even a link, is removed first), then
// renames it over `ziel`. A failed rename leaves the temporary file.
std::expected<void, std::string> datei_ersetzen(const std::filesystem::path& ziel,
                                                const std::filesystem::path& temporaer, std::string_view inhalt,
                                                Schreibweise weise = Schreibweise::gepuffert);

}  // namespace kerbo::kern

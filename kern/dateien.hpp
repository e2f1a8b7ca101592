// Whole-file reads and writes with the operating system's error text, folders listed and read through an open
// handle, and the atomic replacement through a temporary file beside the target.
#pragma once

#include <unistd.h>

#include <atomic>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kerbo::kern {

// The steps of a durable write, told to one observer: tests stop a write right after a step (as a power cut
// would) and check that every rename comes after its file reached the disk and before its folder is flushed.
// The program sets none, and then each step costs one load.
enum class Dateischritt : unsigned char {
    datei_gesichert,   // `pfad` flushed to the disk
    umbenannt,         // `pfad` renamed to `ziel`
    ordner_gesichert,  // the folder `pfad` flushed to the disk
};
using Dateischrittbeobachter = void (*)(Dateischritt schritt, const std::filesystem::path& pfad,
                                        const std::filesystem::path& ziel);
inline std::atomic<Dateischrittbeobachter> dateischritt_beobachter{nullptr};
inline void dateischritt_melden(Dateischritt schritt, const std::filesystem::path& pfad,
                                const std::filesystem::path& ziel = {}) {
    if (const Dateischrittbeobachter beobachter = dateischritt_beobachter.load(std::memory_order_relaxed)) {
        beobachter(schritt, pfad, ziel);
    }
}

// A file descriptor of a POSIX call, closed on every way out.
class Deskriptor {
  public:
    explicit Deskriptor(int fd) : fd_(fd) {}
    Deskriptor(const Deskriptor&) = delete;
    Deskriptor& operator=(const Deskriptor&) = delete;
    Deskriptor(Deskriptor&& anderer) noexcept : fd_(std::exchange(anderer.fd_, -1)) {}
    Deskriptor& operator=(Deskriptor&& anderer) noexcept {
        if (this != &anderer) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(anderer.fd_, -1);
        }
        return *this;
    }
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

enum class Verknuepfung { folgen, nicht_folgen };

// A regular file open for reading, with what the open file told of itself.
struct Lesedatei {
    Deskriptor fd;
    std::size_t groesse = 0;  // when it was opened; 0 also where the file system does not tell
    unsigned modus = 0;       // its permission bits
};

// The one way a file of the user's folders is opened for reading. A pipe, a device or a socket can stand under any
// name, even between a listing and the read, and reading one would wait for a writer that may never come (or, from
// a device, never end): the file is opened without waiting, and only what the open file shows to be a regular file
// is handed out. A folder fails with std::errc::is_a_directory, anything else that is no regular file with
// std::errc::no_such_device_or_address. nicht_folgen refuses a symbolic link in the last part of the name.
std::expected<Lesedatei, std::error_code> zum_lesen_oeffnen(int ordner, const char* name,
                                                            Verknuepfung links = Verknuepfung::folgen);
std::expected<Lesedatei, std::error_code> zum_lesen_oeffnen(const std::filesystem::path& pfad,
                                                            Verknuepfung links = Verknuepfung::folgen);

// The whole file, up to its end or up to the size it had when it was opened, whichever comes first: a file that
// grows meanwhile is read as it was then, and the read that would only find the end is saved.
std::expected<std::string, std::error_code> alles_lesen(const Lesedatei& datei);

// The whole file, opened with zum_lesen_oeffnen.
std::expected<std::string, std::string> datei_lesen(const std::filesystem::path& pfad);

// What an entry of a folder names, symbolic links followed; anderes also for a link that leads nowhere.
enum class Eintragsart : unsigned char { ordner, datei, anderes };

struct Verzeichniseintrag {
    std::string name;  // the bytes as the folder holds them
    // From the listing itself; none for a link, or where the file system does not say.
    std::optional<Eintragsart> art;
};

// A folder kept open while its entries are listed and its files read: each entry then costs one name look-up
// instead of one per part of the whole path.
class OffenerOrdner {
  public:
    // Fails when the folder cannot be opened: it is missing, not a folder, or closed to the process.
    static std::expected<OffenerOrdner, std::error_code> oeffnen(const std::filesystem::path& ordner);

    OffenerOrdner(OffenerOrdner&& anderer) noexcept;
    OffenerOrdner& operator=(OffenerOrdner&& anderer) noexcept;
    OffenerOrdner(const OffenerOrdner&) = delete;
    OffenerOrdner& operator=(const OffenerOrdner&) = delete;
    ~OffenerOrdner();

    // Every entry but "." and "..", in the order the folder lists them. An entry that cannot be read ends the list
    // with what was read so far.
    std::vector<Verzeichniseintrag> auflisten() const;
    // The entry's kind, asking the file system only when the listing did not say.
    Eintragsart art(const Verzeichniseintrag& eintrag) const;
    // The whole file with this name in the folder, as datei_lesen.
    std::expected<std::string, std::string> lesen(const std::string& name) const;
    // The same into `ziel`, which keeps its memory from one file to the next: for reading many files in a row.
    std::expected<void, std::string> lesen_in(const std::string& name, std::string& ziel) const;

  private:
    explicit OffenerOrdner(int fd) : fd_(fd) {}
    int fd_;
};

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

// The reasons datei_ersetzen gives when `ziel` is no longer what the caller read.
inline constexpr std::string_view seit_lesen_geaendert = "seit dem Lesen geändert";
inline constexpr std::string_view seit_lesen_geloescht = "seit dem Lesen gelöscht";

// Flushes a folder's entries (a rename or a new file in it) to the disk. Some file systems refuse to flush a
// folder; that is no error here, since the entries are in place either way.
void ordner_sichern(const std::filesystem::path& ordner);

// Writes the bytes to a fresh file `temporaer` (an entry already there, even a link, is removed first), then
// renames it over `ziel`. The new file takes the permissions of the file it replaces, and its owner and group when
// the process may set them; a new file gets the default permissions. A failed rename leaves the temporary file.
// With `gelesen`, the bytes the caller read from `ziel` and built the new text from: when `ziel` holds other bytes
// right before the rename, or is gone, someone changed it meanwhile, so it stays as it is, the temporary file is
// removed, and the error is seit_lesen_geaendert or seit_lesen_geloescht.
std::expected<void, std::string> datei_ersetzen(const std::filesystem::path& ziel,
                                                const std::filesystem::path& temporaer, std::string_view inhalt,
                                                Schreibweise weise = Schreibweise::gepuffert,
                                                std::optional<std::string_view> gelesen = std::nullopt);

}  // namespace kerbo::kern

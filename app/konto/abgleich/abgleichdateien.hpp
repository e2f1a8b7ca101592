// How the sync meets the local files: names from the account service checked before they touch the disk, the
// local path of a snippet from the sync state, loose look-ups by comparison form, occupied targets, durable
// atomic writes, content hashes, and snippet files read without following links or blocking.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/konto/abgleich/ablage.hpp"
#include "app/konto/dienst/fehler.hpp"

namespace kerbo::app {

// A name from the service as it may be used on disk: name_pruefen's result (NFC, trimmed; with ist_datei ending in
// ".md"), refused also when it holds U+0130 or U+0131, whose case folding differs between systems.
std::optional<std::string> dienstname_pruefen(std::string_view name, bool ist_datei);

// basisordner / the group's folder name / dateiname. None when the group is not in the state, when the recorded
// folder name or the file name is not one that dienstname_pruefen accepts unchanged (the state file is outside
// input too), or when the group folder is a symbolic link. Creates and reads nothing.
std::optional<std::filesystem::path> lokaler_pfad(const std::filesystem::path& basisordner, const Ablage& ablage,
                                                  std::string_view gruppe_id, std::string_view dateiname);

// The names of the listing whose comparison form is `vergleichsform`, in listing order. Names that are not UTF-8
// never match: they cannot stand for a name from the service, and a replaced name would lead to another entry.
std::vector<std::string> gleicher_name_filtern(const std::vector<std::string>& namen, std::string_view vergleichsform);

// The entry of the folder (of any kind) that `name` stands for: the exact name when it is there, else the
// smallest in byte order of those with the same comparison form. None when there is none or the folder cannot be
// listed.
std::optional<std::string> ordner_liste(const std::filesystem::path& ordner, std::string_view name);

// Whether something is at `ziel` (not following a link there) that is not `andere` itself. `andere` counts as the
// same when both lead to one file (the same device and file number), so a name that only changes its case on a
// file system that ignores case is not occupied.
bool ziel_belegt_pruefen(const std::filesystem::path& ziel, const std::optional<std::filesystem::path>& andere);

enum class Ersetzen { ja, nein };
// When the folder's new entry reaches the disk: at once, or when the caller flushes the folder itself, once for
// many writes and before anything that relies on them is saved.
enum class Ordnersicherung { sofort, spaeter };

// Writes the text to ".kerbo-<uuid>.neu" beside `ziel` (creating missing folders), flushes it to the disk, moves
// it over `ziel` and flushes the folder. Ersetzen::nein never replaces an entry that is there by the time of the
// move: that is ZielBelegt. Every other failure is Datei; the temporary file is removed after a failure.
std::expected<void, AbgleichFehler> datei_schreiben(const std::filesystem::path& ziel, std::string_view text,
                                                    Ersetzen ersetzen = Ersetzen::ja,
                                                    Ordnersicherung sicherung = Ordnersicherung::sofort);

// SHA-256 of the bytes in 64 lower-case hexadecimal digits.
std::string text_hash(std::string_view bytes);

// Which file a path names, without following a link at its end.
struct Knoten {
    dev_t geraet = 0;
    ino_t nummer = 0;
    bool operator==(const Knoten&) const = default;
};
std::optional<Knoten> knoten_von(const std::filesystem::path& pfad);

// A directory, examined without following a link.
bool ist_echter_ordner(const std::filesystem::path& pfad);

// A snippet file's bytes, or its hash (read in pieces, never held whole): only a regular file, opened without
// following a link and without blocking on a pipe, and checked again once open. None when it cannot be read.
std::optional<std::string> bausteindatei_lesen(const std::filesystem::path& pfad);
std::optional<std::string> bausteindatei_hash(const std::filesystem::path& pfad);

// Renames a file or folder to `nach`, which must be free or the same file (a change of case). An occupied target
// is ZielBelegt and stays as it is; every other failure is Datei.
std::expected<void, AbgleichFehler> verschieben(const std::filesystem::path& von, const std::filesystem::path& nach);

}  // namespace kerbo::app

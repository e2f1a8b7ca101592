// Renames old German front-matter keys in every snippet file of a base folder, after a full backup of the
// folder, and reports per file what happened.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kern/datum.hpp"

namespace kerbo::kern {

inline constexpr std::string_view status_umgeschrieben = "umgeschrieben";
inline constexpr std::string_view status_unveraendert = "unverändert";
inline constexpr std::string_view status_fehler = "fehler";

struct UmschreibEintrag {
    std::string datei;    // relative to the base folder, parts joined with "/"
    std::string status;   // one of the status_ texts above
    std::string hinweis;  // "titel→title, kuerzel→shortcut", the reason of a failure, or empty

    bool operator==(const UmschreibEintrag&) const = default;
};

struct Umschreibbericht {
    std::optional<std::string> sicherung;  // the backup folder made, in display form
    std::vector<UmschreibEintrag> dateien;
    std::optional<std::string> fehler;  // translated: why no backup was made although files were to change

    bool operator==(const Umschreibbericht&) const = default;
};

struct Kopfumschreibung {
    std::string text;
    std::vector<std::string> umbenennungen;  // "titel→title", one per changed line
};

// The name part of a backup folder for a local time: "%Y%m%d-%H%M%S".
std::string sicherungsstempel(Datumzeit ortszeit);

// Copies the folder tree without its symbolic links, pipes, devices and sockets; stops at the first failure and keeps
// what was copied.
std::expected<void, std::error_code> ordner_kopieren(const std::filesystem::path& quelle,
                                                     const std::filesystem::path& ziel);

// How the backup copy is made: ordner_kopieren, or in a test a copy during which files change or the disk fills.
using Sicherungskopie = std::function<std::expected<void, std::error_code>(const std::filesystem::path& quelle,
                                                                           const std::filesystem::path& ziel)>;

// Never fails: every failure is in the report. `stempel` is the caller's sicherungsstempel of the local time.
// Files reached through a symbolic link are never rewritten (the backup skips links), and the backup is refused
// when it would land inside the base folder or the base folder inside the folder for backups. A backup that fails
// removes the part of it that was copied. A file that changed or went away after it was read is left as it is and
// reported as "fehler".
Umschreibbericht umschreiben_mit_sicherung(const std::filesystem::path& basis,
                                           const std::filesystem::path& sicherungsordner, std::string_view stempel,
                                           const Sicherungskopie& kopieren = ordner_kopieren);

std::size_t umgeschriebene_zaehlen(const Umschreibbericht& bericht);

// None when no key changes; only the key part of a line changes, every other byte stays.
std::optional<Kopfumschreibung> kopf_umschreiben(std::string_view text);

// The path below the base folder with "/" between its parts; the whole path when it is not below it.
std::string relativer_pfad(const std::filesystem::path& basis, const std::filesystem::path& pfad);
// The parts of a path as UTF-8 texts (invalid bytes replaced): the root, "." and ".." as written, the names.
std::vector<std::string> pfad_teile(const std::filesystem::path& pfad);

// The report's JSON form (a kern::Json): members in the order sicherung, dateien (datei, status, hinweis), fehler.
nlohmann::ordered_json umschreibbericht_json(const Umschreibbericht& bericht);

}  // namespace kerbo::kern

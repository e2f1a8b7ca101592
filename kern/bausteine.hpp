// Snippet files: the front matter in both directions, the snippet record, file names for new snippets,
// snippet ids and the simple name check for names the user types.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kerbo::kern {

enum class Schreibung { sensitive, insensitive, adaptive };
enum class Ausloesung { immediate, delimiter_keep, delimiter_drop };

// "sensitive" …, "immediate", "delimiter-keep", "delimiter-drop": the one spelling in files and records.
std::string_view schreibung_text(Schreibung schreibung);
std::string_view ausloesung_text(Ausloesung ausloesung);
// Exact, case-sensitive; any other text gives none. The file's own lenient reading is inside baustein_aus_text.
std::optional<Schreibung> schreibung_aus_text(std::string_view text);
std::optional<Ausloesung> ausloesung_aus_text(std::string_view text);

struct Kopf {
    std::string typ = "plain";
    std::optional<std::string> titel;
    std::optional<std::string> kuerzel;
    bool aktiv = true;
    Schreibung schreibung = Schreibung::sensitive;
    Ausloesung ausloesung = Ausloesung::immediate;

    bool operator==(const Kopf&) const = default;
};

struct Baustein {
    std::string id;  // group name, "/", file name: "/" on every platform
    std::string gruppe;
    std::string titel;
    std::optional<std::string> kuerzel;
    bool aktiv = true;
    Schreibung schreibung = Schreibung::sensitive;
    std::string typ = "plain";
    Ausloesung ausloesung = Ausloesung::immediate;
    std::string inhalt;
    // The file's full path as the system's own bytes: text rather than a path object, which would also keep each of
    // its parts, for every snippet the store holds. fs::path(pfad) where a path is needed.
    std::string pfad;

    bool operator==(const Baustein&) const = default;
};

struct Bausteintext {
    Kopf kopf;
    std::string inhalt;

    bool operator==(const Bausteintext&) const = default;
};

// Lenient: text that is not in the format is a snippet without front matter. Handing over the file's text as a
// string of its own lets the snippet's text stay where it was read, without a copy.
Bausteintext baustein_aus_text(std::string_view text);
Bausteintext baustein_aus_text(std::string&& text);
Bausteintext baustein_aus_text(const char* text);
// The one fixed form: LF only, no byte-order mark, keys in fixed order. Line breaks inside the title
// and the abbreviation are written as blanks, so nothing can end the front matter early.
std::string baustein_als_text(const Kopf& kopf, std::string_view inhalt);
// Type "plain", the title present even when empty, `sensitive`, `immediate`.
std::string neuer_baustein_text(std::string_view titel, std::optional<std::string_view> kuerzel, bool aktiv,
                                std::string_view inhalt);
// How a value stands after "title: " or "shortcut: ".
std::string kopfwert_schreiben(std::string_view wert);

// Stem (without ".md") of a new snippet's file: a-z, 0-9 and "-", at most 60 characters, "baustein" when empty.
std::string dateiname_aus_titel(std::string_view titel);

// The first of folder/stem.md, folder/stem-2.md, … at which no entry exists (a link, even a dangling one,
// is an entry). A look-up that fails other than with "no such entry" is returned as the error, so that
// the path can never name an existing file; creates nothing.
std::expected<std::filesystem::path, std::error_code> freier_dateipfad(const std::filesystem::path& ordner,
                                                                       std::string_view stamm);
// Creates the file exclusively (an existing entry gives std::errc::file_exists) and writes the text.
// A file whose writing failed is left in place.
std::expected<void, std::error_code> datei_neu_anlegen(const std::filesystem::path& pfad, std::string_view text);
// freier_dateipfad and datei_neu_anlegen, trying the next free name when someone else took the chosen one
// in between; gives the path written.
std::expected<std::filesystem::path, std::error_code> neue_bausteindatei(const std::filesystem::path& ordner,
                                                                         std::string_view stamm, std::string_view text);

// A group folder name or id part typed by the user: not empty after trimming, no leading ".", none of
// "/", "\", ":" and no control character (U+0000 to U+001F, U+007F); valid UTF-8.
bool name_einfach_gueltig(std::string_view name);

// Base folder / group / file of an id "group/file.md", or none when the id cannot be placed directly
// inside a group folder of the base folder.
std::optional<std::filesystem::path> pfad_aus_id(const std::filesystem::path& basis, std::string_view id);

// A UTF-8 text as a path, on every platform.
std::filesystem::path pfad_aus_utf8(std::string_view text);

}  // namespace kerbo::kern

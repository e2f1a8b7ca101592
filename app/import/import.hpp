// Importing snippets from CSV exports: the CSV reader, the conversion of their macros, the preview of one file and
// the writing of the new snippet files. Each file becomes one group; nothing existing is ever overwritten.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kerbo::app {

// One kept CSV record: its first three fields, the missing ones empty.
struct CsvZeile {
    std::string kuerzel;
    std::string inhalt;
    std::string bezeichnung;

    bool operator==(const CsvZeile&) const = default;
};

struct ImportEintrag {
    std::string kuerzel;
    std::string titel;
    std::string inhalt;
    std::string ziel;    // relative to the base folder, parts joined by "/"
    std::string status;  // "neu" or "umbenannt"
    std::optional<std::string> hinweis;

    bool operator==(const ImportEintrag&) const = default;
};

struct ImportDatei {
    std::string datei;
    std::string gruppe;
    std::vector<ImportEintrag> eintraege;
    std::optional<std::string> fehler;  // when present, `eintraege` is empty

    bool operator==(const ImportDatei&) const = default;
};

struct ImportErgebnis {
    std::uint64_t angelegt = 0;
    std::uint64_t umbenannt = 0;
    std::vector<std::string> fehler;

    bool operator==(const ImportErgebnis&) const = default;
};

inline constexpr std::string_view import_neu = "neu";
inline constexpr std::string_view import_umbenannt = "umbenannt";
inline constexpr std::string_view import_gruppe_ersatz = "Import";

// Comma-separated, fields in double quotes may hold commas, line breaks and doubled quotes; records end at CR, LF
// or CRLF and may have any number of fields; empty lines hold no record. A quote inside an unquoted field, or after
// the closing quote of a field, is an ordinary character. A header "abbreviation,snippet" as the first record, and
// records without abbreviation and content, are left out. A quoted field that never closes fails the whole text
// with the translated "import.csv" text.
std::expected<std::vector<CsvZeile>, std::string> csv_einlesen(std::string_view text);

struct Umwandlung {
    std::string inhalt;
    std::optional<std::string> hinweis;  // "import.percent" when a "%" is left that was not converted

    bool operator==(const Umwandlung&) const = default;
};

// HTML to text, literal braces kept literal, the known percent macros as brace macros.
Umwandlung makros_umwandeln(std::string_view inhalt);

// The target paths chosen so far in one preview or import run, across all of its files.
class BelegtePfade {
  public:
    // The first of ordner/stamm.md, ordner/stamm-2.md, … that is neither on disk (an entry that cannot be looked
    // up counts as free) nor taken already; it is taken now.
    std::filesystem::path nehmen(const std::filesystem::path& ordner, std::string_view stamm);
    bool belegt(const std::filesystem::path& pfad) const { return pfade_.contains(pfad.native()); }

  private:
    std::unordered_set<std::string> pfade_;
    // Folder and stem → the first number not yet seen taken, so that many equal titles stay linear.
    std::unordered_map<std::string, std::uint64_t> weiter_;
};

// The preview of one CSV file given as UTF-8 text: its group, and per row the title, converted content and target.
ImportDatei import_lesen(const std::filesystem::path& basis, std::string_view datei, BelegtePfade& belegt);

// The preview again, against the disk as it is now, then one new file per entry; failures are listed in order.
ImportErgebnis import_schreiben(const std::filesystem::path& basis, std::span<const std::string> dateien);

}  // namespace kerbo::app

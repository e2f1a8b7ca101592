// The user's settings: the record the pages see, its file form "einstellungen.json", defaults, normalisation,
// the strict file reader, the exact writer and the hotkey rule.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kern/json.hpp"

namespace kerbo::app {

inline constexpr std::string_view standard_tastenkombination = "CommandOrControl+Shift+Space";

// The page form; the field order is the order of the JSON members for the pages.
struct Einstellungen {
    std::optional<std::filesystem::path> basisordner;
    std::string tastenkombination{standard_tastenkombination};
    bool autostart = false;
    std::string thema = "system";  // "hell", "dunkel" or "system"
    std::optional<bool> protokoll;
    std::uint64_t warten_ms = 200;
    bool erster_start_erledigt = false;
    std::string sprache = "system";
    bool abgleich_selbst = true;
    std::string aktualisierung = "taeglich";  // "taeglich", "woechentlich" or "manuell"

    bool operator==(const Einstellungen&) const = default;
};

// The file form with its English keys; what a file may leave out is optional.
struct Datei {
    std::optional<std::filesystem::path> base_folder;
    std::optional<std::string> hotkey;
    bool autostart = false;
    std::optional<std::string> theme;
    std::optional<bool> log;
    std::optional<std::uint64_t> restore_delay_ms;
    bool first_run_done = false;
    std::optional<std::string> language;
    std::optional<bool> auto_sync;
    std::optional<std::string> update_check;

    bool operator==(const Datei&) const = default;
};

Einstellungen einstellungen_standard();
Einstellungen einstellungen_bereinigen(Einstellungen werte);
Einstellungen einstellungen_aus_datei(const Datei& datei);
Datei datei_aus_einstellungen(const Einstellungen& werte);
bool tastenkombination_gueltig(std::string_view text);

// Missing, unreadable, non-UTF-8 or invalid files give the defaults; the result is normalised.
Einstellungen einstellungen_laden(const std::filesystem::path& ordner);
// Writes the record as it is, through "einstellungen.json.neu"; the error is the operating system's text.
std::expected<void, std::string> einstellungen_speichern(const std::filesystem::path& ordner,
                                                         const Einstellungen& werte);

// The file form's strict reader and its exact writer.
std::expected<Datei, std::string> datei_lesen(std::string_view text);
std::expected<std::string, std::string> datei_als_text(const Datei& datei);

// The page form as JSON; reading reports argument errors as text.
kern::Json einstellungen_als_json(const Einstellungen& werte);
std::expected<Einstellungen, std::string> einstellungen_aus_json(const kern::Json& wert);

}  // namespace kerbo::app

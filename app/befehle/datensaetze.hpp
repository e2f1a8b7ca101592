// The records exchanged with the pages: the types that have no home of their own yet, and the JSON writers of the
// answers and event payloads. Every record is an object with all its members in their fixed order, none as null.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/import.hpp"
#include "app/speicher/einstellungen.hpp"
#include "kern/basis.hpp"
#include "kern/bausteine.hpp"
#include "kern/json.hpp"
#include "kern/konflikte.hpp"
#include "kern/makros.hpp"
#include "kern/vorschau.hpp"

namespace kerbo::app {

// An answer that could not be written: a snippet path that is not valid UTF-8.
inline constexpr std::string_view pfad_nicht_utf8 = "path contains invalid UTF-8 characters";

// A snippet as a page sends it for saving.
struct BausteinEingabe {
    std::optional<std::string> id;  // none: a new snippet
    std::string gruppe;
    std::string titel;
    std::optional<std::string> kuerzel;
    bool aktiv = true;
    kern::Schreibung schreibung = kern::Schreibung::sensitive;
    kern::Ausloesung ausloesung = kern::Ausloesung::immediate;
    std::string inhalt;

    bool operator==(const BausteinEingabe&) const = default;
};

struct SichereEingabeInfo {
    std::string programm;  // "unbekannt" when the program cannot be named
    std::string hinweis;

    bool operator==(const SichereEingabeInfo&) const = default;
};

struct Systemstatus {
    std::string version;
    bool pilot = false;
    bool protokoll = false;
    std::string protokoll_datei;
    bool pause = false;
    std::string basis;
    bool basis_aus_umgebung = false;
    std::optional<std::string> basis_fehler;
    bool bedienungshilfen = true;
    bool eingabeueberwachung = true;
    std::optional<SichereEingabeInfo> sichere_eingabe;
    bool plattform_unterstuetzt = true;

    bool operator==(const Systemstatus&) const = default;
};

// The settings with what the settings page shows beside them.
struct EinstellungenSicht {
    Einstellungen werte;
    std::string sprache_wirksam;
    std::string basis_wirksam;
    std::string basis_vorschlag;
    bool protokoll_an = false;

    bool operator==(const EinstellungenSicht&) const = default;
};

inline constexpr std::uint32_t warten_min = 50;
inline constexpr std::uint32_t warten_max = 2000;

struct EingabeFormular {
    std::string titel;
    std::vector<kern::Feld> felder;

    bool operator==(const EingabeFormular&) const = default;
};

// The engine's hint about a triggered snippet (its home is the engine).
struct AusloesungHinweis;

using Geschrieben = std::expected<kern::Json, std::string>;

Geschrieben baustein_json(const kern::Baustein& baustein);
Geschrieben bausteine_json(std::span<const kern::Baustein> bausteine);
kern::Json konflikt_json(const kern::KuerzelKonflikt& konflikt);
kern::Json konflikte_json(std::span<const kern::KuerzelKonflikt> konflikte);
// `basis` is the effective base folder as display text.
Geschrieben bausteinliste_json(std::string_view basis, const kern::Basisinhalt& inhalt,
                               std::span<const kern::KuerzelKonflikt> konflikte);
// The same record as its compact text, byte for byte what writing bausteinliste_json gives, but written directly:
// for a large collection, building the values first would cost more than writing them.
std::expected<std::string, std::string> bausteinliste_text(std::string_view basis, const kern::Basisinhalt& inhalt,
                                                           std::span<const kern::KuerzelKonflikt> konflikte);
kern::Json systemstatus_json(const Systemstatus& status);
kern::Json einstellungen_sicht_json(const EinstellungenSicht& sicht);
kern::Json feld_json(const kern::Feld& feld);
kern::Json eingabeformular_json(const EingabeFormular& formular);
kern::Json vorschau_json(std::span<const kern::VorschauTeil> teile);
kern::Json import_dateien_json(std::span<const ImportDatei> dateien);
kern::Json import_ergebnis_json(const ImportErgebnis& ergebnis);
// An empty macro or reason is written as null.
kern::Json ausloesung_hinweis_json(const AusloesungHinweis& hinweis);
// A general object, so its keys stand in byte order.
kern::Json symbole_sicht_json(std::string_view gruppe, bool vorhanden);

}  // namespace kerbo::app

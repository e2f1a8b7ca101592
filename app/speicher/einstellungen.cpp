// Settings: two JSON forms of one record, read strictly and written in one fixed layout.
#include "app/speicher/einstellungen.hpp"

#include <algorithm>
#include <array>

#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/sprache.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

constexpr std::string_view dateiname = "einstellungen.json";

std::string typfehler(const Json& wert, std::string_view erwartet, std::string_view feld) {
    return "invalid type: " + kern::json_art(wert) + ", expected " + std::string(erwartet) + " for field `" +
           std::string(feld) + "`";
}

// Reads one optional member of a given JSON type; null counts as absent where the form allows it.
template <typename T>
std::expected<std::optional<T>, std::string> feld_lesen(const Json& wert, std::string_view feld, bool null_erlaubt) {
    if (wert.is_null()) {
        if (null_erlaubt) return std::optional<T>{};
    } else if constexpr (std::is_same_v<T, bool>) {
        if (wert.is_boolean()) return std::optional<T>(wert.get<bool>());
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        if (wert.is_number_unsigned()) return std::optional<T>(wert.get<std::uint64_t>());
    } else {
        if (wert.is_string()) return std::optional<T>(wert.get<std::string>());
    }
    if constexpr (std::is_same_v<T, bool>)
        return std::unexpected(typfehler(wert, "a boolean", feld));
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return std::unexpected(typfehler(wert, "u64", feld));
    else
        return std::unexpected(typfehler(wert, "a string", feld));
}

// A member that may be null, which counts as absent.
template <typename T>
std::expected<void, std::string> kann_setzen(std::optional<T>& ziel, const Json& wert, std::string_view feld) {
    auto gelesen = feld_lesen<T>(wert, feld, true);
    if (!gelesen) return std::unexpected(gelesen.error());
    ziel = std::move(*gelesen);
    return {};
}

// A path travels as text.
std::expected<void, std::string> kann_setzen(std::optional<std::filesystem::path>& ziel, const Json& wert,
                                             std::string_view feld) {
    std::optional<std::string> text;
    if (auto ok = kann_setzen(text, wert, feld); !ok) return ok;
    ziel = text ? std::optional<std::filesystem::path>(*text) : std::nullopt;
    return {};
}

// A member that must hold a value of its type.
template <typename T>
std::expected<void, std::string> muss_setzen(T& ziel, const Json& wert, std::string_view feld) {
    auto gelesen = feld_lesen<T>(wert, feld, false);
    if (!gelesen) return std::unexpected(gelesen.error());
    ziel = std::move(**gelesen);
    return {};
}

struct Dateischluessel {
    std::string_view englisch;
    std::string_view deutsch;  // empty: no alias
};

constexpr std::array<Dateischluessel, 10> dateischluessel{{
    {"base_folder", "basisordner"},
    {"hotkey", "tastenkombination"},
    {"autostart", ""},
    {"theme", "thema"},
    {"log", "protokoll"},
    {"restore_delay_ms", "warten_ms"},
    {"first_run_done", "erster_start_erledigt"},
    {"language", "sprache"},
    {"auto_sync", ""},
    {"update_check", ""},
}};

// The field that a file key or its German alias names.
std::optional<std::size_t> dateifeld(std::string_view schluessel) {
    const auto treffer = std::find_if(dateischluessel.begin(), dateischluessel.end(), [&](const Dateischluessel& s) {
        return s.englisch == schluessel || (!s.deutsch.empty() && s.deutsch == schluessel);
    });
    if (treffer == dateischluessel.end()) return std::nullopt;
    return static_cast<std::size_t>(treffer - dateischluessel.begin());
}

std::expected<void, std::string> dateifeld_setzen(Datei& datei, std::size_t index, const Json& wert) {
    const std::string_view name = dateischluessel[index].englisch;
    switch (index) {
        case 0:
            return kann_setzen(datei.base_folder, wert, name);
        case 1:
            return kann_setzen(datei.hotkey, wert, name);
        case 2:
            return muss_setzen(datei.autostart, wert, name);
        case 3:
            return kann_setzen(datei.theme, wert, name);
        case 4:
            return kann_setzen(datei.log, wert, name);
        case 5:
            return kann_setzen(datei.restore_delay_ms, wert, name);
        case 6:
            return muss_setzen(datei.first_run_done, wert, name);
        case 7:
            return kann_setzen(datei.language, wert, name);
        case 8:
            return kann_setzen(datei.auto_sync, wert, name);
        default:
            return kann_setzen(datei.update_check, wert, name);
    }
}

std::expected<std::string, std::string> pfad_als_text(const std::filesystem::path& pfad) {
    const std::string& text = pfad.native();
    if (!kern::unicode::ist_gueltig(text))
        return std::unexpected(std::string("path contains invalid UTF-8 characters"));
    return text;
}

Json optional_json(const std::optional<std::string>& wert) {
    return wert ? Json(*wert) : Json(nullptr);
}
Json optional_json(const std::optional<bool>& wert) {
    return wert ? Json(*wert) : Json(nullptr);
}

}  // namespace

Einstellungen einstellungen_standard() {
    return {};
}

bool tastenkombination_gueltig(std::string_view text) {
    static constexpr std::array<std::string_view, 10> modifikatoren{
        "commandorcontrol", "cmdorctrl", "command", "cmd", "super", "control", "ctrl", "alt", "option", "shift"};
    std::size_t teile = 0;
    std::size_t tasten = 0;
    bool tab = false;
    bool nicht_nur_shift = false;
    std::size_t anfang = 0;
    while (true) {
        const std::size_t ende = text.find('+', anfang);
        const std::string teil = kern::unicode::klein(
            kern::unicode::trimmen(text.substr(anfang, ende == std::string_view::npos ? ende : ende - anfang)));
        ++teile;
        if (teil.empty()) return false;
        if (std::find(modifikatoren.begin(), modifikatoren.end(), teil) != modifikatoren.end()) {
            if (teil != "shift") nicht_nur_shift = true;
        } else {
            ++tasten;
            tab = tab || teil == "tab";
        }
        if (ende == std::string_view::npos) break;
        anfang = ende + 1;
    }
    return teile >= 2 && tasten == 1 && !tab && nicht_nur_shift;
}

Einstellungen einstellungen_bereinigen(Einstellungen werte) {
    werte.warten_ms = std::clamp<std::uint64_t>(werte.warten_ms, 50, 2000);
    if (werte.thema != "hell" && werte.thema != "dunkel" && werte.thema != "system") werte.thema = "system";
    if (werte.sprache != "system" && !kern::sprache_normalisieren(werte.sprache)) werte.sprache = "system";
    if (werte.aktualisierung != "taeglich" && werte.aktualisierung != "woechentlich" &&
        werte.aktualisierung != "manuell") {
        werte.aktualisierung = "taeglich";
    }
    if (!tastenkombination_gueltig(werte.tastenkombination)) {
        werte.tastenkombination = std::string(standard_tastenkombination);
    }
    return werte;
}

Einstellungen einstellungen_aus_datei(const Datei& datei) {
    Einstellungen werte;
    werte.basisordner = datei.base_folder;
    if (datei.hotkey) werte.tastenkombination = *datei.hotkey;
    werte.autostart = datei.autostart;
    const std::string thema = datei.theme.value_or("");
    werte.thema = thema == "light" || thema == "hell"    ? "hell"
                  : thema == "dark" || thema == "dunkel" ? "dunkel"
                                                         : "system";
    werte.protokoll = datei.log;
    werte.warten_ms = datei.restore_delay_ms.value_or(200);
    werte.erster_start_erledigt = datei.first_run_done;
    werte.sprache = datei.language.value_or("system");
    werte.abgleich_selbst = datei.auto_sync.value_or(true);
    const std::string intervall = datei.update_check.value_or("");
    werte.aktualisierung = intervall == "weekly" ? "woechentlich" : intervall == "manual" ? "manuell" : "taeglich";
    return werte;
}

Datei datei_aus_einstellungen(const Einstellungen& werte) {
    Datei datei;
    datei.base_folder = werte.basisordner;
    datei.hotkey = werte.tastenkombination;
    datei.autostart = werte.autostart;
    datei.theme = werte.thema == "dunkel" ? "dark" : werte.thema == "hell" ? "light" : "system";
    datei.log = werte.protokoll;
    datei.restore_delay_ms = werte.warten_ms;
    datei.first_run_done = werte.erster_start_erledigt;
    datei.language = werte.sprache;
    datei.auto_sync = werte.abgleich_selbst;
    datei.update_check = werte.aktualisierung == "manuell"        ? "manual"
                         : werte.aktualisierung == "woechentlich" ? "weekly"
                                                                  : "daily";
    return datei;
}

std::expected<Datei, std::string> datei_lesen(std::string_view text) {
    // Keys that are not recognised are skipped with their values, repeated or not.
    const auto wert = kern::json_lesen_streng(text, [](std::size_t tiefe, std::string_view schluessel) {
        return tiefe == 1 && dateifeld(schluessel).has_value();
    });
    if (!wert) return std::unexpected(wert.error());
    Datei datei;
    if (wert->is_array()) {
        if (wert->size() > dateischluessel.size()) {
            return std::unexpected("invalid length " + std::to_string(wert->size()) + ", expected struct Datei");
        }
        for (std::size_t i = 0; i < wert->size(); ++i) {
            if (auto ok = dateifeld_setzen(datei, i, (*wert)[i]); !ok) return std::unexpected(ok.error());
        }
        return datei;
    }
    if (!wert->is_object())
        return std::unexpected("invalid type: " + kern::json_art(*wert) + ", expected struct Datei");
    std::array<bool, dateischluessel.size()> gesehen{};
    for (const auto& [schluessel, feldwert] : wert->items()) {
        const auto index = dateifeld(schluessel);
        if (!index) continue;
        if (gesehen[*index]) {
            return std::unexpected("duplicate field `" + std::string(dateischluessel[*index].englisch) + "`");
        }
        gesehen[*index] = true;
        if (auto ok = dateifeld_setzen(datei, *index, feldwert); !ok) return std::unexpected(ok.error());
    }
    return datei;
}

std::expected<std::string, std::string> datei_als_text(const Datei& datei) {
    Json wert = Json::object();
    if (datei.base_folder) {
        auto text = pfad_als_text(*datei.base_folder);
        if (!text) return std::unexpected(text.error());
        wert["base_folder"] = *text;
    } else {
        wert["base_folder"] = nullptr;
    }
    wert["hotkey"] = optional_json(datei.hotkey);
    wert["autostart"] = datei.autostart;
    wert["theme"] = optional_json(datei.theme);
    wert["log"] = optional_json(datei.log);
    wert["restore_delay_ms"] = datei.restore_delay_ms ? Json(*datei.restore_delay_ms) : Json(nullptr);
    wert["first_run_done"] = datei.first_run_done;
    wert["language"] = optional_json(datei.language);
    wert["auto_sync"] = optional_json(datei.auto_sync);
    wert["update_check"] = optional_json(datei.update_check);
    return kern::json_eingerueckt(wert);
}

Einstellungen einstellungen_laden(const std::filesystem::path& ordner) {
    const auto inhalt = kern::datei_lesen(ordner / dateiname);
    Einstellungen werte;
    if (inhalt && kern::unicode::ist_gueltig(*inhalt)) {
        if (const auto datei = datei_lesen(*inhalt)) werte = einstellungen_aus_datei(*datei);
    }
    return einstellungen_bereinigen(std::move(werte));
}

std::expected<void, std::string> einstellungen_speichern(const std::filesystem::path& ordner,
                                                         const Einstellungen& werte) {
    std::error_code fehler;
    std::filesystem::create_directories(ordner, fehler);
    if (fehler) return std::unexpected(kern::betriebsfehler_text(fehler));
    const auto text = datei_als_text(datei_aus_einstellungen(werte));
    if (!text) return std::unexpected(text.error());

    const std::filesystem::path ziel = ordner / dateiname;
    std::filesystem::path neu = ziel;
    neu += ".neu";
    return kern::datei_ersetzen(ziel, neu, *text);
}

Json einstellungen_als_json(const Einstellungen& werte) {
    Json wert = Json::object();
    wert["basisordner"] = werte.basisordner ? Json(werte.basisordner->native()) : Json(nullptr);
    wert["tastenkombination"] = werte.tastenkombination;
    wert["autostart"] = werte.autostart;
    wert["thema"] = werte.thema;
    wert["protokoll"] = optional_json(werte.protokoll);
    wert["warten_ms"] = werte.warten_ms;
    wert["erster_start_erledigt"] = werte.erster_start_erledigt;
    wert["sprache"] = werte.sprache;
    wert["abgleich_selbst"] = werte.abgleich_selbst;
    wert["aktualisierung"] = werte.aktualisierung;
    return wert;
}

std::expected<Einstellungen, std::string> einstellungen_aus_json(const Json& wert) {
    static constexpr std::array<std::string_view, 10> namen{
        "basisordner", "tastenkombination",     "autostart", "thema",           "protokoll",
        "warten_ms",   "erster_start_erledigt", "sprache",   "abgleich_selbst", "aktualisierung"};
    Einstellungen werte = einstellungen_standard();
    const auto setzen = [&werte](std::size_t index, const Json& feld) -> std::expected<void, std::string> {
        const std::string_view name = namen[index];
        switch (index) {
            case 0:
                return kann_setzen(werte.basisordner, feld, name);
            case 1:
                return muss_setzen(werte.tastenkombination, feld, name);
            case 2:
                return muss_setzen(werte.autostart, feld, name);
            case 3:
                return muss_setzen(werte.thema, feld, name);
            case 4:
                return kann_setzen(werte.protokoll, feld, name);
            case 5:
                return muss_setzen(werte.warten_ms, feld, name);
            case 6:
                return muss_setzen(werte.erster_start_erledigt, feld, name);
            case 7:
                return muss_setzen(werte.sprache, feld, name);
            case 8:
                return muss_setzen(werte.abgleich_selbst, feld, name);
            default:
                return muss_setzen(werte.aktualisierung, feld, name);
        }
    };
    if (wert.is_array()) {
        if (wert.size() > namen.size()) {
            return std::unexpected("invalid length " + std::to_string(wert.size()) + ", expected struct Einstellungen");
        }
        for (std::size_t i = 0; i < wert.size(); ++i) {
            if (auto ok = setzen(i, wert[i]); !ok) return std::unexpected(ok.error());
        }
        return werte;
    }
    if (!wert.is_object())
        return std::unexpected("invalid type: " + kern::json_art(wert) + ", expected struct Einstellungen");
    for (const auto& [schluessel, feld] : wert.items()) {
        const auto treffer = std::find(namen.begin(), namen.end(), schluessel);
        if (treffer == namen.end()) continue;
        if (auto ok = setzen(static_cast<std::size_t>(treffer - namen.begin()), feld); !ok) {
            return std::unexpected(ok.error());
        }
    }
    return werte;
}

}  // namespace kerbo::app

// Settings: two JSON forms of one record, read strictly and written in one fixed layout.
#include "app/speicher/einstellungen.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/json_voll.hpp"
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

// One value of a member's type from JSON; an optional member also takes null, which counts as absent.
template <typename T>
std::expected<void, std::string> lesen(T& ziel, const Json& wert, std::string_view feld) {
    if constexpr (std::is_same_v<T, bool>) {
        if (wert.is_boolean()) {
            ziel = wert.get<bool>();
            return {};
        }
        return std::unexpected(typfehler(wert, "a boolean", feld));
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        if (wert.is_number_unsigned()) {
            ziel = wert.get<std::uint64_t>();
            return {};
        }
        return std::unexpected(typfehler(wert, "u64", feld));
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
        std::string text;
        if (auto ok = lesen(text, wert, feld); !ok) return ok;
        ziel = std::move(text);
        return {};
    } else {
        static_assert(std::is_same_v<T, std::string>);
        if (wert.is_string()) {
            ziel = wert.get<std::string>();
            return {};
        }
        return std::unexpected(typfehler(wert, "a string", feld));
    }
}

template <typename T>
std::expected<void, std::string> lesen(std::optional<T>& ziel, const Json& wert, std::string_view feld) {
    if (wert.is_null()) {
        ziel.reset();
        return {};
    }
    T gelesen{};
    if (auto ok = lesen(gelesen, wert, feld); !ok) return ok;
    ziel = std::move(gelesen);
    return {};
}

// A path is written as its text; for the page, bytes that are not UTF-8 are replaced when the JSON is written.
Json als_json(const std::filesystem::path& pfad) {
    return Json(pfad.native());
}
template <typename T>
Json als_json(const T& wert) {
    return Json(wert);
}
template <typename T>
Json als_json(const std::optional<T>& wert) {
    return wert ? als_json(*wert) : Json(nullptr);
}

// The file's value as the page sees it: an absent value takes the page form's default.
template <typename E, typename D>
E uebernehmen(const D& datei, const E& standard) {
    if constexpr (std::is_same_v<D, std::optional<E>>) {
        return datei ? *datei : standard;
    } else {
        return datei;
    }
}

// One setting: its key in the file (and a German alias the file reader also accepts), its key and member in the
// page form, its member in the file form, how it is normalised and, where the two forms differ in more than
// absence, how its value is carried over. Whether a value may be null follows from the member being optional.
template <typename E, typename D>
struct Einstellung {
    std::string_view datei;
    std::string_view alias;  // empty: none
    std::string_view seite;
    E Einstellungen::*wert;
    D Datei::*feld;
    void (*bereinigen)(E&) = nullptr;
    E (*aus_datei)(const D&) = nullptr;
    D (*in_datei)(const E&) = nullptr;
};

void auf_erlaubtes(std::string& wert, std::initializer_list<std::string_view> erlaubt, std::string_view sonst) {
    if (std::find(erlaubt.begin(), erlaubt.end(), wert) == erlaubt.end()) wert = std::string(sonst);
}

// The settings in the order of both forms; the file is written in this order.
const auto einstellungstabelle =
    std::tuple{
        Einstellung<std::optional<std::filesystem::path>, std::optional<std::filesystem::path>>{
            "base_folder", "basisordner", "basisordner", &Einstellungen::basisordner, &Datei::base_folder},
        Einstellung<std::string, std::optional<std::string>>{.datei = "hotkey",
                                                             .alias = "tastenkombination",
                                                             .seite = "tastenkombination",
                                                             .wert = &Einstellungen::tastenkombination,
                                                             .feld = &Datei::hotkey,
                                                             .bereinigen =
                                                                 [](std::string& wert) {
                                                                     if (!tastenkombination_gueltig(wert))
                                                                         wert = std::string(standard_tastenkombination);
                                                                 }},
        Einstellung<bool, bool>{"autostart", "", "autostart", &Einstellungen::autostart, &Datei::autostart},
        Einstellung<std::string, std::optional<std::string>>{
            .datei = "theme",
            .alias = "thema",
            .seite = "thema",
            .wert = &Einstellungen::thema,
            .feld = &Datei::theme,
            .bereinigen =
                [](std::string& wert) {
                    auf_erlaubtes(wert, {"hell", "dunkel", "system"}, "system");
                },
            // The file reader knows the theme's German words too.
            .aus_datei = [](const std::optional<std::string>& wert) -> std::string {
                const std::string thema = wert.value_or("");
                if (thema == "light" || thema == "hell") return "hell";
                if (thema == "dark" || thema == "dunkel") return "dunkel";
                return "system";
            },
            .in_datei = [](const std::string& wert) -> std::optional<std::string> {
                return wert == "dunkel" ? "dark" : wert == "hell" ? "light" : "system";
            }},
        Einstellung<std::optional<bool>, std::optional<bool>>{"log", "protokoll", "protokoll",
                                                              &Einstellungen::protokoll, &Datei::log},
        Einstellung<std::uint64_t, std::optional<std::uint64_t>>{
            .datei = "restore_delay_ms",
            .alias = "warten_ms",
            .seite = "warten_ms",
            .wert = &Einstellungen::warten_ms,
            .feld = &Datei::restore_delay_ms,
            .bereinigen = [](std::uint64_t& wert) { wert = std::clamp<std::uint64_t>(wert, 50, 2000); }},
        Einstellung<bool, bool>{"first_run_done", "erster_start_erledigt", "erster_start_erledigt",
                                &Einstellungen::erster_start_erledigt, &Datei::first_run_done},
        Einstellung<std::string, std::optional<std::string>>{
            .datei = "language",
            .alias = "sprache",
            .seite = "sprache",
            .wert = &Einstellungen::sprache,
            .feld = &Datei::language,
            // A tag is kept as it was given (de-CH stays de-CH) when it names a language at all.
            .bereinigen =
                [](std::string& wert) {
                    if (wert != "system" && !kern::sprache_normalisieren(wert)) wert = "system";
                }},
        Einstellung<bool, std::optional<bool>>{"auto_sync", "", "abgleich_selbst", &Einstellungen::abgleich_selbst,
                                               &Datei::auto_sync},
        Einstellung<std::string, std::optional<std::string>>{
            .datei = "update_check",
            .alias = "",
            .seite = "aktualisierung",
            .wert = &Einstellungen::aktualisierung,
            .feld = &Datei::update_check,
            .bereinigen =
                [](std::string& wert) {
                    auf_erlaubtes(wert, {"taeglich", "woechentlich", "manuell"}, "taeglich");
                },
            // Unlike the theme, the file reader knows only the English words here.
            .aus_datei = [](const std::optional<std::string>& wert) -> std::string {
                const std::string intervall = wert.value_or("");
                return intervall == "weekly" ? "woechentlich" : intervall == "manual" ? "manuell" : "taeglich";
            },
            .in_datei = [](const std::string& wert) -> std::optional<std::string> {
                return wert == "manuell" ? "manual" : wert == "woechentlich" ? "weekly" : "daily";
            }},
    };

constexpr std::size_t anzahl = std::tuple_size_v<std::remove_cvref_t<decltype(einstellungstabelle)>>;

template <typename Aufruf>
void jede_einstellung(Aufruf&& aufruf) {
    std::apply([&](const auto&... einstellung) { (aufruf(einstellung), ...); }, einstellungstabelle);
}

// Calls `aufruf` with the setting at `index` in table order.
template <typename Aufruf>
void einstellung_bei(std::size_t index, Aufruf&& aufruf) {
    std::size_t i = 0;
    jede_einstellung([&](const auto& einstellung) {
        if (i++ == index) aufruf(einstellung);
    });
}

// Reads a JSON object or array into one of the two forms. `schluessel` gives the key (or keys) a setting is known
// by in this form, `mitglied` its member; repeated settings are refused, keys that name none are skipped.
template <typename Form, typename Schluessel, typename Mitglied>
std::expected<Form, std::string> form_lesen(const Json& wert, Form form, std::string_view formname,
                                            Schluessel&& schluessel, Mitglied&& mitglied) {
    std::expected<void, std::string> ok;
    if (wert.is_array()) {
        if (wert.size() > anzahl) {
            return std::unexpected("invalid length " + std::to_string(wert.size()) + ", expected " +
                                   std::string(formname));
        }
        for (std::size_t i = 0; i < wert.size() && ok; ++i) {
            einstellung_bei(i, [&](const auto& e) { ok = lesen(form.*mitglied(e), wert[i], schluessel(e).front()); });
        }
        if (!ok) return std::unexpected(ok.error());
        return form;
    }
    if (!wert.is_object()) {
        return std::unexpected("invalid type: " + kern::json_art(wert) + ", expected " + std::string(formname));
    }
    std::array<bool, anzahl> gesehen{};
    for (const auto& [name, feldwert] : wert.items()) {
        std::size_t index = 0;
        jede_einstellung([&](const auto& e) {
            const auto namen = schluessel(e);
            if (ok && std::find(namen.begin(), namen.end(), name) != namen.end()) {
                if (std::exchange(gesehen[index], true)) {
                    ok = std::unexpected("duplicate field `" + std::string(namen.front()) + "`");
                } else {
                    ok = lesen(form.*mitglied(e), feldwert, namen.front());
                }
            }
            ++index;
        });
        if (!ok) return std::unexpected(ok.error());
    }
    return form;
}

// The keys of a setting in the file: its own, then its alias when it has one.
template <typename E>
std::vector<std::string_view> dateinamen(const E& einstellung) {
    if (einstellung.alias.empty()) return {einstellung.datei};
    return {einstellung.datei, einstellung.alias};
}

bool dateischluessel(std::string_view schluessel) {
    bool bekannt = false;
    jede_einstellung([&](const auto& e) { bekannt = bekannt || e.datei == schluessel || e.alias == schluessel; });
    return bekannt && !schluessel.empty();
}

std::expected<std::string, std::string> pfad_als_text(const std::filesystem::path& pfad) {
    const std::string& text = pfad.native();
    if (!kern::unicode::ist_gueltig(text))
        return std::unexpected(std::string("path contains invalid UTF-8 characters"));
    return text;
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
    jede_einstellung([&](const auto& e) {
        if (e.bereinigen) e.bereinigen(werte.*e.wert);
    });
    return werte;
}

Einstellungen einstellungen_aus_datei(const Datei& datei) {
    const Einstellungen standard = einstellungen_standard();
    Einstellungen werte;
    jede_einstellung([&](const auto& e) {
        werte.*e.wert = e.aus_datei ? e.aus_datei(datei.*e.feld) : uebernehmen(datei.*e.feld, standard.*e.wert);
    });
    return werte;
}

Datei datei_aus_einstellungen(const Einstellungen& werte) {
    Datei datei;
    jede_einstellung([&](const auto& e) { datei.*e.feld = e.in_datei ? e.in_datei(werte.*e.wert) : werte.*e.wert; });
    return datei;
}

std::expected<Datei, std::string> datei_lesen(std::string_view text) {
    // Keys that are not recognised are skipped with their values, repeated or not.
    const auto wert = kern::json_lesen_streng(
        text, [](std::size_t tiefe, std::string_view schluessel) { return tiefe == 1 && dateischluessel(schluessel); });
    if (!wert) return std::unexpected(wert.error());
    return form_lesen(
        *wert, Datei{}, "struct Datei", [](const auto& e) { return dateinamen(e); },
        [](const auto& e) { return e.feld; });
}

std::expected<std::string, std::string> datei_als_text(const Datei& datei) {
    Json wert = Json::object();
    std::optional<std::string> fehler;
    jede_einstellung([&](const auto& e) {
        const auto& feldwert = datei.*e.feld;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(feldwert)>, std::optional<std::filesystem::path>>) {
            if (feldwert) {
                auto text = pfad_als_text(*feldwert);
                if (!text) fehler = text.error();
            }
        }
        wert[std::string(e.datei)] = als_json(feldwert);
    });
    if (fehler) return std::unexpected(*fehler);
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
    jede_einstellung([&](const auto& e) { wert[std::string(e.seite)] = als_json(werte.*e.wert); });
    return wert;
}

std::expected<Einstellungen, std::string> einstellungen_aus_json(const Json& wert) {
    // A missing key takes its default, not the value in effect.
    return form_lesen(
        wert, einstellungen_standard(), "struct Einstellungen",
        [](const auto& e) { return std::vector<std::string_view>{e.seite}; }, [](const auto& e) { return e.wert; });
}

}  // namespace kerbo::app

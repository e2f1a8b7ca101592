// The command table and the dispatcher: exact names, injected states first, then the page arguments in table order.
#include "app/befehle/verteiler.hpp"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "app/befehle/aktualisierung_befehle.hpp"
#include "app/befehle/argumente.hpp"
#include "app/befehle/aufruf.hpp"
#include "app/befehle/bausteine_befehle.hpp"
#include "app/befehle/einstellungen_befehle.hpp"
#include "app/befehle/fenster_befehle.hpp"
#include "app/befehle/import_befehle.hpp"
#include "app/befehle/konto_befehle.hpp"
#include "app/befehle/ordner_befehle.hpp"
#include "app/befehle/status.hpp"
#include "app/befehle/suche_eingabe.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/json_voll.hpp"
#include "kern/sprache.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

// The page's argument object as read once per request.
struct Seitenargumente {
    enum class Art { objekt, roh, unlesbar };
    Art art = Art::objekt;
    Json objekt = Json::object();
    // Member → the first key that is given twice inside it (or the member itself given twice).
    std::map<std::string, std::string, std::less<>> doppelt;
    std::string lesefehler;
};

Seitenargumente nutzlast_lesen(const Nutzlast& nutzlast) {
    Seitenargumente args;
    const std::string* text = std::get_if<std::string>(&nutzlast);
    if (text == nullptr) {
        args.art = Seitenargumente::Art::roh;
        return args;
    }
    auto wert = kern::json_lesen_melden(*text, [&](const kern::Doppelstelle& stelle) {
        if (!stelle.mitglied.empty()) args.doppelt.try_emplace(std::string(stelle.mitglied), stelle.schluessel);
    });
    if (!wert) {
        args.art = Seitenargumente::Art::unlesbar;
        args.lesefehler = std::move(wert.error());
    } else if (wert->is_object()) {
        args.objekt = std::move(*wert);
    }
    return args;
}

std::string argumentfehler(std::string_view name, std::string_view befehl, std::string_view grund) {
    return "invalid args `" + std::string(name) + "` for command `" + std::string(befehl) + "`: " + std::string(grund);
}

template <typename Art>
Gelesen<typename Art::Typ> argument_lesen(const Seitenargumente& args, std::string_view befehl, std::string_view name) {
    const auto fehler = [&](std::string_view grund) { return std::unexpected(argumentfehler(name, befehl, grund)); };
    switch (args.art) {
        case Seitenargumente::Art::roh:
            return fehler("command " + std::string(befehl) + " expected a value for key " + std::string(name) +
                          " but the IPC call used a bytes payload");
        case Seitenargumente::Art::unlesbar:
            return fehler(args.lesefehler);
        case Seitenargumente::Art::objekt:
            break;
    }
    if (const auto doppelt = args.doppelt.find(name); doppelt != args.doppelt.end()) {
        return fehler("duplicate field `" + doppelt->second + "`");
    }
    const auto treffer = args.objekt.find(std::string(name));
    if (treffer == args.objekt.end()) {
        if constexpr (Art::optional) {
            return typename Art::Typ{};
        } else {
            return fehler("command " + std::string(befehl) + " missing required key " + std::string(name));
        }
    }
    auto wert = Art::lesen(*treffer);
    if (!wert) return fehler(wert.error());
    return wert;
}

enum Nimmt : unsigned { nichts = 0, nimmt_kern = 1, nimmt_konto = 2 };

struct Zeile {
    std::string_view name;
    Lauf lauf;
    unsigned nimmt;
    bool gebaut;
    std::function<Antwort(const Aufruf&, const Nutzlast&)> ausfuehren;
};

template <typename... Arten>
using Koerper = Antwort (*)(const Aufruf&, typename Arten::Typ...);

template <typename... Arten>
using Namen = std::array<std::string_view, sizeof...(Arten)>;

// The body of a command that is not built yet: its arguments are read, then it answers like an unknown name.
template <typename... Typen>
Antwort nicht_gebaut(const Aufruf& aufruf, Typen...) {
    return std::unexpected(befehl_unbekannt(aufruf.befehl));
}

template <typename... Arten, std::size_t... I>
Antwort lesen_und_ausfuehren(const Aufruf& aufruf, const Nutzlast& nutzlast, const Namen<Arten...>& namen,
                             Koerper<Arten...> koerper, std::index_sequence<I...>) {
    if constexpr (sizeof...(Arten) == 0) {
        (void)nutzlast;
        (void)namen;
        return koerper(aufruf);
    } else {
        const Seitenargumente args = nutzlast_lesen(nutzlast);
        std::tuple<std::optional<typename Arten::Typ>...> werte;
        std::string fehler;
        // In table order; the first argument that cannot be read ends the request.
        const auto lesen = [&]<typename Art, std::size_t J>() {
            if (!fehler.empty()) return;
            auto wert = argument_lesen<Art>(args, aufruf.befehl, namen[J]);
            if (wert) {
                std::get<J>(werte).emplace(std::move(*wert));
            } else {
                fehler = std::move(wert.error());
            }
        };
        (lesen.template operator()<Arten, I>(), ...);
        if (!fehler.empty()) return std::unexpected(std::move(fehler));
        return koerper(aufruf, std::move(*std::get<I>(werte))...);
    }
}

template <typename... Arten>
Zeile zeile(std::string_view name, Lauf lauf, unsigned nimmt, Namen<Arten...> namen, Koerper<Arten...> koerper) {
    const bool gebaut = koerper != &nicht_gebaut<typename Arten::Typ...>;
    return Zeile{name, lauf, nimmt, gebaut, [namen, koerper](const Aufruf& aufruf, const Nutzlast& nutzlast) {
                     return lesen_und_ausfuehren<Arten...>(aufruf, nutzlast, namen, koerper,
                                                           std::index_sequence_for<Arten...>{});
                 }};
}

// --- the bodies this table holds itself

Antwort sprache_wirksam(const Aufruf&) {
    return Json(kern::aktuelle_sprache());
}

Antwort freigaben_anfragen(const Aufruf&) {
    return nullptr;
}

// The exit is queued behind this request, so the page gets its answer before the event loop ends.
Antwort beenden(const Aufruf& aufruf) {
    aufruf.app.huelle().auf_hauptthread([app = aufruf.app] { app.huelle().beenden(0); });
    return nullptr;
}

Antwort meldung(const Aufruf&, std::string art, std::string titel, std::uint32_t zaehler, std::string weg) {
    meldung_protokollieren(art, titel, zaehler, weg);
    return nullptr;
}

// --- the table

using namespace argument;
constexpr Lauf sofort = Lauf::sofort;
constexpr Lauf aufgabe = Lauf::aufgabe;

std::vector<Zeile> tabelle_bauen() {
    return {
        zeile<>("bausteine_liste", sofort, nimmt_kern, {}, bausteine_liste),
        zeile<Eingabe>("baustein_speichern", sofort, nimmt_kern, {"eingabe"}, baustein_speichern),
        zeile<Name>("baustein_loeschen", sofort, nimmt_kern, {"id"}, baustein_loeschen),
        zeile<Name>("gruppe_anlegen", sofort, nimmt_kern, {"name"}, gruppe_anlegen),
        zeile<Name, Wahrheit>("gruppe_schalten", sofort, nimmt_kern, {"gruppe", "aktiv"}, gruppe_schalten),
        zeile<Text, OptionalName>("kuerzel_pruefen", sofort, nimmt_kern, {"kuerzel", "id"}, kuerzel_pruefen),
        zeile<Eingabe>("datei_text", sofort, nichts, {"eingabe"}, datei_text),
        zeile<>("symbole_sicht", sofort, nimmt_kern, {}, symbole_sicht),
        zeile<>("symbole_anlegen", sofort, nimmt_kern, {}, symbole_anlegen),
        zeile<Text, OptionalText>("vorschau", sofort, nimmt_kern, {"inhalt", "kuerzel"}, vorschau),
        zeile<Text>("suchen", sofort, nimmt_kern, {"text"}, suchen),
        zeile<Name>("aus_suche_einsetzen", sofort, nichts, {"id"}, aus_suche_einsetzen),
        zeile<>("eingabe_felder", sofort, nichts, {}, eingabe_felder),
        zeile<Textobjekt>("eingabe_abschliessen", sofort, nichts, {"werte"}, eingabe_abschliessen),
        zeile<>("eingabe_abbrechen", sofort, nichts, {}, eingabe_abbrechen),
        zeile<>("status", sofort, nimmt_kern, {}, status),
        zeile<>("einstellungen_lesen", sofort, nimmt_kern, {}, einstellungen_lesen),
        zeile<Einstellungswerte>("einstellungen_schreiben", sofort, nimmt_kern, {"werte"}, einstellungen_schreiben),
        zeile<Wahrheit>("pause_setzen", sofort, nimmt_kern, {"pause"}, pause_setzen),
        zeile<>("basisordner_anlegen", sofort, nimmt_kern, {}, basisordner_anlegen),
        zeile<>("basisordner_oeffnen", sofort, nimmt_kern, {}, basisordner_oeffnen),
        zeile<Name>("datei_zeigen", sofort, nimmt_kern, {"id"}, datei_zeigen),
        zeile<Text>("link_oeffnen", sofort, nichts, {"url"}, link_oeffnen),
        zeile<>("umschreibung_bericht", sofort, nimmt_kern, {}, umschreibung_bericht),
        zeile<>("umschreibung_quittieren", sofort, nimmt_kern, {}, umschreibung_quittieren),
        zeile<>("version", sofort, nichts, {}, version),
        zeile<Text>("systemeinstellungen_oeffnen", sofort, nichts, {"bereich"}, systemeinstellungen_oeffnen),
        zeile<Pfadliste>("import_vorschau", sofort, nimmt_kern, {"dateien"}, import_vorschau),
        zeile<Pfadliste>("import_ausfuehren", sofort, nimmt_kern, {"dateien"}, import_ausfuehren),
        zeile<Text, Text, Zahl32, Text>("meldung_protokollieren", sofort, nichts, {"art", "titel", "zaehler", "weg"},
                                        meldung),
        zeile<>("sprache_wirksam", sofort, nichts, {}, sprache_wirksam),
        zeile<>("freigaben_anfragen", sofort, nichts, {}, freigaben_anfragen),
        zeile<>("beenden", sofort, nichts, {}, beenden),
        zeile<>("ordner_waehlen", aufgabe, nichts, {}, ordner_waehlen),
        zeile<>("csv_waehlen", aufgabe, nichts, {}, csv_waehlen),
        zeile<Name>("fenster_oeffnen", aufgabe, nichts, {"name"}, fenster_oeffnen),
        zeile<>("erster_start_abschliessen", aufgabe, nichts, {}, erster_start_abschliessen),
        zeile<>("aktualisierung_sicht", sofort, nichts, {}, befehl::aktualisierung_sicht),
        zeile<>("aktualisierung_bereit", sofort, nichts, {}, befehl::aktualisierung_bereit),
        zeile<>("aktualisierung_suchen", aufgabe, nichts, {}, befehl::aktualisierung_suchen),
        zeile<>("aktualisierung_installieren", aufgabe, nichts, {}, befehl::aktualisierung_installieren),
        zeile<>("konto_sicht", sofort, nimmt_konto, {}, befehl::konto_sicht),
        // It saves a file and may wait for the sync channel, so it runs as a task.
        zeile<>("konto_bestaetigen", aufgabe, nimmt_konto | nimmt_kern, {}, befehl::konto_bestaetigen),
        zeile<>("konto_abgleichen", sofort, nimmt_konto, {}, befehl::konto_abgleichen),
        zeile<>("konto_loeschen_bestaetigen", sofort, nimmt_konto, {}, befehl::konto_loeschen_bestaetigen),
        zeile<>("konto_anmeldung_abbrechen", sofort, nimmt_konto, {}, befehl::konto_anmeldung_abbrechen),
        zeile<Text, Text>("konto_schutz_setzen", sofort, nimmt_konto, {"name", "kennwort"},
                          befehl::konto_schutz_setzen),
        zeile<>("konto_vorschau", aufgabe, nimmt_konto | nimmt_kern, {}, befehl::konto_vorschau),
        zeile<Name>("konto_konflikt_ansicht", aufgabe, nimmt_konto | nimmt_kern, {"pfad"},
                    befehl::konto_konflikt_ansicht),
        zeile<Name, Konfliktwahl>("konto_konflikt_loesen", aufgabe, nimmt_konto | nimmt_kern, {"pfad", "wahl"},
                                  befehl::konto_konflikt_loesen),
        zeile<>("konto_anmelden", aufgabe, nimmt_konto, {}, befehl::konto_anmelden),
        zeile<>("konto_abmelden", aufgabe, nimmt_konto, {}, befehl::konto_abmelden),
    };
}

struct Tabelle {
    std::vector<Zeile> zeilen = tabelle_bauen();
    std::vector<std::string_view> namen;
    std::unordered_map<std::string_view, const Zeile*> nach_name;

    Tabelle() {
        for (const Zeile& zeile : zeilen) {
            namen.push_back(zeile.name);
            nach_name.emplace(zeile.name, &zeile);
        }
    }
};

const Tabelle& tabelle() {
    static const Tabelle einmal;
    return einmal;
}

const Zeile* zeile_finden(std::string_view name) {
    const auto& nach_name = tabelle().nach_name;
    const auto treffer = nach_name.find(name);
    return treffer == nach_name.end() ? nullptr : treffer->second;
}

// Whatever way this ends, the request's channel answers once: with the body's result, or "intern" when the body
// throws and the request is released during the unwinding.
void bearbeiten(const Anwendung& app, const Zeile& zeile, Befehlsanfrage anfrage) {
    try {
        Aufruf aufruf{zeile.name, anfrage.fenster, app, nullptr, nullptr};
        auto antwort = [&]() -> Antwort {
            // A body that is not built takes nothing.
            if (zeile.gebaut && (zeile.nimmt & nimmt_kern) != 0) {
                aufruf.kern = app.kern();
                if (!aufruf.kern) return std::unexpected(zustand_fehlt(zeile.name, "kern"));
            }
            if (zeile.gebaut && (zeile.nimmt & nimmt_konto) != 0) {
                aufruf.konto = app.zustand<Konto>();
                if (!aufruf.konto) return std::unexpected(zustand_fehlt(zeile.name, "konto"));
            }
            return zeile.ausfuehren(aufruf, anfrage.nutzlast);
        }();
        if (antwort) {
            if (Antworttext* text = std::get_if<Antworttext>(&*antwort)) {
                anfrage.antwort.antworten(std::move(text->json));
            } else {
                anfrage.antwort.antworten(kern::json_kompakt(std::get<kern::Json>(*antwort)));
            }
        } else {
            anfrage.antwort.antworten(std::unexpected(antwort.error()));
        }
    } catch (...) {
        // The request is released on return, and its channel answers "intern".
    }
}

}  // namespace

std::string zustand_fehlt(std::string_view befehl, std::string_view zustand) {
    return "command " + std::string(befehl) + " needs the shared state " + std::string(zustand) +
           ", which is not registered";
}

std::string befehl_unbekannt(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

bool befehl_verteilen(const Anwendung& app, Befehlsanfrage& anfrage) {
    const Zeile* zeile = zeile_finden(anfrage.name);
    if (zeile == nullptr) return false;
    Befehlsanfrage genommen = std::move(anfrage);
    if (zeile->lauf == Lauf::sofort) {
        bearbeiten(app, *zeile, std::move(genommen));
    } else {
        app.laeufer().starten(
            [app, zeile, genommen = std::move(genommen)]() mutable { bearbeiten(app, *zeile, std::move(genommen)); });
    }
    return true;
}

void befehl_bedienen(const Anwendung& app, Befehlsanfrage anfrage) {
    // A failed command is logged with its window, so what went wrong behind a page can be found afterwards. Not its
    // error: an argument error repeats the argument's value, which may be a password.
    anfrage.antwort = Antwortkanal([name = anfrage.name, fenster = anfrage.fenster,
                                    weiter = std::move(anfrage.antwort)](Befehlsergebnis ergebnis) mutable {
        if (!ergebnis) {
            protokoll_schreiben("hinweis befehl_fehler name=" + protokollfeld(name) +
                                " fenster=" + protokollfeld(fenster));
        }
        weiter.antworten(std::move(ergebnis));
    });
    if (befehl_verteilen(app, anfrage)) return;
    anfrage.antwort.antworten(std::unexpected(befehl_unbekannt(anfrage.name)));
}

std::span<const std::string_view> befehlsnamen() {
    return tabelle().namen;
}

std::optional<Lauf> befehl_lauf(std::string_view name) {
    const Zeile* zeile = zeile_finden(name);
    if (zeile == nullptr) return std::nullopt;
    return zeile->lauf;
}

}  // namespace kerbo::app

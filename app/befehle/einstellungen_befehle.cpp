// The settings commands and their reactions.
#include "app/befehle/einstellungen_befehle.hpp"

#include <array>
#include <optional>

#include "app/befehle/datensaetze.hpp"
#include "app/befehle/gemeinsam.hpp"
#include "app/befehle/status.hpp"
#include "app/befehle/tastenkombination.hpp"
#include "app/huelle/fenster.hpp"
#include "app/huelle/traymenue.hpp"
#include "app/konto/konto/konto.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"
#include "app/speicher/waechter.hpp"
#include "kern/sprache.hpp"

namespace kerbo::app {
namespace {

// The windows whose titles follow the language, in the order they are renamed; the main window keeps its title.
constexpr std::array<std::string_view, 5> fenster_mit_titel = {"suche", "einstellungen", "erster-start", "ueber",
                                                               "eingabe"};

// Set and unset differ; two set folders differ by their text, not by what they name.
bool basisordner_geaendert(const Einstellungen& alt, const Einstellungen& neu) {
    if (alt.basisordner.has_value() != neu.basisordner.has_value()) return true;
    return alt.basisordner && alt.basisordner->native() != neu.basisordner->native();
}

// A folder the store could not use as its base folder is not stored. An empty one stands for none, as in the
// environment.
std::optional<std::string> basisordner_abgelehnt(const Einstellungen& werte) {
    if (!werte.basisordner || werte.basisordner->empty()) return std::nullopt;
    return basisordner_unbrauchbar(*werte.basisordner);
}

void sprache_anwenden(const Aufruf& aufruf) {
    Huelle& huelle = aufruf.app.huelle();
    if (const auto menue = aufruf.app.zustand<TrayMenue>()) {
        huelle.tray_text_setzen(menue->pause, kern::uebersetzen("menu.pause"));
        for (const auto& eintrag : menue->texteintraege) {
            huelle.tray_text_setzen(eintrag.id, kern::uebersetzen(eintrag.schluessel));
        }
    }
    for (const std::string_view label : fenster_mit_titel) {
        const auto zeile = fensterzeile(label);
        if (zeile && huelle.fenster_existiert(label))
            huelle.fenster_titel_setzen(std::string(label), fenstertitel(*zeile));
    }
    neu_laden_und_melden(aufruf);
    // The status line and the tooltip too, once the reload has made the base folder's error text in the new language.
    if (const auto menue = aufruf.app.zustand<TrayMenue>()) {
        const std::string zeile = status_text(status_erheben(*aufruf.kern));
        huelle.tray_text_setzen(menue->status, zeile);
        huelle.tray_tooltip_setzen(tray_tooltip(zeile));
    }
}

void basisordner_anwenden(const Aufruf& aufruf) {
    aufruf.kern->basis_umschreiben();
    aufruf.kern->neu_laden();
    if (const auto platz = aufruf.app.beobachter()) platz->beobachter_starten();
    ereignis_senden(aufruf.app, ereignis_bausteine_geaendert);
}

// Without an account state only the log line and the event remain.
void abgleich_anwenden(const Aufruf& aufruf, bool an) {
    if (const auto konto = aufruf.app.zustand<Konto>()) konto->abgleich_selbst_setzen(an);
    protokoll_schreiben(std::string("konto abgleich_selbst=") + (an ? "true" : "false"));
    ereignis_senden(aufruf.app, ereignis_konto_geaendert);
}

}  // namespace

Antwort einstellungen_lesen(const Aufruf& aufruf) {
    EinstellungenSicht sicht;
    sicht.werte = aufruf.kern->einstellungen();
    sicht.sprache_wirksam = std::string(kern::aktuelle_sprache());
    sicht.basis_wirksam = pfad_als_text(aufruf.kern->basisordner_wirksam());
    sicht.basis_vorschlag = pfad_als_text(aufruf.kern->standard_basisordner());
    sicht.protokoll_an = sicht.werte.protokoll.value_or(false);
    return einstellungen_sicht_json(sicht);
}

Antwort einstellungen_schreiben(const Aufruf& aufruf, Einstellungen werte) {
    if (!tastenkombination_gueltig(werte.tastenkombination)) {
        return std::unexpected(kern::uebersetzen("error.hotkey_rule", {{"keys", werte.tastenkombination}}));
    }
    if (auto abgelehnt = basisordner_abgelehnt(werte)) return std::unexpected(std::move(*abgelehnt));
    const Einstellungen alt = aufruf.kern->einstellungen();
    if (auto angewandt = aufruf.kern->einstellungen_anwenden(werte); !angewandt) {
        return std::unexpected(angewandt.error());
    }
    const Einstellungen neu = aufruf.kern->einstellungen();

    if (alt.sprache != neu.sprache) sprache_anwenden(aufruf);
    if (basisordner_geaendert(alt, neu)) basisordner_anwenden(aufruf);
    // Whether the entry could be made or removed is not reported.
    if (alt.autostart != neu.autostart) static_cast<void>(aufruf.app.huelle().autostart_setzen(neu.autostart));
    if (alt.abgleich_selbst != neu.abgleich_selbst) abgleich_anwenden(aufruf, neu.abgleich_selbst);
    std::optional<std::string> tastenfehler;
    if (alt.tastenkombination != neu.tastenkombination) {
        if (auto registriert = tastenkombination_registrieren(aufruf.app); !registriert) {
            tastenfehler = std::move(registriert.error());
        }
    }

    ereignis_senden(aufruf.app, ereignis_einstellungen_geaendert);
    ereignis_senden(aufruf.app, ereignis_status_geaendert, systemstatus_json(status_erheben(*aufruf.kern)));
    if (tastenfehler) return std::unexpected(std::move(*tastenfehler));
    return nullptr;
}

}  // namespace kerbo::app

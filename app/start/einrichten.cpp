// The setup in its fixed order, and the handlers of the shell's windows, tray, hotkey and second launch.
#include "app/start/einrichten.hpp"

#include "app/aktualisierung/aktualisierung.hpp"
#include "app/befehle/ordner_befehle.hpp"
#include "app/befehle/status.hpp"
#include "app/befehle/suche_eingabe.hpp"
#include "app/befehle/tastenkombination.hpp"
#include "app/huelle/fenster.hpp"
#include "app/konto/konto/konto.hpp"
#include "app/konto/konto/lauf.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/programm.hpp"
#include "app/speicher/protokoll.hpp"
#include "app/speicher/waechter.hpp"
#include "kern/sprache.hpp"

namespace kerbo::app {
namespace {

// Far beyond the few milliseconds the hooks take on a busy desktop.
constexpr std::chrono::seconds beobachtungsfrist{5};

}  // namespace

Trayplan trayplan(const TrayMenue& menue) {
    const auto text = [&](std::string_view id) {
        for (const auto& eintrag : menue.texteintraege) {
            if (eintrag.id == id) {
                return Trayeintrag{
                    .art = Trayeintrag::Art::text, .id = eintrag.id, .text = kern::uebersetzen(eintrag.schluessel)};
            }
        }
        return Trayeintrag{.art = Trayeintrag::Art::text, .id = std::string(id), .text = std::string(id)};
    };
    const Trayeintrag trenner{.art = Trayeintrag::Art::trenner, .id = {}, .text = {}};
    return Trayplan{
        .id = std::string(tray_kennung),
        .tooltip = "kerbo " + std::string(programmversion),
        .eintraege =
            {
                {.art = Trayeintrag::Art::text,
                 .id = menue.status,
                 .text = kern::uebersetzen("menu.status_start"),
                 .aktiv = false},
                trenner,
                text("oeffnen"),
                text("suche"),
                {.art = Trayeintrag::Art::haken, .id = menue.pause, .text = kern::uebersetzen("menu.pause")},
                text("basis"),
                trenner,
                text("einstellungen"),
                text("ueber"),
                trenner,
                text("beenden"),
            },
    };
}

void tray_menue_ereignis(const Anwendung& app, const std::string& id) {
    if (id == "oeffnen") {
        fenster_zeigen(app, "haupt");
    } else if (id == "suche") {
        suche_zeigen(app);
    } else if (id == "pause") {
        if (const auto kern = app.kern()) pause_setzen(*kern, app, !kern->pausiert());
    } else if (id == "basis") {
        if (const auto kern = app.kern()) (void)basisordner_oeffnen(*kern, app.huelle());
    } else if (id == "einstellungen") {
        fenster_zeigen(app, "einstellungen");
    } else if (id == "ueber") {
        fenster_zeigen(app, "ueber");
    } else if (id == "beenden") {
        app.huelle().beenden(0);
    }
}

bool schliessen_abfangen(const Anwendung& app, const std::string& label) {
    if (label != "haupt" && label != "suche") return false;
    app.huelle().fenster_verbergen(label);
    return true;
}

void haupt_zeigen(const Anwendung& app, const std::vector<std::string>&, const std::string&) {
    const auto kern = app.kern();
    const bool erledigt = kern && kern->einstellungen().erster_start_erledigt;
    fenster_zeigen(app, erledigt ? "haupt" : "erster-start");
}

void tastenkombination_gedrueckt(const Anwendung& app, const std::string&, Tastenzustand zustand) {
    if (zustand == Tastenzustand::gedrueckt) suche_zeigen(app);
}

Abgleichlauf::~Abgleichlauf() {
    if (konto_) konto_->anstoss_sender_abgeben();
}

void konto_geaendert_melden(const Anwendung& app, Kern& kern) {
    kern.neu_laden();
    ereignis_senden(app, ereignis_bausteine_geaendert);
    ereignis_senden(app, ereignis_konto_geaendert);
}

std::expected<Einrichtungslauf, std::string> einrichten(Anwendung& app, const Einrichtung& einrichtung) {
    Einrichtungslauf lauf;
    // The store in the per-user folder.
    const auto ordner = einrichtung.anwendungsordner();
    if (!ordner) return std::unexpected(ordner.error());
    const std::shared_ptr<Kern> kern = Kern::kern_anlegen(*ordner, einrichtung.umgebung);
    app.registrieren(kern);

    // The account state with its change callback and the automatic-sync flag; the store holds no link to it.
    const auto kontoordner = einrichtung.anwendungsordner();
    if (!kontoordner) return std::unexpected(kontoordner.error());
    const auto konto = Konto::konto_neu(*kontoordner, MerkmalSpeicher(einrichtung.schluesselbund));
    // The account and the shell are themselves held by the handle's states and shell: their callbacks take it weakly.
    const SchwacheAnwendung schwach(app);
    konto->konto_rueckruf_setzen([schwach, kern] {
        if (const auto app = schwach.sperren()) konto_geaendert_melden(*app, *kern);
    });
    konto->abgleich_selbst_setzen(kern->einstellungen().abgleich_selbst);
    // The sync worker; each run asks for the base folder valid at that moment.
    abgleich_starten(konto, [kern] { return kern->basisordner_wirksam(); });
    lauf.abgleich = std::make_unique<Abgleichlauf>(konto);

    // The shared states of the flows.
    app.registrieren(konto);
    flusszustaende_registrieren(app);

    // The start line, once the store has chosen the base folder.
    protokoll_schreiben("start version=" + std::string(programmversion) +
                        " build=download basis=" + kern->basisordner_wirksam().string());

    // The key hooks, before the tray: its icon tells the user that the program is ready, and an abbreviation typed then
    // must be seen. The hooks come up on their own thread; the tray waits for them, but not for ever when the desktop
    // cannot be observed at all.
    if (einrichtung.motorumgebung) {
        if (auto umgebung = einrichtung.motorumgebung()) {
            // The search flow asks the same desktop which program is in front.
            app.registrieren(umgebung);
            lauf.motor = motor_starten(kern, hinweis_rueckruf(app), eingabe_rueckruf(app), std::move(umgebung));
            lauf.motor->beobachtung_abwarten(beobachtungsfrist);
        }
    }

    // The tray; without its icon the setup stops.
    const auto menue = std::make_shared<TrayMenue>();
    const Trayplan plan = trayplan(*menue);
    app.registrieren(menue);
    if (!einrichtung.symbol_vorhanden()) return std::unexpected("Symbol fehlt");
    if (auto tray = app.huelle().tray_bauen(plan,
                                            [schwach](const std::string& id) {
                                                if (const auto app = schwach.sperren()) tray_menue_ereignis(*app, id);
                                            });
        !tray) {
        return std::unexpected(tray.error());
    }

    // The base-folder watcher with its consumer.
    const auto platz = std::make_shared<BeobachterPlatz>(waechteraufgaben(
        kern,
        [schwach] {
            if (const auto app = schwach.sperren()) ereignis_senden(*app, ereignis_bausteine_geaendert);
        },
        [konto] { konto->abgleich_anstossen(); }));
    app.registrieren(platz);
    platz->beobachter_starten();

    // The hotkey; without it the program runs on.
    if (auto registriert = tastenkombination_registrieren(app); !registriert) {
        protokoll_schreiben("hinweis tastenkombination fehler=" + registriert.error());
    }

    // The status monitor; then the updater's handle, registered for the update commands, serves the scheduler too.
    if (einrichtung.statuswaechter) einrichtung.statuswaechter(app);
    auto griff = Anwendungsgriff::standard(kern);
    griff.anwendungsordner = einrichtung.anwendungsordner;
    app.registrieren(std::make_shared<Anwendungsgriff>(std::move(griff)));
    if (einrichtung.planer) einrichtung.planer(app);

    // The first start opens its window, unless the base folder comes from the environment.
    if (!kern->einstellungen().erster_start_erledigt && !kern->basis_aus_umgebung()) {
        fenster_zeigen(app, "erster-start");
    }
    return lauf;
}

}  // namespace kerbo::app

// The account commands on the account state's operations; the blocking ones on a thread of their own.
#include "app/befehle/konto_befehle.hpp"

#include <future>
#include <utility>

#include "app/befehle/gemeinsam.hpp"
#include "app/befehle/verteiler.hpp"
#include "app/konto/konto/anmeldung.hpp"
#include "app/konto/konto/konto.hpp"
#include "app/konto/konto/kontosicht.hpp"
#include "app/speicher/kern.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

std::shared_ptr<const Kontovorgaenge> vorgaenge(const Aufruf& aufruf) {
    static const auto standard = std::make_shared<const Kontovorgaenge>(Kontovorgaenge::standard());
    std::shared_ptr<const Kontovorgaenge> registriert = aufruf.app.zustand<Kontovorgaenge>();
    return registriert ? registriert : standard;
}

Antwort nicht_gebaut(const Aufruf& aufruf) {
    return std::unexpected(befehl_unbekannt(aufruf.befehl));
}

Antwort wert_antwort(Kontovorgaenge::Wert wert) {
    if (!wert) return std::unexpected(std::move(wert.error()));
    return std::move(*wert);
}

Antwort erfolg_antwort(const Kontovorgaenge::Erfolg& erfolg) {
    if (!erfolg) return std::unexpected(erfolg.error());
    return nullptr;
}

// Runs the work on a thread of the runner and waits for its answer. Work that throws, or that the runner drops
// unrun, answers "intern": its promise is broken or holds the exception.
Antwort blockierend(const Anwendung& app, std::move_only_function<Antwort()> arbeit) {
    std::promise<Antwort> versprechen;
    std::future<Antwort> zukunft = versprechen.get_future();
    app.laeufer().starten([versprechen = std::move(versprechen), arbeit = std::move(arbeit)]() mutable {
        try {
            versprechen.set_value(arbeit());
        } catch (...) {
            versprechen.set_exception(std::current_exception());
        }
    });
    try {
        return zukunft.get();
    } catch (...) {
        return std::unexpected(std::string(antwort_intern));
    }
}

}  // namespace

Kontovorgaenge Kontovorgaenge::standard() {
    Kontovorgaenge vorgaenge;
    vorgaenge.sicht = [](Konto& konto) { return kontosicht_serialisieren(konto_sicht(konto)); };
    vorgaenge.bestaetigen = [](Konto& konto, const std::filesystem::path& basis) { konto_bestaetigen(konto, basis); };
    vorgaenge.abgleichen = [](Konto& konto) { konto.konto_abgleichen(); };
    vorgaenge.loeschen_bestaetigen = [](Konto& konto) { konto.konto_loeschen_bestaetigen(); };
    vorgaenge.anmeldung_abbrechen = [](Konto& konto) { app::konto_anmeldung_abbrechen(konto); };
    vorgaenge.anmeldung_beginnen = [](const std::shared_ptr<Konto>& konto, std::string_view name) -> Wert {
        std::expected<AnmeldungSicht, std::string> sicht = anmeldung_starten(konto, name);
        if (!sicht) return std::unexpected(std::move(sicht.error()));
        return anmeldung_als_json(*sicht);
    };
    vorgaenge.abmeldung_ausfuehren = [](Konto& konto) { return app::abmeldung_ausfuehren(konto); };
    vorgaenge.vorschau_holen = [](Konto& konto, const std::filesystem::path& basis) -> Wert {
        std::expected<VorschauZahlen, std::string> zahlen = app::vorschau_holen(konto, basis);
        if (!zahlen) return std::unexpected(std::move(zahlen.error()));
        return vorschau_als_json(*zahlen);
    };
    vorgaenge.konflikt_ansicht_bauen = [](Konto& konto, const std::filesystem::path& basis,
                                          const std::string& pfad) -> Wert {
        std::expected<KonfliktAnsicht, std::string> ansicht = app::konflikt_ansicht_bauen(konto, basis, pfad);
        if (!ansicht) return std::unexpected(std::move(ansicht.error()));
        return konfliktansicht_serialisieren(*ansicht);
    };
    vorgaenge.konflikt_entscheiden = [](Konto& konto, const std::filesystem::path& basis, const std::string& pfad,
                                        Wahl wahl) { return app::konflikt_entscheiden(konto, basis, pfad, wahl); };
    return vorgaenge;
}

namespace befehl {

Antwort konto_sicht(const Aufruf& aufruf) {
    const auto alle = vorgaenge(aufruf);
    if (!alle->sicht) return nicht_gebaut(aufruf);
    return alle->sicht(*aufruf.konto);
}

Antwort konto_abgleichen(const Aufruf& aufruf) {
    const auto alle = vorgaenge(aufruf);
    if (!alle->abgleichen) return nicht_gebaut(aufruf);
    alle->abgleichen(*aufruf.konto);
    return nullptr;
}

Antwort konto_loeschen_bestaetigen(const Aufruf& aufruf) {
    const auto alle = vorgaenge(aufruf);
    if (!alle->loeschen_bestaetigen) return nicht_gebaut(aufruf);
    alle->loeschen_bestaetigen(*aufruf.konto);
    return nullptr;
}

Antwort konto_anmeldung_abbrechen(const Aufruf& aufruf) {
    const auto alle = vorgaenge(aufruf);
    if (!alle->anmeldung_abbrechen) return nicht_gebaut(aufruf);
    alle->anmeldung_abbrechen(*aufruf.konto);
    return nullptr;
}

Antwort konto_schutz_setzen(const Aufruf&, std::string, std::string) {
    return std::unexpected(std::string("nicht_vorgesehen"));
}

Antwort konto_bestaetigen(const Aufruf& aufruf) {
    auto bestaetigen = vorgaenge(aufruf)->bestaetigen;
    if (!bestaetigen) return nicht_gebaut(aufruf);
    // It waits for a running sync run and saves the sync state file: not on the main thread. The base folder
    // is the one the user saw the preview of.
    auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(std::move(basis.error()));
    return blockierend(
        aufruf.app,
        [konto = aufruf.konto, basis = std::move(*basis), bestaetigen = std::move(bestaetigen)]() -> Antwort {
            bestaetigen(*konto, basis);
            return nullptr;
        });
}

Antwort konto_anmelden(const Aufruf& aufruf) {
    auto beginnen = vorgaenge(aufruf)->anmeldung_beginnen;
    if (!beginnen) return nicht_gebaut(aufruf);
    return blockierend(aufruf.app, [konto = aufruf.konto, beginnen = std::move(beginnen)] {
        return wert_antwort(beginnen(konto, geraetename_befehl));
    });
}

Antwort konto_abmelden(const Aufruf& aufruf) {
    auto abmelden = vorgaenge(aufruf)->abmeldung_ausfuehren;
    if (!abmelden) return nicht_gebaut(aufruf);
    return blockierend(aufruf.app, [konto = aufruf.konto, abmelden = std::move(abmelden)] {
        return erfolg_antwort(abmelden(*konto));
    });
}

Antwort konto_vorschau(const Aufruf& aufruf) {
    auto holen = vorgaenge(aufruf)->vorschau_holen;
    if (!holen) return nicht_gebaut(aufruf);
    auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(std::move(basis.error()));
    return blockierend(aufruf.app, [konto = aufruf.konto, basis = std::move(*basis), holen = std::move(holen)] {
        return wert_antwort(holen(*konto, basis));
    });
}

Antwort konto_konflikt_ansicht(const Aufruf& aufruf, std::string pfad) {
    auto bauen = vorgaenge(aufruf)->konflikt_ansicht_bauen;
    if (!bauen) return nicht_gebaut(aufruf);
    auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(std::move(basis.error()));
    return blockierend(aufruf.app, [konto = aufruf.konto, basis = std::move(*basis), pfad = std::move(pfad),
                                    bauen = std::move(bauen)] { return wert_antwort(bauen(*konto, basis, pfad)); });
}

Antwort konto_konflikt_loesen(const Aufruf& aufruf, std::string pfad, Wahl wahl) {
    auto entscheiden = vorgaenge(aufruf)->konflikt_entscheiden;
    if (!entscheiden) return nicht_gebaut(aufruf);
    auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(std::move(basis.error()));
    return blockierend(aufruf.app, [konto = aufruf.konto, basis = std::move(*basis), pfad = std::move(pfad), wahl,
                                    entscheiden = std::move(entscheiden)] {
        return erfolg_antwort(entscheiden(*konto, basis, pfad, wahl));
    });
}

}  // namespace befehl
}  // namespace kerbo::app

// The search popup and the fill-in form: remembering and refocusing the program, the pending request, the engine's
// callbacks and the commands that start the one-shot insertion threads.
#include "app/befehle/suche_eingabe.hpp"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

#include "app/befehle/datensaetze.hpp"
#include "app/huelle/fenster.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/json_voll.hpp"
#include "kern/sprache.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

constexpr std::string_view fenster_suche = "suche";
constexpr std::string_view fenster_eingabe = "eingabe";
constexpr std::string_view fenster_haupt = "haupt";

// Counts a form as open from the request until the main thread has shown it, also when the queued task is
// dropped unrun.
class Anzeige {
  public:
    explicit Anzeige(std::shared_ptr<OffeneEingabe> offen) : offen_(std::move(offen)) {
        offen_->anzeige_ausstehend.fetch_add(1);
    }
    Anzeige(Anzeige&& andere) noexcept : offen_(std::exchange(andere.offen_, nullptr)) {}
    Anzeige(const Anzeige&) = delete;
    Anzeige& operator=(const Anzeige&) = delete;
    Anzeige& operator=(Anzeige&&) = delete;
    ~Anzeige() {
        if (offen_) offen_->anzeige_ausstehend.fetch_sub(1);
    }

  private:
    std::shared_ptr<OffeneEingabe> offen_;
};

}  // namespace

void flusszustaende_registrieren(Anwendung& app) {
    app.registrieren(std::make_shared<VorSuche>());
    app.registrieren(std::make_shared<OffeneEingabe>());
}

void suche_zeigen(const Anwendung& app) {
    const auto umgebung = app.zustand<Motorumgebung>();
    const auto vor = app.zustand<VorSuche>();
    if (umgebung && vor) {
        const std::optional<Vordergrundprogramm> vorn = vordergrund_programm(*umgebung);
        // With one of our own windows in front, the program the user came from stays remembered.
        if (!vorn || vorn->pid != umgebung->platz.fenster->eigene_pid()) {
            const std::lock_guard sperre(vor->sperre);
            vor->gesetzt = vorn.has_value();
            vor->pid = vorn ? vorn->pid : 0;
        }
    }
    app.huelle().jetzt_oder_auf_hauptthread([app] {
        Huelle& huelle = app.huelle();
        // What the user types from the hotkey on is the search text, also while the window is being built.
        huelle.tasten_halten(std::string(fenster_suche));
        if (huelle.fenster_existiert(fenster_suche)) {
            huelle.fenster_zentrieren(std::string(fenster_suche));
            ereignis_senden(app, ereignis_suche_geoeffnet);
        }
        fenster_zeigen(app, std::string(fenster_suche));
    });
}

void eingabe_zeigen(const Anwendung& app, Eingabeanfrage anfrage) {
    const auto offen = app.zustand<OffeneEingabe>();
    if (!offen) return;
    {
        const std::lock_guard sperre(offen->sperre);
        offen->anfrage = std::move(anfrage);
    }
    // Stored before the window hears of it, so a page that reacts to either finds the request.
    app.huelle().auf_hauptthread([app, anzeige = Anzeige(offen)] {
        // What the user types after the abbreviation goes into the form, also while the form is being built.
        app.huelle().tasten_halten(std::string(fenster_eingabe));
        if (app.huelle().fenster_existiert(fenster_eingabe)) ereignis_senden(app, ereignis_eingabe_geoeffnet);
        fenster_zeigen(app, std::string(fenster_eingabe));
    });
}

void hinweis_senden(const Anwendung& app, const AusloesungHinweis& hinweis) {
    ereignis_senden(app, ereignis_ausloesung_hinweis, ausloesung_hinweis_json(hinweis));
    if (hinweis.art == "freigabe-fehlt")
        app.huelle().auf_hauptthread([app] { fenster_zeigen(app, std::string(fenster_haupt)); });
}

Hinweisruf hinweis_rueckruf(const Anwendung& app) {
    return [app](AusloesungHinweis hinweis) { hinweis_senden(app, hinweis); };
}

Eingaberuf eingabe_rueckruf(const Anwendung& app) {
    return [app](Eingabeanfrage anfrage) { eingabe_zeigen(app, std::move(anfrage)); };
}

bool eingabe_offen(const Anwendung& app) {
    if (const auto offen = app.zustand<OffeneEingabe>(); offen && offen->anzeige_ausstehend.load() > 0) return true;
    const std::optional<Fensterlage> lage = app.huelle().fenster_lage(fenster_eingabe);
    return lage && lage->sichtbar;
}

bool einfuegung_laeuft(const Anwendung& app) {
    const auto umgebung = app.zustand<Motorumgebung>();
    if (!umgebung) return false;
    // Every insertion holds this lock while it works the desktop, the one-shot threads from their start.
    const std::unique_lock sperre(umgebung->einsatzsperre, std::try_to_lock);
    return !sperre.owns_lock();
}

Antwort suchen(const Aufruf& aufruf, std::string text) {
    const std::shared_ptr<const Bestand> bestand = aufruf.kern->bestand();
    const std::vector<kern::Baustein>& bausteine = bestand->inhalt.bausteine;
    Json liste = Json::array();
    for (const std::size_t stelle : bestand->suchindex.suchen(text)) {
        const kern::Baustein& baustein = bausteine[stelle];
        if (!baustein.aktiv) continue;
        Geschrieben wert = baustein_json(baustein);
        if (!wert) return std::unexpected(std::move(wert.error()));
        liste.push_back(std::move(*wert));
        if (liste.size() == suchtreffer_hoechstens) break;
    }
    return liste;
}

Antwort aus_suche_einsetzen(const Aufruf& aufruf, std::string id) {
    aufruf.app.huelle().fenster_verbergen(std::string(fenster_suche));
    const auto kern = zustand_nehmen<Kern>(aufruf, "kern");
    if (!kern) return std::unexpected(kern.error());
    const auto umgebung = zustand_nehmen<Motorumgebung>(aufruf, "Motorumgebung");
    if (!umgebung) return std::unexpected(umgebung.error());
    const auto vor = zustand_nehmen<VorSuche>(aufruf, "VorSuche");
    if (!vor) return std::unexpected(vor.error());

    std::optional<kern::Baustein> baustein;
    {
        const std::shared_ptr<const Bestand> bestand = (*kern)->bestand();
        const auto& bausteine = bestand->inhalt.bausteine;
        // Active or not: the user picked it by name.
        const auto treffer =
            std::find_if(bausteine.begin(), bausteine.end(), [&](const kern::Baustein& b) { return b.id == id; });
        if (treffer != bausteine.end()) baustein = *treffer;
    }
    if (!baustein) return std::unexpected(kern::uebersetzen("error.not_found"));

    std::optional<std::uint32_t> pid;
    {
        const std::lock_guard sperre((*vor)->sperre);
        if ((*vor)->gesetzt) pid = (*vor)->pid;
    }
    std::thread(einsetzen_nach_suche, *umgebung, *kern, std::move(*baustein), pid, hinweis_rueckruf(aufruf.app),
                eingabe_rueckruf(aufruf.app))
        .detach();
    return nullptr;
}

Antwort eingabe_felder(const Aufruf& aufruf) {
    const auto offen = zustand_nehmen<OffeneEingabe>(aufruf, "OffeneEingabe");
    if (!offen) return std::unexpected(offen.error());
    EingabeFormular formular;
    {
        const std::lock_guard sperre((*offen)->sperre);
        const std::optional<Eingabeanfrage>& anfrage = (*offen)->anfrage;
        if (!anfrage) return nullptr;
        formular = EingabeFormular{anfrage->baustein.titel, anfrage->felder};
    }
    return eingabeformular_json(formular);
}

Antwort eingabe_abschliessen(const Aufruf& aufruf, kern::Werte werte) {
    aufruf.app.huelle().fenster_verbergen(std::string(fenster_eingabe));
    const auto kern = zustand_nehmen<Kern>(aufruf, "kern");
    if (!kern) return std::unexpected(kern.error());
    const auto offen = zustand_nehmen<OffeneEingabe>(aufruf, "OffeneEingabe");
    if (!offen) return std::unexpected(offen.error());
    const auto umgebung = zustand_nehmen<Motorumgebung>(aufruf, "Motorumgebung");
    if (!umgebung) return std::unexpected(umgebung.error());

    std::optional<Eingabeanfrage> anfrage;
    {
        const std::lock_guard sperre((*offen)->sperre);
        anfrage = std::exchange((*offen)->anfrage, std::nullopt);
    }
    // Taken once: a second click finds nothing and inserts nothing.
    if (!anfrage) return nullptr;
    anfrage->kontext.werte = std::move(werte);
    anfrage->felder.clear();
    std::thread(einsetzen_nach_eingabe, *umgebung, *kern, std::move(*anfrage), hinweis_rueckruf(aufruf.app),
                eingabe_rueckruf(aufruf.app))
        .detach();
    return nullptr;
}

Antwort eingabe_abbrechen(const Aufruf& aufruf) {
    aufruf.app.huelle().fenster_verbergen(std::string(fenster_eingabe));
    const auto offen = zustand_nehmen<OffeneEingabe>(aufruf, "OffeneEingabe");
    if (!offen) return std::unexpected(offen.error());
    const auto umgebung = zustand_nehmen<Motorumgebung>(aufruf, "Motorumgebung");
    if (!umgebung) return std::unexpected(umgebung.error());

    // Held while logging and refocusing: this lock comes before the window cache's.
    const std::lock_guard sperre((*offen)->sperre);
    std::optional<Eingabeanfrage> anfrage = std::exchange((*offen)->anfrage, std::nullopt);
    if (!anfrage) return nullptr;
    protokoll_schreiben("hinweis eingabe_abgebrochen titel=" + protokollfeld(anfrage->baustein.titel));
    // Checked: a window that closed or now belongs to another process is not brought forward.
    if (anfrage->pid) fenster_nach_vorn(**umgebung, *anfrage->pid);
    return nullptr;
}

}  // namespace kerbo::app

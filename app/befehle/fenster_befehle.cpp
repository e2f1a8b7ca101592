// Folder and file pickers, opening a window by its label, and finishing the first-start wizard.
#include "app/befehle/fenster_befehle.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/befehle/gemeinsam.hpp"
#include "app/befehle/suche_eingabe.hpp"
#include "app/huelle/fenster.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/waechter.hpp"
#include "kern/bausteine.hpp"
#include "kern/sprache.hpp"

namespace kerbo::app {
Antwort ordner_waehlen(const Aufruf& aufruf) {
    const auto ordner = aufruf.app.huelle().ordner_waehlen(Ordnerdialog{kern::uebersetzen("dialog.pick_folder")});
    if (!ordner) return nullptr;
    return kern::Json(pfad_als_text(*ordner));
}

Antwort csv_waehlen(const Aufruf& aufruf) {
    const Dateidialog dialog{kern::uebersetzen("dialog.pick_csv"), {Dateifilter{"CSV", {"csv"}}}, true};
    kern::Json liste = kern::Json::array();
    for (const std::filesystem::path& datei : aufruf.app.huelle().dateien_waehlen(dialog))
        liste.push_back(pfad_als_text(datei));
    return liste;
}

Antwort fenster_oeffnen(const Aufruf& aufruf, std::string name) {
    if (name == "suche") {
        suche_zeigen(aufruf.app);
    } else {
        fenster_zeigen(aufruf.app, std::move(name));
    }
    return nullptr;
}

Antwort erster_start_abschliessen(const Aufruf& aufruf) {
    const auto geteilt = zustand_nehmen<Kern>(aufruf, "kern");
    if (!geteilt) return std::unexpected(geteilt.error());
    Kern& kern = **geteilt;
    Einstellungen werte = kern.einstellungen();
    // A folder the store cannot use is not written into the settings: the reload reports it instead.
    if (const auto basis = kern.basisordner_nutzbar(); !werte.basisordner && basis)
        werte.basisordner = kern::pfad_aus_utf8(pfad_als_text(*basis));
    werte.erster_start_erledigt = true;
    // Nothing else happens when the settings cannot be saved: the wizard stays open for another try.
    if (auto gespeichert = kern.einstellungen_anwenden(werte); !gespeichert)
        return std::unexpected(std::move(gespeichert.error()));

    // A folder that cannot be made is reported by the reload as a missing base folder. A NUL would cut the path
    // short and make another folder.
    if (const auto basis = basis_fuer_dateien(kern)) {
        std::error_code fehler;
        std::filesystem::create_directories(*basis, fehler);
    }
    kern.neu_laden();
    if (const auto beobachter = aufruf.app.beobachter()) beobachter->beobachter_starten();
    aufruf.app.huelle().fenster_schliessen("erster-start");
    fenster_zeigen(aufruf.app, "haupt");
    return nullptr;
}

}  // namespace kerbo::app

// The status record, its text, the pause switch and the monitor. Tray and pages are reached through the shell,
// which carries calls from the monitor's thread over to the main thread.
#include "app/befehle/status.hpp"

#include <system_error>
#include <thread>

#include "app/befehle/gemeinsam.hpp"
#include "app/huelle/traymenue.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/programm.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/sprache.hpp"

namespace kerbo::app {
namespace {

std::string_view wort(bool wert) {
    return wert ? "true" : "false";
}

// Status line and pause mark, when the tray menu exists.
void tray_erneuern(const Anwendung& app, const Systemstatus& status, const std::string& text) {
    const auto menue = app.zustand<TrayMenue>();
    if (!menue) return;
    app.huelle().tray_text_setzen(menue->status, text);
    app.huelle().tray_haken_setzen(menue->pause, status.pause);
}

}  // namespace

Systemstatus status_erheben(const Kern& kern) {
    Systemstatus status;
    status.version = std::string(programmversion);
    status.pilot = false;
    status.protokoll = protokoll_an();
    status.protokoll_datei = pfad_als_text(protokoll_ordner() / "kerbo.log");
    status.pause = kern.pausiert();
    status.basis = pfad_als_text(kern.basisordner_wirksam());
    status.basis_aus_umgebung = kern.basis_aus_umgebung();
    status.basis_fehler = kern.bestand()->inhalt.fehler;
    // What other desktops may withhold; here nothing is.
    status.bedienungshilfen = true;
    status.eingabeueberwachung = true;
    status.sichere_eingabe = std::nullopt;
    status.plattform_unterstuetzt = true;
    return status;
}

std::string status_text(const Systemstatus& status) {
    if (!status.plattform_unterstuetzt) return kern::uebersetzen("status.unsupported");
    if (status.basis_fehler) return *status.basis_fehler;
    if (!status.eingabeueberwachung) return kern::uebersetzen("status.no_input_monitoring");
    if (!status.bedienungshilfen) return kern::uebersetzen("status.no_accessibility");
    if (status.sichere_eingabe) {
        const SichereEingabeInfo& info = *status.sichere_eingabe;
        if (info.programm != "unbekannt") {
            return kern::uebersetzen("status.secure_by", {{"app", info.programm}, {"hint", info.hinweis}});
        }
        return kern::uebersetzen("status.secure_unknown", {{"hint", info.hinweis}});
    }
    if (status.pause) return kern::uebersetzen("status.paused");
    return kern::uebersetzen("status.active");
}

void freigaben_protokollieren(const std::optional<Systemstatus>& vorher, const Systemstatus& neu) {
    if ((!vorher || vorher->basis_fehler != neu.basis_fehler) && neu.basis_fehler) {
        protokoll_schreiben("hinweis basisordner=" + protokollfeld(*neu.basis_fehler));
    }
    if (!vorher || vorher->bedienungshilfen != neu.bedienungshilfen ||
        vorher->eingabeueberwachung != neu.eingabeueberwachung) {
        protokoll_schreiben("hinweis freigaben bedienungshilfen=" + std::string(wort(neu.bedienungshilfen)) +
                            " eingabeueberwachung=" + std::string(wort(neu.eingabeueberwachung)));
    }
    if ((!vorher && neu.sichere_eingabe) || (vorher && vorher->sichere_eingabe != neu.sichere_eingabe)) {
        if (neu.sichere_eingabe) {
            protokoll_schreiben("hinweis sichere_eingabe programm=" + protokollfeld(neu.sichere_eingabe->programm));
        } else {
            protokoll_schreiben("hinweis sichere_eingabe frei");
        }
    }
}

void pause_setzen(Kern& kern, const Anwendung& app, bool pause) {
    kern.pause_setzen(pause);
    protokoll_schreiben(pause ? "hinweis pause an" : "hinweis pause aus");
    const Systemstatus status = status_erheben(kern);
    tray_erneuern(app, status, status_text(status));
    ereignis_senden(app, ereignis_status_geaendert, systemstatus_json(status));
}

std::string tray_tooltip(const std::string& status_zeile) {
    return "kerbo " + std::string(programmversion) + ": " + status_zeile;
}

Antwort status(const Aufruf& aufruf) {
    return systemstatus_json(status_erheben(*aufruf.kern));
}

Antwort pause_setzen(const Aufruf& aufruf, bool pause) {
    pause_setzen(*aufruf.kern, aufruf.app, pause);
    return nullptr;
}

void Statuswaechter::durchgang() {
    const auto kern = app_.kern();
    if (!kern) return;
    const auto basis = basis_fuer_dateien(*kern);
    std::error_code fehler;
    const bool ist_ordner = basis && std::filesystem::is_directory(*basis, fehler);
    const bool ohne_fehler = !kern->bestand()->inhalt.fehler;
    // The folder was made while the snippets still report it missing, or it vanished while they report none.
    if (ist_ordner != ohne_fehler) {
        kern->neu_laden();
        ereignis_senden(app_, ereignis_bausteine_geaendert);
    }

    Systemstatus neu = status_erheben(*kern);
    if (vorher_ && *vorher_ == neu) return;
    freigaben_protokollieren(vorher_, neu);
    const std::string text = status_text(neu);
    tray_erneuern(app_, neu, text);
    app_.huelle().tray_tooltip_setzen(tray_tooltip(text));
    ereignis_senden(app_, ereignis_status_geaendert, systemstatus_json(neu));
    vorher_ = std::move(neu);
}

void status_waechter(const Anwendung& app, const Statuswarten& warten) {
    Statuswaechter waechter(app);
    do {
        waechter.durchgang();
    } while (warten());
}

void status_waechter_starten(const Anwendung& app) {
    std::thread([app] {
        status_waechter(app, [] {
            std::this_thread::sleep_for(statusabstand);
            return true;
        });
    }).detach();
}

}  // namespace kerbo::app

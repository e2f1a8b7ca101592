// The setup of the resident program, run once on the main thread when the event loop is ready, and the handlers
// it hands the shell: close requests, second launches, tray clicks, hotkey presses, account changes.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/huelle/anwendung.hpp"
#include "app/huelle/traymenue.hpp"
#include "app/motor/schleife.hpp"
#include "plattform/schluesselbund.hpp"
#include "plattform/umgebung.hpp"

namespace kerbo::app {

class Kern;

// What the setup takes from the composition root: the backends it cannot pick itself.
struct Einrichtung {
    // The per-user application folder; the error fails the start.
    std::function<std::expected<std::filesystem::path, std::string>()> anwendungsordner;
    // The environment the store reads (KERBO_BASIS, home, languages).
    plattform::Umgebungsleser umgebung = plattform::umgebung_lesen;
    // The credential store of the account; none: the account has none (it counts as logged out and cannot log in).
    std::shared_ptr<plattform::Schluesselbund> schluesselbund;
    // Whether the default window icon is there; without it the start stops.
    std::function<bool()> symbol_vorhanden = [] { return true; };
    // The desktop the typing engine works on; none: the engine is not started.
    std::function<std::shared_ptr<Motorumgebung>()> motorumgebung;
    // Starts the status monitor; the program's is the detached thread of the status commands.
    std::function<void(const Anwendung&)> statuswaechter;
    // Starts the update scheduler with the updater's handle the setup registered (`Anwendungsgriff`); none: no
    // background checks (the update commands still answer).
    std::function<void(const Anwendung&)> planer;
};

class Konto;

// Closes the sync worker's request channel when the program ends: no run starts after that, and the worker ends
// once the run it may be in is over.
class Abgleichlauf {
  public:
    explicit Abgleichlauf(std::shared_ptr<Konto> konto) : konto_(std::move(konto)) {}
    ~Abgleichlauf();
    Abgleichlauf(const Abgleichlauf&) = delete;
    Abgleichlauf& operator=(const Abgleichlauf&) = delete;

  private:
    std::shared_ptr<Konto> konto_;
};

// What keeps running after the setup: the engine's threads and the sync worker.
struct Einrichtungslauf {
    std::unique_ptr<Abgleichlauf> abgleich;
    std::unique_ptr<Motorlauf> motor;
};

// The steps in their fixed order; an error fails the start.
std::expected<Einrichtungslauf, std::string> einrichten(Anwendung& app, const Einrichtung& einrichtung);

// The tray plan of the current language, and the tray click handler.
Trayplan trayplan(const TrayMenue& menue);
void tray_menue_ereignis(const Anwendung& app, const std::string& id);

// `haupt` and `suche` only hide on a close request; true: the shell keeps the window.
bool schliessen_abfangen(const Anwendung& app, const std::string& label);
// A second launch shows the main window, or the first-start window while the first start is not done.
void haupt_zeigen(const Anwendung& app, const std::vector<std::string>& argumente, const std::string& ordner);
void tastenkombination_gedrueckt(const Anwendung& app, const std::string& kombination, Tastenzustand zustand);
// Reloads the snippets, then tells the pages: bausteine-geaendert before konto-geaendert.
void konto_geaendert_melden(const Anwendung& app, Kern& kern);

}  // namespace kerbo::app

// A real shell joined to the dispatcher and the close rule as the program joins them, for tests and benchmarks that
// drive pages in this process.
#pragma once

#include <string>
#include <utility>

#include "app/befehle/verteiler.hpp"
#include "app/huelle/anwendung.hpp"
#include "app/oberflaeche/gtk_huelle.hpp"
#include "app/start/einrichten.hpp"
#include "plattform/linux/autostart.hpp"

namespace kerbo::test {

// The shell's settings with the window module of this build, which sits beside the program, not the test, and the
// session's start at log-on, as the program gives them.
inline app::GtkEinstellungen mit_fenstermodul(app::GtkEinstellungen einstellungen = {}) {
    einstellungen.fenstermodul = KERBO_FENSTERMODUL;
    einstellungen.autostart = plattform::sitzungs_autostart(einstellungen.produkt);
    return einstellungen;
}

inline void huelle_verbinden(app::GtkHuelle& huelle, const app::Anwendung& anwendung) {
    huelle.befehlsziel_setzen(
        [a = anwendung](std::string name, std::string args, std::string fenster, app::Antwortkanal kanal) {
            app::befehl_bedienen(a, app::Befehlsanfrage{.name = std::move(name),
                                                        .nutzlast = std::move(args),
                                                        .fenster = std::move(fenster),
                                                        .antwort = std::move(kanal)});
        });
    huelle.schliesshandler_setzen(
        [a = anwendung](const std::string& label) { return app::schliessen_abfangen(a, label); });
}

}  // namespace kerbo::test

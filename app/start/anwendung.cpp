// The composition root of the desktop program: the single-instance guard before the display, the GTK shell with
// the bridge to the dispatcher, the X11 backends of the typing engine, then the setup inside the event loop.
#include "app/start/anwendung.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <variant>

#include "app/aktualisierung/planer.hpp"
#include "app/befehle/aktualisierung_befehle.hpp"
#include "app/befehle/status.hpp"
#include "app/befehle/verteiler.hpp"
#include "app/oberflaeche/gtk_huelle.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/programm.hpp"
#include "app/speicher/protokoll.hpp"
#include "app/start/einrichten.hpp"
#include "plattform/einzelinstanz.hpp"
#include "plattform/linux/autostart.hpp"
#include "plattform/linux/schluesselbund.hpp"
#include "plattform/ordner.hpp"
#include "plattform/x11/arbeitsplatz.hpp"

namespace kerbo::app {
namespace {

constexpr std::string_view startfehler = "kerbo konnte nicht starten";

int fehlschlag(const std::string& beschreibung) {
    std::cerr << startfehler << ": " << beschreibung << '\n';
    return 1;
}

std::filesystem::path socketpfad() {
    const char* laufzeit = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path ordner =
        laufzeit != nullptr && *laufzeit != '\0'
            ? std::filesystem::path(laufzeit)
            : std::filesystem::temp_directory_path() / ("kerbo-" + std::to_string(::getuid()));
    std::error_code fehler;
    std::filesystem::create_directories(ordner, fehler);
    return ordner / (std::string(anwendungskennung) + ".sock");
}

std::string eigener_pfad(std::span<const std::string> argumente) {
    std::error_code fehler;
    auto pfad = std::filesystem::read_symlink("/proc/self/exe", fehler);
    if (!fehler) return pfad.string();
    return argumente.empty() ? std::string("kerbo") : argumente.front();
}

// The application context (the pages' icon set and resources) is built once, on a thread of its own with a fixed
// 8 MiB stack, so that it never depends on the stack the process was started with: a user's stack limit can make
// the main thread's much smaller. The caller waits for it.
bool kontext_pruefen() {
    pthread_attr_t attribute;
    pthread_attr_init(&attribute);
    pthread_attr_setstacksize(&attribute, 8388608);
    pthread_t faden;
    static bool vorhanden = false;
    const int fehler = pthread_create(
        &faden, &attribute,
        [](void*) -> void* {
            vorhanden = symbole_vorhanden();
            return nullptr;
        },
        nullptr);
    pthread_attr_destroy(&attribute);
    if (fehler != 0) return symbole_vorhanden();
    pthread_join(faden, nullptr);
    return vorhanden;
}

}  // namespace

int anwendung_starten(std::span<const std::string> argumente) {
    // The guard comes before the display: a second launch hands over without one.
    std::error_code ordnerfehler;
    const auto hier = std::filesystem::current_path(ordnerfehler);
    plattform::Uebergabe uebergabe{.argumente = {argumente.begin(), argumente.end()}, .ordner = hier.string()};
    if (!uebergabe.argumente.empty()) uebergabe.argumente.erase(uebergabe.argumente.begin());
    auto instanz = plattform::instanz_pruefen(socketpfad(), uebergabe);
    if (!instanz) return fehlschlag(instanz.error());
    if (std::holds_alternative<plattform::Uebergeben>(*instanz)) return 0;
    auto& wache = std::get<plattform::Instanzwache>(*instanz);

    // Hotkey and typing speak X11; under Wayland the program runs through its X11 compatibility layer.
    gdk_set_allowed_backends("x11");
    // The display's opening would probe GL to pick its visuals, mapping a GL driver into the resting program; the
    // program draws nothing with GL (its pages are drawn without it). Programs it starts get the environment back.
    const bool gl_vorgegeben = std::getenv("GDK_GL") != nullptr;
    if (!gl_vorgegeben) ::setenv("GDK_GL", "disable", 1);
    const bool anzeige = gtk_init_check(nullptr, nullptr);
    if (!gl_vorgegeben) ::unsetenv("GDK_GL");
    if (!anzeige) return fehlschlag("no X11 display can be opened (DISPLAY is not usable)");
    const bool symbole = kontext_pruefen();

    // Keys held for a window being opened are typed into the program, not into the program still in front.
    const auto tasten_eigen = std::make_shared<std::atomic<bool>>(false);
    const auto huelle = std::make_shared<GtkHuelle>(GtkEinstellungen{
        .programm = eigener_pfad(argumente),
        .argumente = uebergabe.argumente,
        .wache = wache.fd(),
        .fenstermodul = {},
        .melden =
            [](const std::string& grund) {
                std::cerr << "kerbo: " << grund << '\n';
                protokoll_schreiben("fehler fenstermodul grund=" + protokollfeld(grund));
            },
        .tasten_gehalten = [tasten_eigen](bool gehalten) { tasten_eigen->store(gehalten); },
        .autostart = plattform::sitzungs_autostart(GtkEinstellungen{}.produkt),
    });
    Anwendung app(huelle);
    huelle->tastenhandler_setzen([app](const std::string& kombination, Tastenzustand zustand) {
        tastenkombination_gedrueckt(app, kombination, zustand);
    });
    huelle->schliesshandler_setzen([app](const std::string& label) { return schliessen_abfangen(app, label); });
    huelle->befehlsziel_setzen([app](std::string name, std::string args, std::string fenster, Antwortkanal kanal) {
        befehl_bedienen(app, Befehlsanfrage{.name = std::move(name),
                                            .nutzlast = std::move(args),
                                            .fenster = std::move(fenster),
                                            .antwort = std::move(kanal)});
    });

    Einrichtung einrichtung{
        .anwendungsordner = []() -> std::expected<std::filesystem::path, std::string> {
            const auto ordner = plattform::anwendungsdaten_ordner();
            if (ordner.empty()) return std::unexpected("no per-user application folder (HOME is not set)");
            return ordner / anwendungskennung;
        },
        .schluesselbund = plattform::geheimdienst_schluesselbund(),
        .symbol_vorhanden = [symbole] { return symbole; },
        .motorumgebung =
            [tasten_eigen] {
                auto umgebung = std::make_shared<Motorumgebung>(plattform::x11::x11_arbeitsplatz());
                umgebung->tasten_eigen = [tasten_eigen] { return tasten_eigen->load(); };
                return umgebung;
            },
        .statuswaechter = [](const Anwendung& app) { status_waechter_starten(app); },
        .planer =
            [](const Anwendung& app) {
                auto griff = std::make_shared<const Anwendungsgriff>(
                    an_anwendung_gebunden(*app.zustand<Anwendungsgriff>(), app));
                if (auto gestartet = planer_starten(griff); !gestartet) {
                    std::cerr << startfehler << ": " << gestartet.error() << '\n';
                    std::exit(1);
                }
            },
    };

    int code = 0;
    std::optional<Einrichtungslauf> lauf;
    huelle->auf_hauptthread([&] {
        auto eingerichtet = einrichten(app, einrichtung);
        if (!eingerichtet) {
            code = fehlschlag(eingerichtet.error());
            huelle->beenden(1);
            return;
        }
        lauf = std::move(*eingerichtet);
        // A launch that came during the setup is served now, with the store there to ask.
        huelle->zweitstarthandler_setzen([app](const std::vector<std::string>& args, const std::string& ordner) {
            haupt_zeigen(app, args, ordner);
        });
    });
    const int ende = huelle->laufen();
    return code != 0 ? code : ende;
}

}  // namespace kerbo::app

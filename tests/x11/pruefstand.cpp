// The engine host of the tests and benchmarks on the X11 desktop: the store made from the environment as the program
// makes it (KERBO_BASIS, XDG_CONFIG_HOME, LOCALAPPDATA), and the hook and engine threads on the X11 backends. It
// prints {"bereit":true,"pid":N} once the hooks are in place, one JSON line per hint or fill-in request, and ends when
// its standard input says "quit" or ends. On "vorn" it tells the program in front ({"vorn":{"pid":N,"name":S}}, null
// for none); on "nach_vorn PID" it brings that process's last window seen in front back ({"nach_vorn":true}).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/motor/motor.hpp"
#include "app/motor/schleife.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/programm.hpp"
#include "plattform/ordner.hpp"
#include "plattform/x11/arbeitsplatz.hpp"

namespace {

void zeile(const nlohmann::json& wert) {
    const std::string text = wert.dump();
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace

int main() {
    using namespace kerbo;
    const auto kern = app::Kern::kern_anlegen(plattform::anwendungsdaten_ordner() / app::anwendungskennung);
    const auto umgebung = std::make_shared<app::Motorumgebung>(plattform::x11::x11_arbeitsplatz());
    auto lauf = app::motor_starten(
        kern,
        [](app::AusloesungHinweis h) {
            zeile({{"hinweis", {{"art", h.art}, {"titel", h.titel}, {"makro", h.makro}, {"grund", h.grund}}}});
        },
        [](app::Eingabeanfrage anfrage) {
            zeile({{"eingabe", anfrage.baustein.titel}});
        },
        umgebung);
    lauf->beobachtung_abwarten(std::chrono::seconds(20));
    zeile({{"bereit", true}, {"pid", ::getpid()}});
    for (std::string befehl; std::getline(std::cin, befehl) && befehl != "quit";) {
        if (befehl == "vorn") {
            const auto vorn = app::vordergrund_programm(*umgebung);
            zeile({{"vorn", vorn ? nlohmann::json{{"pid", vorn->pid}, {"name", vorn->name}} : nlohmann::json()}});
        } else if (befehl.starts_with("nach_vorn ")) {
            const auto pid = static_cast<std::uint32_t>(std::stoul(befehl.substr(10)));
            zeile({{"nach_vorn", app::fenster_nach_vorn(*umgebung, pid)}});
        }
    }
    lauf->beenden();
    return 0;
}

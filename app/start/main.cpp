// The kerbo executable: the command-line modes, else the desktop program.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/start/anwendung.hpp"
#include "app/start/start.hpp"
#include "kern/json_voll.hpp"
#include "kern/umschreiben.hpp"

namespace {

template <class... F>
struct Faelle : F... {
    using F::operator()...;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace kerbo;
    const std::vector<std::string> argumente(argv, argv + argc);
    return std::visit(Faelle{
                          [](app::Diagnose) { return 0; },
                          [](app::Aufruffehler) {
                              std::cerr << app::aufrufzeile << '\n';
                              return 0;
                          },
                          [](const app::Umschreiben& auftrag) {
                              const kern::Umschreibbericht bericht = kern::umschreiben_mit_sicherung(
                                  auftrag.basisordner, auftrag.sicherungsordner,
                                  kern::sicherungsstempel(kern::lokale_zeit(std::chrono::system_clock::now())));
                              std::cout << kern::json_eingerueckt(kern::umschreibbericht_json(bericht)) << '\n';
                              return 0;
                          },
                          [&](app::Dauerbetrieb) { return app::anwendung_starten(argumente); },
                      },
                      app::befehlszeile_auswerten(argumente));
}

// The command line: "--diagnose" wins over everything, "--diagnose-vordergrund" over the rewrite.
#include "app/start/start.hpp"

#include <algorithm>

namespace kerbo::app {

Startart befehlszeile_auswerten(std::span<const std::string> argumente) {
    const auto enthaelt = [&](std::string_view option) {
        return std::find(argumente.begin(), argumente.end(), option) != argumente.end();
    };
    if (enthaelt("--diagnose") || enthaelt("--diagnose-vordergrund")) return Diagnose{};
    const auto umschreiben = std::find(argumente.begin(), argumente.end(), "--umschreiben");
    if (umschreiben == argumente.end()) return Dauerbetrieb{};
    if (argumente.end() - umschreiben < 3) return Aufruffehler{};
    return Umschreiben{.basisordner = *(umschreiben + 1), .sicherungsordner = *(umschreiben + 2)};
}

}  // namespace kerbo::app

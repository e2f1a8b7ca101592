// The command line: "--diagnose" wins over everything, "--diagnose-vordergrund" over the rewrite.
#include "app/start.hpp"

#include <algorithm>
#include <ctime>

namespace kerbo::app {

Startart befehlszeile_auswerten(std::span<const std::string> argumente) {
    const auto enthaelt = [&](std::string_view option) {
        return std::find(argumente.begin(), argumente.end(), option) != argumente.end();
    };
    if (enthaelt("--diagnose") || enthaelt("--diagnose-vordergrund")) return Diagnose{};
    const auto umschreiben = std::find(argumente.begin(), argumente.end(), "--umschreiben");
    if (umschreiben == argumente.end()) return Anwendung{};
    if (argumente.end() - umschreiben < 3) return Aufruffehler{};
    return Umschreiben{.basisordner = *(umschreiben + 1), .sicherungsordner = *(umschreiben + 2)};
}

std::string sicherungsstempel() {
    const std::time_t jetzt = std::time(nullptr);
    std::tm ortszeit{};
    ::localtime_r(&jetzt, &ortszeit);
    char text[32];
    const std::size_t laenge = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &ortszeit);
    return std::string(text, laenge);
}

}  // namespace kerbo::app

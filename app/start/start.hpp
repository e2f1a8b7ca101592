// What the process does, decided from its command line alone.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kerbo::app {

inline constexpr std::string_view aufrufzeile = "Aufruf: kerbo --umschreiben <Basisordner> <Ordner für Sicherungen>";

struct Diagnose {};      // end at once: nothing read, written or started
struct Aufruffehler {};  // an operand of "--umschreiben" is missing
struct Umschreiben {
    std::filesystem::path basisordner;
    std::filesystem::path sicherungsordner;
};
struct Dauerbetrieb {};  // the resident desktop program

using Startart = std::variant<Diagnose, Aufruffehler, Umschreiben, Dauerbetrieb>;

// The arguments as the process got them, the program path first.
Startart befehlszeile_auswerten(std::span<const std::string> argumente);

}  // namespace kerbo::app

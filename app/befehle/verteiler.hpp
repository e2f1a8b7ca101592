// The one entry of every page command: the command is found by its exact name, its arguments are read from the
// shared states and the page's argument object, its body runs, and the request is answered exactly once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/huelle/anwendung.hpp"
#include "app/huelle/laeufer.hpp"

namespace kerbo::app {

// A payload of raw bytes, which the bridge can carry but no command accepts.
struct Rohdaten {
    std::vector<std::uint8_t> bytes;
};

// The JSON text of the page's argument object, or raw bytes. A JSON value that is not an object counts as an object
// without keys.
using Nutzlast = std::variant<std::string, Rohdaten>;

struct Befehlsanfrage {
    std::string name;
    Nutzlast nutzlast;
    std::string fenster;  // the label of the window that sent it
    Antwortkanal antwort;
};

enum class Lauf { sofort, aufgabe };

// Whether the name is a command. For a command the request is taken (moved from) and answered exactly once: before
// the call returns when the command runs at once, later from a task of the application's runner otherwise; an
// argument error of a task command is answered from the task too. For any other name the request is left untouched
// and nothing is answered.
bool befehl_verteilen(const Anwendung& app, Befehlsanfrage& anfrage);

// What the shell does with every request: befehl_verteilen, and for a name that is no command the answer
// "Command {name} not found".
void befehl_bedienen(const Anwendung& app, Befehlsanfrage anfrage);

std::string befehl_unbekannt(std::string_view name);

// The command names in table order, and how each runs.
std::span<const std::string_view> befehlsnamen();
std::optional<Lauf> befehl_lauf(std::string_view name);

}  // namespace kerbo::app

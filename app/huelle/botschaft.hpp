// A page's message to its host, read in one place for both hosts of the bridge: a command for the core, or an
// operation on the window whose page sent it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "kern/json.hpp"

namespace kerbo::app {

struct Seitenaufruf {
    std::string name;
    std::string args;  // the JSON text of the argument object, as the page gave it; "{}" when it gave none
};

enum class Seitenvorgang : std::uint8_t { verbergen, schliessen, fokussieren, ziehen, bereit };

using Seitenbotschaft = std::variant<Seitenaufruf, Seitenvorgang>;

// The message as the bridge's contract defines it; the error is the text the page's call fails with. Members the
// contract does not name (a host's own bookkeeping) are left to the host.
std::expected<Seitenbotschaft, std::string> seitenbotschaft_lesen(const kern::Json& nachricht);

}  // namespace kerbo::app

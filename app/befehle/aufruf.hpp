// What a command body receives besides its page arguments, and what it gives back.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "app/huelle/anwendung.hpp"
#include "kern/json.hpp"

namespace kerbo::app {

class Konto;

// An answer already written as compact JSON text: a large record is written directly rather than built as values.
struct Antworttext {
    std::string json;
};

// The value the page's call succeeds with, or the text it fails with (a translated message of the core's text
// tables, an operating-system error text or a short code), unchanged.
using Antwort = std::expected<std::variant<kern::Json, Antworttext>, std::string>;

// The states a command takes are set before its page arguments are read; the others are null.
struct Aufruf {
    std::string_view befehl;
    std::string_view fenster;  // the label of the window that sent the request
    const Anwendung& app;
    std::shared_ptr<Kern> kern;
    std::shared_ptr<Konto> konto;
};

// The answer of a command whose shared state the setup has not registered.
std::string zustand_fehlt(std::string_view befehl, std::string_view zustand);

// A shared state that a body looks up itself, or the error above under the state's name.
template <typename T>
std::expected<std::shared_ptr<T>, std::string> zustand_nehmen(const Aufruf& aufruf, std::string_view name) {
    std::shared_ptr<T> zustand = aufruf.app.zustand<T>();
    if (!zustand) return std::unexpected(zustand_fehlt(aufruf.befehl, name));
    return zustand;
}

}  // namespace kerbo::app

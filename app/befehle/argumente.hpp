// Reading the page arguments of a command: one reader per argument kind, each giving the value or the reason why
// the JSON value cannot be read. A reason becomes part of the command's argument error.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/befehle/datensaetze.hpp"
#include "app/konto/abgleich/konflikt.hpp"
#include "app/speicher/einstellungen.hpp"
#include "kern/expansion.hpp"
#include "kern/json.hpp"

namespace kerbo::app {

template <typename T>
using Gelesen = std::expected<T, std::string>;

// The conflict choice of the account's sync, as the page writes it.
std::string_view wahl_text(Wahl wahl);
Gelesen<Wahl> wahl_lesen(const kern::Json& wert);

Gelesen<BausteinEingabe> baustein_eingabe_lesen(const kern::Json& wert);

// The argument kinds of the command table. `optional` kinds read a missing key like null; names, ids and paths
// refuse a NUL character, which a path would be cut at.
namespace argument {

template <typename T, bool Optional = false>
struct Art {
    using Typ = T;
    static constexpr bool optional = Optional;
};

struct Text : Art<std::string> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct Name : Art<std::string> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct OptionalText : Art<std::optional<std::string>, true> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct OptionalName : Art<std::optional<std::string>, true> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct Wahrheit : Art<bool> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct Zahl32 : Art<std::uint32_t> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct Textliste : Art<std::vector<std::string>> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct Pfadliste : Art<std::vector<std::string>> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct Textobjekt : Art<kern::Werte> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct Eingabe : Art<BausteinEingabe> {
    static Gelesen<Typ> lesen(const kern::Json& wert) { return baustein_eingabe_lesen(wert); }
};
struct Einstellungswerte : Art<Einstellungen> {
    static Gelesen<Typ> lesen(const kern::Json& wert);
};
struct Konfliktwahl : Art<Wahl> {
    static Gelesen<Typ> lesen(const kern::Json& wert) { return wahl_lesen(wert); }
};

}  // namespace argument
}  // namespace kerbo::app

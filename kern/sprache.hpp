// The core's texts in four languages: the language choice, the process-wide current language and the
// lookup that fills "{name}" placeholders.
#pragma once

#include <expected>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kern/sprachtabellen.hpp"

namespace kerbo::kern {

// (placeholder name, value), filled in the given order.
using Paar = std::pair<std::string_view, std::string_view>;
using Paare = std::initializer_list<Paar>;

// One of "de", "fr", "it", "en" for a tag such as " fr_CH " or "de-CH"; none for anything else.
std::optional<std::string_view> sprache_normalisieren(std::string_view text);

// The configured value when it names a language, else the first system language that does, else "en".
std::string_view sprache_waehlen(std::string_view konfiguriert, std::span<const std::string> systemsprachen);

// Sets the process-wide language; a text that is not one of the four codes is ignored.
void sprache_setzen(std::string_view code);
std::string_view aktuelle_sprache();

std::string platzhalter_einsetzen(std::string_view text, Paare paare);

// A parsed set of tables. The program uses the built-in one; tests build their own.
class Tabellensatz {
  public:
    static std::expected<Tabellensatz, std::string> laden(std::span<const Tabellenquelle> quellen);

    // The text in that language, else in English, else the key itself; placeholders filled in every case.
    std::string uebersetzen_in(std::string_view code, std::string_view schluessel, Paare paare) const;

  private:
    using Tabelle = std::unordered_map<std::string, std::string>;
    std::map<std::string, Tabelle, std::less<>> tabellen_;
};

std::expected<std::unordered_map<std::string, std::string>, std::string> tabelle_lesen(std::string_view json);

// Lookups in the built-in tables, which are parsed once, on first use, by whichever thread comes first.
std::string uebersetzen_in(std::string_view code, std::string_view schluessel, Paare paare = {});
std::string uebersetzen(std::string_view schluessel, Paare paare = {});

}  // namespace kerbo::kern

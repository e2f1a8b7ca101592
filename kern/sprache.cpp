// Language choice, the current language and the placeholder filling of the core's texts.
#include "kern/sprache.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "kern/json_voll.hpp"
#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

constexpr std::array<std::string_view, 4> codes{"de", "fr", "it", "en"};

std::optional<std::string_view> bekannter_code(std::string_view text) {
    for (const std::string_view code : codes) {
        if (code == text) return code;
    }
    return std::nullopt;
}

struct AktuelleSprache {
    std::shared_mutex sperre;
    std::string_view code = "en";
};

AktuelleSprache& aktuelle() {
    static AktuelleSprache sprache;
    return sprache;
}

void alle_ersetzen(std::string& text, std::string_view alt, std::string_view neu) {
    if (alt.empty()) return;
    std::string ergebnis;
    ergebnis.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t treffer; (treffer = text.find(alt, pos)) != std::string::npos; pos = treffer + alt.size()) {
        ergebnis.append(text, pos, treffer - pos);
        ergebnis.append(neu);
    }
    ergebnis.append(text, pos);
    text = std::move(ergebnis);
}

const Tabellensatz& eingebauter_satz() {
    static const Tabellensatz satz = [] {
        auto geladen = Tabellensatz::laden(eingebaute_tabellen());
        if (!geladen) {
            std::fputs("Sprachdatei ungültig\n", stderr);
            std::abort();
        }
        return std::move(*geladen);
    }();
    return satz;
}

}  // namespace

std::optional<std::string_view> sprache_normalisieren(std::string_view text) {
    const std::string klein = unicode::klein(unicode::trimmen(text));
    const std::string_view ohne_region = std::string_view(klein).substr(0, klein.find_first_of("-_"));
    return bekannter_code(ohne_region);
}

std::string_view sprache_waehlen(std::string_view konfiguriert, std::span<const std::string> systemsprachen) {
    if (const auto code = sprache_normalisieren(konfiguriert)) return *code;
    for (const std::string& sprache : systemsprachen) {
        if (const auto code = sprache_normalisieren(sprache)) return *code;
    }
    return "en";
}

void sprache_setzen(std::string_view code) {
    const auto bekannt = bekannter_code(code);
    if (!bekannt) return;
    AktuelleSprache& sprache = aktuelle();
    std::unique_lock sperre(sprache.sperre);
    sprache.code = *bekannt;
}

std::string_view aktuelle_sprache() {
    AktuelleSprache& sprache = aktuelle();
    std::shared_lock sperre(sprache.sperre);
    return sprache.code;
}

std::string platzhalter_einsetzen(std::string_view text, Paare paare) {
    std::string ergebnis(text);
    for (const auto& [name, wert] : paare) {
        // Braces that come with a value are parked as 0x01/0x02 so they are never read as placeholders.
        std::string geschuetzt(wert);
        for (char& c : geschuetzt) {
            if (c == '{')
                c = '\x01';
            else if (c == '}')
                c = '\x02';
        }
        alle_ersetzen(ergebnis, "{" + std::string(name) + "}", geschuetzt);
    }
    alle_ersetzen(ergebnis, "{{", "{");
    alle_ersetzen(ergebnis, "}}", "}");
    for (char& c : ergebnis) {
        if (c == '\x01')
            c = '{';
        else if (c == '\x02')
            c = '}';
    }
    return ergebnis;
}

std::expected<std::unordered_map<std::string, std::string>, std::string> tabelle_lesen(std::string_view json) {
    auto wert = json_lesen(json);
    if (!wert) return std::unexpected(wert.error());
    if (!wert->is_object()) return std::unexpected(std::string("not an object"));
    std::unordered_map<std::string, std::string> tabelle;
    for (const auto& [schluessel, text] : wert->items()) {
        if (!text.is_string()) return std::unexpected("not a text: " + schluessel);
        tabelle.emplace(schluessel, text.get<std::string>());
    }
    return tabelle;
}

std::expected<Tabellensatz, std::string> Tabellensatz::laden(std::span<const Tabellenquelle> quellen) {
    Tabellensatz satz;
    for (const Tabellenquelle& quelle : quellen) {
        auto tabelle = tabelle_lesen(quelle.json);
        if (!tabelle) return std::unexpected(std::string(quelle.code) + ": " + tabelle.error());
        satz.tabellen_.insert_or_assign(std::string(quelle.code), std::move(*tabelle));
    }
    return satz;
}

std::string Tabellensatz::uebersetzen_in(std::string_view code, std::string_view schluessel, Paare paare) const {
    const auto suchen = [&](std::string_view sprache) -> const std::string* {
        const auto tabelle = tabellen_.find(sprache);
        if (tabelle == tabellen_.end()) return nullptr;
        const auto text = tabelle->second.find(std::string(schluessel));
        return text == tabelle->second.end() ? nullptr : &text->second;
    };
    const std::string* text = suchen(code);
    if (text == nullptr) text = suchen("en");
    return platzhalter_einsetzen(text != nullptr ? std::string_view(*text) : schluessel, paare);
}

std::string uebersetzen_in(std::string_view code, std::string_view schluessel, Paare paare) {
    return eingebauter_satz().uebersetzen_in(code, schluessel, paare);
}

std::string uebersetzen(std::string_view schluessel, Paare paare) {
    return uebersetzen_in(aktuelle_sprache(), schluessel, paare);
}

}  // namespace kerbo::kern

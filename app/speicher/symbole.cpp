// Symbol snippets are written directly and exclusively; switching a group rewrites each file through "md.neu".
#include "app/speicher/symbole.hpp"

#include <set>

#include "kern/bausteindateien.hpp"
#include "kern/bausteine.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/sprache.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

// The file's text, or none when it cannot be read or is not UTF-8: such files are skipped silently.
std::optional<std::string> text_lesen(const std::filesystem::path& pfad) {
    auto inhalt = kern::datei_lesen(pfad);
    if (!inhalt || !kern::unicode::ist_gueltig(*inhalt)) return std::nullopt;
    return std::move(*inhalt);
}

}  // namespace

const std::vector<Symbol>& symboltabelle() {
    static const std::vector<Symbol> tabelle{
        {"chf", "CHF", ";chf"},
        {"eur", "\u20AC", ";eur"},
        {"gbp", "\u00A3", ";gbp"},
        {"usd", "$", ";usd"},
        {"copyright", "\u00A9", ";copy"},
        {"registered", "\u00AE", ";reg"},
        {"trademark", "\u2122", ";tm"},
        {"section", "\u00A7", ";para"},
        {"degree", "\u00B0", ";grad"},
        {"plusminus", "\u00B1", ";pm"},
        {"notequal", "\u2260", ";ungleich"},
        {"lessequal", "\u2264", ";kg"},
        {"greaterequal", "\u2265", ";gg"},
        {"approx", "\u2248", ";ca"},
        {"times", "\u00D7", ";mal"},
        {"divide", "\u00F7", ";geteilt"},
        {"infinity", "\u221E", ";unendlich"},
        {"permille", "\u2030", ";promille"},
        {"squared", "\u00B2", ";hoch2"},
        {"cubed", "\u00B3", ";hoch3"},
        {"half", "\u00BD", ";halb"},
        {"arrowright", "\u2192", ";rechts"},
        {"arrowleft", "\u2190", ";links"},
        {"arrowup", "\u2191", ";rauf"},
        {"arrowdown", "\u2193", ";runter"},
        {"implies", "\u21D2", ";folgt"},
        {"check", "\u2713", ";ok"},
        {"cross", "\u2717", ";nein"},
        {"bullet", "\u2022", ";punkt"},
        {"ellipsis", "\u2026", ";dots"},
        {"endash", "\u2013", ";bis"},
        {"guillemets", "\u00AB\u00BB", ";zitat"},
        {"star", "\u2605", ";stern"},
        {"heart", "\u2665", ";herz"},
        {"command", "\u2318", ";cmd"},
        {"option", "\u2325", ";opt"},
        {"shift", "\u21E7", ";shift"},
        {"control", "\u2303", ";ctrl"},
        {"backspace", "\u232B", ";back"},
        {"enter", "\u21B5", ";enter"},
    };
    return tabelle;
}

std::expected<void, std::string> symbolgruppe_anlegen(const std::filesystem::path& basis) {
    const std::filesystem::path gruppe = basis / kern::pfad_aus_utf8(kern::uebersetzen("symbols.group"));
    std::error_code fehler;
    std::filesystem::create_directories(gruppe, fehler);
    if (fehler) return std::unexpected(kern::betriebsfehler_text(fehler));

    std::set<std::string, std::less<>> vorhanden;
    for (const auto& datei : kern::gruppendateien_finden(gruppe)) {
        const auto text = text_lesen(datei.pfad);
        if (!text) continue;
        if (auto kuerzel = kern::baustein_aus_text(*text).kopf.kuerzel) vorhanden.insert(std::move(*kuerzel));
    }

    for (const Symbol& symbol : symboltabelle()) {
        if (vorhanden.contains(symbol.kuerzel)) continue;
        kern::Kopf kopf;
        kopf.titel = kern::uebersetzen("symbols." + std::string(symbol.schluessel));
        kopf.kuerzel = std::string(symbol.kuerzel);
        kopf.aktiv = false;
        kopf.schreibung = kern::Schreibung::sensitive;
        kopf.ausloesung = kern::Ausloesung::delimiter_keep;
        const auto geschrieben = kern::neue_bausteindatei(gruppe, kern::dateiname_aus_titel(*kopf.titel),
                                                          kern::baustein_als_text(kopf, symbol.zeichen));
        if (!geschrieben) return std::unexpected(kern::betriebsfehler_text(geschrieben.error()));
    }
    return {};
}

std::expected<void, std::string> gruppe_aktiv_setzen(const std::filesystem::path& basis, std::string_view gruppe,
                                                     bool aktiv) {
    // Exactly the files the loader loads, so the switch changes only snippets the user can see.
    for (const auto& datei : kern::gruppendateien_finden(basis / kern::pfad_aus_utf8(gruppe))) {
        const std::filesystem::path pfad(datei.pfad);
        const auto text = text_lesen(pfad);
        if (!text) continue;
        kern::Bausteintext baustein = kern::baustein_aus_text(*text);
        if (baustein.kopf.aktiv == aktiv) continue;
        baustein.kopf.aktiv = aktiv;
        std::filesystem::path neu = pfad;
        neu.replace_extension(".md.neu");
        // A file the user changed since it was read is not overwritten; the switch stops there.
        const auto ersetzt = kern::datei_ersetzen(pfad, neu, kern::baustein_als_text(baustein.kopf, baustein.inhalt),
                                                  kern::Schreibweise::gepuffert, *text);
        if (!ersetzt) return std::unexpected(ersetzt.error());
    }
    return {};
}

}  // namespace kerbo::app

// Reading and writing snippet files, file names for new snippets and the placing of snippet ids.
#include "kern/bausteine.hpp"

#include <iterator>

#include "kern/dateien.hpp"
#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view trennzeile = "---";
constexpr std::string_view endung = ".md";

// "---" followed by nothing but white space.
bool ist_trennzeile(std::string_view zeile) {
    return zeile.starts_with(trennzeile) && unicode::trimmen(zeile.substr(trennzeile.size())).empty();
}

std::string entquoten(std::string_view wert) {
    const bool gequotet = wert.size() >= 2 && ((wert.front() == '"' && wert.back() == '"') ||
                                               (wert.front() == '\'' && wert.back() == '\''));
    if (!gequotet) return std::string(wert);
    const std::string_view innen = wert.substr(1, wert.size() - 2);
    std::string ergebnis;
    ergebnis.reserve(innen.size());
    for (std::size_t i = 0; i < innen.size(); ++i) {
        if (innen[i] == '\\' && i + 1 < innen.size() && innen[i + 1] == '"') {
            ergebnis.push_back('"');
            ++i;
        } else {
            ergebnis.push_back(innen[i]);
        }
    }
    return ergebnis;
}

std::optional<std::string> nicht_leer(std::string wert) {
    if (wert.empty()) return std::nullopt;
    return wert;
}

// Whether the value lower-cased is `klein`, a word in ASCII lower case: a value in ASCII is compared in place,
// any other through the full lower-case mapping.
bool klein_gleich(std::string_view wert, std::string_view klein) {
    for (const char c : wert) {
        if (static_cast<unsigned char>(c) >= 0x80) return unicode::klein(wert) == klein;
    }
    if (wert.size() != klein.size()) return false;
    for (std::size_t i = 0; i < wert.size(); ++i) {
        char c = wert[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != klein[i]) return false;
    }
    return true;
}

// `roh` is the trimmed value as the line holds it, quotes included.
void anwenden(Kopf& kopf, std::string_view schluessel, std::string_view roh) {
    if (schluessel == "title") {
        kopf.titel = nicht_leer(entquoten(roh));
    } else if (schluessel == "shortcut") {
        kopf.kuerzel = nicht_leer(entquoten(roh));
    } else if (schluessel == "active") {
        kopf.aktiv = !klein_gleich(entquoten(roh), "false");
    } else if (schluessel == "case") {
        const std::string wert = entquoten(roh);
        const std::string_view getrimmt = unicode::trimmen(wert);
        kopf.schreibung = klein_gleich(getrimmt, "insensitive") ? Schreibung::insensitive
                          : klein_gleich(getrimmt, "adaptive")  ? Schreibung::adaptive
                                                                : Schreibung::sensitive;
    } else if (schluessel == "type") {
        std::string klein = unicode::klein(entquoten(roh));
        kopf.typ = klein.empty() ? std::string("plain") : std::move(klein);
    } else if (schluessel == "expand") {
        const std::string wert = entquoten(roh);
        const std::string_view getrimmt = unicode::trimmen(wert);
        kopf.ausloesung = klein_gleich(getrimmt, "delimiter-keep")   ? Ausloesung::delimiter_keep
                          : klein_gleich(getrimmt, "delimiter-drop") ? Ausloesung::delimiter_drop
                                                                     : Ausloesung::immediate;
    }
}

// Each of `umbrueche` written raw would end the line and let the rest read as a key of its own. A title or an
// abbreviation loses CR and LF; a type, which comes from one line of a file and so never holds an LF, keeps its CR,
// which the quotes then carry, so that it reads back as it was.
std::string in_einer_zeile(std::string_view wert, std::string_view umbrueche) {
    std::string ergebnis(wert);
    for (char& c : ergebnis) {
        if (umbrueche.find(c) != std::string_view::npos) c = ' ';
    }
    return ergebnis;
}

bool bleibt_unquotiert(std::string_view wert) {
    if (wert.empty() || wert.front() == ' ' || wert.back() == ' ') return false;
    const auto zeichen = unicode::dekodieren(wert);
    if (!zeichen) return false;
    for (const char32_t z : *zeichen) {
        if (z != U' ' && z != U'-' && z != U'_' && !unicode::ist_alphanumerisch(z)) return false;
    }
    return true;
}

// Control characters reach the system call as they are: a NUL cuts the path short there.
bool hat_steuerzeichen(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

// Exactly one plain name: no root (a drive such as "C:" on Windows), no separator, not "." or "..".
bool einzelner_name(const fs::path& name) {
    return !name.empty() && !name.has_root_path() && std::next(name.begin()) == name.end() && name != "." &&
           name != "..";
}

}  // namespace

std::string_view schreibung_text(Schreibung schreibung) {
    switch (schreibung) {
        case Schreibung::insensitive:
            return "insensitive";
        case Schreibung::adaptive:
            return "adaptive";
        case Schreibung::sensitive:
            break;
    }
    return "sensitive";
}

std::string_view ausloesung_text(Ausloesung ausloesung) {
    switch (ausloesung) {
        case Ausloesung::delimiter_keep:
            return "delimiter-keep";
        case Ausloesung::delimiter_drop:
            return "delimiter-drop";
        case Ausloesung::immediate:
            break;
    }
    return "immediate";
}

std::optional<Schreibung> schreibung_aus_text(std::string_view text) {
    for (const Schreibung s : {Schreibung::sensitive, Schreibung::insensitive, Schreibung::adaptive}) {
        if (text == schreibung_text(s)) return s;
    }
    return std::nullopt;
}

std::optional<Ausloesung> ausloesung_aus_text(std::string_view text) {
    for (const Ausloesung a : {Ausloesung::immediate, Ausloesung::delimiter_keep, Ausloesung::delimiter_drop}) {
        if (text == ausloesung_text(a)) return a;
    }
    return std::nullopt;
}

namespace {

// The front matter of a file text and where the snippet's text lies in it.
struct Zerlegt {
    Kopf kopf;
    std::size_t anfang = 0;
    std::size_t laenge = 0;
};

Zerlegt zerlegen(std::string_view datei) {
    std::string_view text = datei;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::size_t vorne = datei.size() - text.size();
    const Zerlegt ohne_kopf{Kopf{}, vorne, text.size()};
    const std::size_t erstes_lf = text.find('\n');
    if (!ist_trennzeile(text.substr(0, erstes_lf)) || erstes_lf == std::string_view::npos) return ohne_kopf;
    Kopf kopf;
    std::size_t pos = erstes_lf + 1;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t weiter = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view zeile = text.substr(pos, weiter - pos);
        pos = weiter;
        while (!zeile.empty() && (zeile.back() == '\n' || zeile.back() == '\r')) zeile.remove_suffix(1);

        if (ist_trennzeile(zeile)) {
            std::string_view rest = text.substr(pos);
            if (rest.ends_with('\n')) {
                rest.remove_suffix(1);
                if (rest.ends_with('\r')) rest.remove_suffix(1);
            }
            return {std::move(kopf), vorne + pos, rest.size()};
        }
        const std::size_t doppelpunkt = zeile.find(':');
        if (doppelpunkt == std::string_view::npos) continue;
        const std::string_view schluessel = unicode::trimmen(zeile.substr(0, doppelpunkt));
        anwenden(kopf, schluessel, unicode::trimmen(zeile.substr(doppelpunkt + 1)));
    }
    return ohne_kopf;
}

}  // namespace

Bausteintext baustein_aus_text(std::string_view text) {
    Zerlegt zerlegt = zerlegen(text);
    return {std::move(zerlegt.kopf), std::string(text.substr(zerlegt.anfang, zerlegt.laenge))};
}

Bausteintext baustein_aus_text(std::string&& text) {
    Zerlegt zerlegt = zerlegen(text);
    text.erase(zerlegt.anfang + zerlegt.laenge);
    text.erase(0, zerlegt.anfang);
    return {std::move(zerlegt.kopf), std::move(text)};
}

Bausteintext baustein_aus_text(const char* text) {
    return baustein_aus_text(std::string_view(text));
}

std::string kopfwert_schreiben(std::string_view wert) {
    if (bleibt_unquotiert(wert)) return std::string(wert);
    std::string ergebnis = "\"";
    for (const char c : wert) {
        if (c == '"') ergebnis.push_back('\\');
        ergebnis.push_back(c);
    }
    ergebnis.push_back('"');
    return ergebnis;
}

std::string baustein_als_text(const Kopf& kopf, std::string_view inhalt) {
    std::string text;
    text.reserve(inhalt.size() + 64);
    text.append(trennzeile).push_back('\n');
    text.append("title: ").append(kopfwert_schreiben(in_einer_zeile(kopf.titel.value_or(""), "\r\n"))).push_back('\n');
    if (kopf.kuerzel && !kopf.kuerzel->empty()) {
        text.append("shortcut: ").append(kopfwert_schreiben(in_einer_zeile(*kopf.kuerzel, "\r\n"))).push_back('\n');
    }
    if (!kopf.aktiv) text.append("active: false\n");
    if (kopf.schreibung != Schreibung::sensitive) {
        text.append("case: ").append(schreibung_text(kopf.schreibung)).push_back('\n');
    }
    if (kopf.typ != "plain" && !kopf.typ.empty()) {
        text.append("type: ").append(kopfwert_schreiben(in_einer_zeile(kopf.typ, "\n"))).push_back('\n');
    }
    if (kopf.ausloesung != Ausloesung::immediate) {
        text.append("expand: ").append(ausloesung_text(kopf.ausloesung)).push_back('\n');
    }
    text.append(trennzeile).push_back('\n');
    text.append(inhalt).push_back('\n');
    return text;
}

std::string neuer_baustein_text(std::string_view titel, std::optional<std::string_view> kuerzel, bool aktiv,
                                std::string_view inhalt) {
    Kopf kopf;
    kopf.titel = std::string(titel);
    if (kuerzel) kopf.kuerzel = std::string(*kuerzel);
    kopf.aktiv = aktiv;
    return baustein_als_text(kopf, inhalt);
}

std::string dateiname_aus_titel(std::string_view titel) {
    std::string stamm;
    const auto strich = [&stamm] {
        if (!stamm.ends_with('-')) stamm.push_back('-');
    };
    for (const char32_t zeichen : unicode::dekodieren_ersetzend(titel)) {
        for (const char32_t z : unicode::dekodieren_ersetzend(unicode::klein(unicode::kodieren({&zeichen, 1})))) {
            if (z == U'ß') {
                stamm.append("ss");
            } else if (z == U'ä') {
                stamm.append("ae");
            } else if (z == U'ö') {
                stamm.append("oe");
            } else if (z == U'ü') {
                stamm.append("ue");
            } else if ((z >= U'0' && z <= U'9') || (z >= U'a' && z <= U'z')) {
                stamm.push_back(static_cast<char>(z));
            } else {
                strich();
            }
        }
    }
    const std::size_t anfang = stamm.find_first_not_of('-');
    if (anfang == std::string::npos) return "baustein";
    stamm = stamm.substr(anfang, stamm.find_last_not_of('-') + 1 - anfang);
    if (stamm.size() > 60) stamm.resize(60);  // only ASCII is left, so bytes are characters
    return stamm;
}

std::expected<fs::path, std::error_code> freier_dateipfad(const fs::path& ordner, std::string_view stamm) {
    const std::string stamm_text(stamm);
    for (unsigned long long n = 1;; ++n) {
        const std::string name =
            n == 1 ? stamm_text + std::string(endung) : stamm_text + "-" + std::to_string(n) + std::string(endung);
        fs::path kandidat = ordner / pfad_aus_utf8(name);
        std::error_code fehler;
        static_cast<void>(fs::symlink_status(kandidat, fehler));
        if (!fehler) continue;
        if (fehler == std::errc::no_such_file_or_directory) return kandidat;
        return std::unexpected(fehler);
    }
}

std::expected<void, std::error_code> datei_neu_anlegen(const fs::path& pfad, std::string_view text) {
    return datei_anlegen(pfad, text, Anlegen::exklusiv);
}

std::expected<fs::path, std::error_code> neue_bausteindatei(const fs::path& ordner, std::string_view stamm,
                                                            std::string_view text) {
    while (true) {
        auto pfad = freier_dateipfad(ordner, stamm);
        if (!pfad) return pfad;
        const auto geschrieben = datei_neu_anlegen(*pfad, text);
        if (geschrieben) return pfad;
        if (geschrieben.error() != std::errc::file_exists) return std::unexpected(geschrieben.error());
    }
}

bool name_einfach_gueltig(std::string_view name) {
    if (!unicode::ist_gueltig(name) || hat_steuerzeichen(name)) return false;
    if (name.find_first_of("/\\:") != std::string_view::npos) return false;
    const std::string_view getrimmt = unicode::trimmen(name);
    return !getrimmt.empty() && !getrimmt.starts_with('.');
}

std::optional<fs::path> pfad_aus_id(const fs::path& basis, std::string_view id) {
    const std::size_t strich = id.find('/');
    if (strich == std::string_view::npos) return std::nullopt;
    const std::string_view gruppe = id.substr(0, strich);
    const std::string_view datei = id.substr(strich + 1);
    if (!name_einfach_gueltig(gruppe)) return std::nullopt;
    if (!unicode::ist_gueltig(datei) || hat_steuerzeichen(datei) ||
        datei.find_first_of("/\\:") != std::string_view::npos || datei.starts_with('.') || !datei.ends_with(endung)) {
        return std::nullopt;
    }
    const fs::path gruppenpfad = pfad_aus_utf8(gruppe);
    const fs::path dateipfad = pfad_aus_utf8(datei);
    if (!einzelner_name(gruppenpfad) || !einzelner_name(dateipfad)) return std::nullopt;
    return basis / gruppenpfad / dateipfad;
}

fs::path pfad_aus_utf8(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace kerbo::kern

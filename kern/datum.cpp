// Offsets and formats of the date and time macros on std::chrono's calendar; the time zone is read only
// in lokale_zeit, through the C library.
#include "kern/datum.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <limits>

namespace kerbo::kern {
namespace {

using namespace std::chrono;

constexpr Datumzeit frueheste = local_days{year::min() / January / 1};
constexpr Datumzeit spaeteste = local_days{year::max() / December / 31} + days{1} - seconds{1};

bool ist_darstellbar(Datumzeit zeit) {
    return zeit >= frueheste && zeit <= spaeteste;
}

constexpr std::int64_t hoechster_term = 100000;

std::optional<Datumzeit> monate_addieren(Datumzeit zeit, std::int32_t monate) {
    if (!ist_darstellbar(zeit)) return std::nullopt;
    const local_days tag = floor<days>(zeit);
    const year_month_day datum{tag};
    // A month index from year 0 keeps the carry into the year a plain floor division.
    const std::int64_t index =
        std::int64_t{static_cast<int>(datum.year())} * 12 + static_cast<unsigned>(datum.month()) - 1 + monate;
    const std::int64_t jahr = index >= 0 ? index / 12 : -((-index + 11) / 12);
    if (jahr < static_cast<int>(year::min()) || jahr > static_cast<int>(year::max())) return std::nullopt;
    const year_month ziel{year{static_cast<int>(jahr)}, month{static_cast<unsigned>(index - jahr * 12 + 1)}};
    const day letzter = year_month_day_last{ziel.year(), month_day_last{ziel.month()}}.day();
    return local_days{ziel / std::min(datum.day(), letzter)} + (zeit - tag);
}

std::optional<Datumzeit> sekunden_addieren(Datumzeit zeit, std::int64_t sekunden) {
    Datumzeit::rep summe = 0;
    if (__builtin_add_overflow(zeit.time_since_epoch().count(), sekunden, &summe)) return std::nullopt;
    const Datumzeit ergebnis{seconds{summe}};
    if (!ist_darstellbar(ergebnis)) return std::nullopt;
    return ergebnis;
}

// Columns: de, fr, it, en.
constexpr std::array<std::array<std::string_view, 7>, 4> wochentage_lang = {{
    {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
    {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
    {"lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato", "domenica"},
    {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
}};
constexpr std::array<std::array<std::string_view, 7>, 4> wochentage_kurz = {{
    {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
    {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."},
    {"lun", "mar", "mer", "gio", "ven", "sab", "dom"},
    {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
}};
constexpr std::array<std::array<std::string_view, 12>, 4> monate_lang = {{
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
    {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre",
     "décembre"},
    {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre",
     "novembre", "dicembre"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
}};
constexpr std::array<std::array<std::string_view, 12>, 4> monate_kurz = {{
    {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."},
    {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
    {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
}};

std::size_t spalte(std::string_view sprache) {
    if (sprache == "de") return 0;
    if (sprache == "fr") return 1;
    if (sprache == "it") return 2;
    return 3;
}

void zahl_schreiben(std::string& ziel, std::int64_t wert, std::size_t breite) {
    if (wert < 0) {
        ziel += '-';
        wert = -wert;
    }
    const std::string ziffern = std::to_string(wert);
    if (ziffern.size() < breite) ziel.append(breite - ziffern.size(), '0');
    ziel += ziffern;
}

struct Felder {
    int jahr;
    unsigned monat;      // 1-12
    unsigned tag;        // 1-31
    unsigned wochentag;  // 0 = Monday
    std::int64_t stunde;
    std::int64_t minute;
    std::int64_t sekunde;
};

Felder felder_von(Datumzeit zeit) {
    zeit = std::clamp(zeit, frueheste, spaeteste);
    const local_days tag = floor<days>(zeit);
    const year_month_day datum{tag};
    const hh_mm_ss<seconds> uhrzeit{zeit - tag};
    return {static_cast<int>(datum.year()),
            static_cast<unsigned>(datum.month()),
            static_cast<unsigned>(datum.day()),
            weekday{tag}.iso_encoding() - 1,
            uhrzeit.hours().count(),
            uhrzeit.minutes().count(),
            uhrzeit.seconds().count()};
}

// Writes the meaning of a run of n equal letters; false when the run has none.
bool lauf_schreiben(std::string& ziel, char zeichen, std::size_t n, const Felder& f, std::size_t sp) {
    switch (zeichen) {
        case 'y':
            if (n == 4)
                zahl_schreiben(ziel, f.jahr, 4);
            else if (n == 2)
                zahl_schreiben(ziel, (f.jahr % 100 + 100) % 100, 2);
            else
                return false;
            return true;
        case 'M':
            if (n == 1 || n == 2)
                zahl_schreiben(ziel, f.monat, n);
            else if (n == 3)
                ziel += monate_kurz[sp][f.monat - 1];
            else if (n == 4)
                ziel += monate_lang[sp][f.monat - 1];
            else
                return false;
            return true;
        case 'E':
            if (n == 3)
                ziel += wochentage_kurz[sp][f.wochentag];
            else if (n == 4)
                ziel += wochentage_lang[sp][f.wochentag];
            else
                return false;
            return true;
        case 'a':
            if (n != 1) return false;
            ziel += f.stunde < 12 ? "AM" : "PM";
            return true;
        default:
            break;
    }
    if (n > 2) return false;
    std::int64_t wert = 0;
    switch (zeichen) {
        case 'd':
            wert = f.tag;
            break;
        case 'H':
            wert = f.stunde;
            break;
        case 'h':
            wert = f.stunde % 12 == 0 ? 12 : f.stunde % 12;
            break;
        case 'm':
            wert = f.minute;
            break;
        case 's':
            wert = f.sekunde;
            break;
        default:
            return false;
    }
    zahl_schreiben(ziel, wert, n);
    return true;
}

}  // namespace

Datumzeit lokale_zeit(system_clock::time_point zeitpunkt) {
    const sys_seconds sekunden = floor<seconds>(zeitpunkt);
    const std::time_t zeit = sekunden.time_since_epoch().count();
    std::tm teile{};
    // localtime_r may keep a zone it read earlier; tzset picks up a changed TZ, as localtime would.
    tzset();
    if (localtime_r(&zeit, &teile) == nullptr) return Datumzeit{sekunden.time_since_epoch()};
    return Datumzeit{sekunden.time_since_epoch() + seconds{teile.tm_gmtoff}};
}

std::optional<Versatz> versatz_lesen(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Versatz versatz;
    std::int64_t monate = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char vorzeichen = text[i++];
        if (vorzeichen != '+' && vorzeichen != '-') return std::nullopt;
        const std::size_t anfang = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == anfang || i == text.size()) return std::nullopt;
        std::int64_t wert = 0;
        const auto [ende, fehler] = std::from_chars(text.data() + anfang, text.data() + i, wert);
        if (fehler != std::errc{} || wert > hoechster_term) return std::nullopt;
        if (vorzeichen == '-') wert = -wert;
        std::int64_t faktor = 0;
        switch (text[i++]) {
            case 'y':
                monate += 12 * wert;
                break;
            case 'M':
                monate += wert;
                break;
            case 'd':
                faktor = 86400;
                break;
            case 'h':
                faktor = 3600;
                break;
            case 'm':
                faktor = 60;
                break;
            case 's':
                faktor = 1;
                break;
            default:
                return std::nullopt;
        }
        // Each term is small, so only the running sums can overflow; such an offset is no offset at all.
        if (monate < std::numeric_limits<std::int32_t>::min() || monate > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        if (__builtin_add_overflow(versatz.sekunden, faktor * wert, &versatz.sekunden)) return std::nullopt;
    }
    versatz.monate = static_cast<std::int32_t>(monate);
    return versatz;
}

std::optional<DatumArgument> datum_argument_lesen(std::string_view argument) {
    if (argument.empty()) return std::nullopt;
    if (argument.front() != '+' && argument.front() != '-') return DatumArgument{std::string(argument), {}};
    const std::size_t doppelpunkt = argument.find(':');
    if (doppelpunkt == std::string_view::npos || doppelpunkt + 1 == argument.size()) return std::nullopt;
    const std::optional<Versatz> versatz = versatz_lesen(argument.substr(0, doppelpunkt));
    if (!versatz) return std::nullopt;
    return DatumArgument{std::string(argument.substr(doppelpunkt + 1)), *versatz};
}

Datumzeit versatz_anwenden(Datumzeit zeit, Versatz versatz) {
    if (versatz.monate != 0) zeit = monate_addieren(zeit, versatz.monate).value_or(zeit);
    if (versatz.sekunden != 0) zeit = sekunden_addieren(zeit, versatz.sekunden).value_or(zeit);
    return zeit;
}

std::string datum_formatieren(Datumzeit zeit, std::string_view format, std::string_view sprache) {
    const Felder felder = felder_von(zeit);
    const std::size_t sp = spalte(sprache);
    std::string ergebnis;
    ergebnis.reserve(format.size() + 16);
    // The letters and the quote are ASCII, so a pass over bytes writes every other character unchanged.
    std::size_t i = 0;
    while (i < format.size()) {
        const char zeichen = format[i];
        if (zeichen == '\'') {
            if (i + 1 < format.size() && format[i + 1] == '\'') {
                ergebnis += '\'';
                i += 2;
                continue;
            }
            ++i;
            while (i < format.size()) {
                if (format[i] != '\'') {
                    ergebnis += format[i++];
                } else if (i + 1 < format.size() && format[i + 1] == '\'') {
                    ergebnis += '\'';
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
            continue;
        }
        std::size_t ende = i;
        while (ende < format.size() && format[ende] == zeichen) ++ende;
        if (!lauf_schreiben(ergebnis, zeichen, ende - i, felder, sp)) ergebnis.append(format.substr(i, ende - i));
        i = ende;
    }
    return ergebnis;
}

}  // namespace kerbo::kern

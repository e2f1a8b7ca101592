// The simulated desktop's keyboard layouts, US, German and Swiss German, as Windows keeps them.
#include "plattform/sim/belegungen.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace kerbo::plattform::sim {
namespace {

enum Spalte : std::uint8_t { grund, umschalt, strg, altgr, spalten };

struct Zeile {
    std::uint16_t taste = 0;
    std::uint16_t scancode = 0;
    bool feststell = false;                   // Caps Lock swaps the plain and the Shift character
    std::array<char16_t, spalten> zeichen{};  // 0: the shift state gives nothing
    std::uint8_t tot = 0;                     // bit per column: a dead key
};

constexpr std::uint8_t tot_grund = 1 << grund;
constexpr std::uint8_t tot_umschalt = 1 << umschalt;

// Physical positions of the letters on a US keyboard; the German one swaps Y and Z.
constexpr std::array<std::uint16_t, 26> buchstaben_scancodes = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Keys alike on both layouts, beside the letters.
constexpr Zeile gemeinsam[] = {
    {0x20, 0x39, false, {u' ', u' ', u' ', 0}}, {0x08, 0x0E, false, {0x08, 0x08, 0x7F, 0}},
    {0x09, 0x0F, false, {0x09, 0x09, 0, 0}},    {0x0D, 0x1C, false, {0x0D, 0x0D, 0x0A, 0}},
    {0x1B, 0x01, false, {0x1B, 0x1B, 0x1B, 0}},
};

constexpr Zeile nur_us[] = {
    {'1', 0x02, false, {u'1', u'!', 0, 0}},      {'2', 0x03, false, {u'2', u'@', 0, 0}},
    {'3', 0x04, false, {u'3', u'#', 0, 0}},      {'4', 0x05, false, {u'4', u'$', 0, 0}},
    {'5', 0x06, false, {u'5', u'%', 0, 0}},      {'6', 0x07, false, {u'6', u'^', 0, 0}},
    {'7', 0x08, false, {u'7', u'&', 0, 0}},      {'8', 0x09, false, {u'8', u'*', 0, 0}},
    {'9', 0x0A, false, {u'9', u'(', 0, 0}},      {'0', 0x0B, false, {u'0', u')', 0, 0}},
    {0xBD, 0x0C, false, {u'-', u'_', 0, 0}},     {0xBB, 0x0D, false, {u'=', u'+', 0, 0}},
    {0xDB, 0x1A, false, {u'[', u'{', 0x1B, 0}},  {0xDD, 0x1B, false, {u']', u'}', 0x1D, 0}},
    {0xDC, 0x2B, false, {u'\\', u'|', 0x1C, 0}}, {0xBA, 0x27, false, {u';', u':', 0, 0}},
    {0xDE, 0x28, false, {u'\'', u'"', 0, 0}},    {0xC0, 0x29, false, {u'`', u'~', 0, 0}},
    {0xBC, 0x33, false, {u',', u'<', 0, 0}},     {0xBE, 0x34, false, {u'.', u'>', 0, 0}},
    {0xBF, 0x35, false, {u'/', u'?', 0, 0}},     {0xE2, 0x56, false, {u'\\', u'|', 0x1C, 0}},
};

constexpr Zeile nur_de[] = {
    {'1', 0x02, false, {u'1', u'!', 0, 0}},
    {'2', 0x03, false, {u'2', u'"', 0, u'²'}},
    {'3', 0x04, false, {u'3', u'§', 0, u'³'}},
    {'4', 0x05, false, {u'4', u'$', 0, 0}},
    {'5', 0x06, false, {u'5', u'%', 0, 0}},
    {'6', 0x07, false, {u'6', u'&', 0, 0}},
    {'7', 0x08, false, {u'7', u'/', 0, u'{'}},
    {'8', 0x09, false, {u'8', u'(', 0, u'['}},
    {'9', 0x0A, false, {u'9', u')', 0, u']'}},
    {'0', 0x0B, false, {u'0', u'=', 0, u'}'}},
    {0xDB, 0x0C, false, {u'ß', u'?', 0, u'\\'}},
    {0xDD, 0x0D, false, {u'´', u'`', 0, 0}, tot_grund | tot_umschalt},
    {0xDC, 0x29, false, {u'^', u'°', 0, 0}, tot_grund},
    {0xBA, 0x1A, true, {u'ü', u'Ü', 0x1B, 0}},
    {0xBB, 0x1B, false, {u'+', u'*', 0x1D, u'~'}},
    {0xC0, 0x27, true, {u'ö', u'Ö', 0, 0}},
    {0xDE, 0x28, true, {u'ä', u'Ä', 0, 0}},
    {0xBF, 0x2B, false, {u'#', u'\'', 0x1C, 0}},
    {0xBC, 0x33, false, {u',', u';', 0, 0}},
    {0xBE, 0x34, false, {u'.', u':', 0, 0}},
    {0xBD, 0x35, false, {u'-', u'_', 0, 0}},
    {0xE2, 0x56, false, {u'<', u'>', 0x1C, u'|'}},
};

constexpr std::uint8_t tot_altgr = 1 << altgr;

// Swiss German: the umlauts give the French accented letters with Shift.
constexpr Zeile nur_ch[] = {
    {'1', 0x02, false, {u'1', u'+', 0, u'¦'}},
    {'2', 0x03, false, {u'2', u'"', 0, u'@'}},
    {'3', 0x04, false, {u'3', u'*', 0, u'#'}},
    {'4', 0x05, false, {u'4', u'ç', 0, 0}},
    {'5', 0x06, false, {u'5', u'%', 0, 0}},
    {'6', 0x07, false, {u'6', u'&', 0, u'¬'}},
    {'7', 0x08, false, {u'7', u'/', 0, u'|'}},
    {'8', 0x09, false, {u'8', u'(', 0, u'¢'}},
    {'9', 0x0A, false, {u'9', u')', 0, 0}},
    {'0', 0x0B, false, {u'0', u'=', 0, 0}},
    {0xDB, 0x0C, false, {u'\'', u'?', 0, u'´'}, tot_altgr},
    {0xDD, 0x0D, false, {u'^', u'`', 0, u'~'}, tot_grund | tot_umschalt | tot_altgr},
    {0xBA, 0x1A, false, {u'ü', u'è', 0x1B, u'['}},
    {0xC0, 0x1B, false, {u'¨', u'!', 0x1D, u']'}, tot_grund},
    {0xDE, 0x27, false, {u'ö', u'é', 0, 0}},
    {0xDC, 0x28, false, {u'ä', u'à', 0, u'{'}},
    {0xDF, 0x2B, false, {u'$', u'£', 0x1C, u'}'}},
    {0xBF, 0x29, false, {u'§', u'°', 0, 0}},
    {0xBC, 0x33, false, {u',', u';', 0, 0}},
    {0xBE, 0x34, false, {u'.', u':', 0, 0}},
    {0xBD, 0x35, false, {u'-', u'_', 0, 0}},
    {0xE2, 0x56, false, {u'<', u'>', 0x1C, u'\\'}},
};

// Letters give themselves, in capitals with Shift or Caps Lock, and a control character with Ctrl.
std::vector<Zeile> aufbauen(Tastatur tastatur) {
    std::vector<Zeile> tabelle;
    for (char16_t i = 0; i < 26; ++i) {
        Zeile z{static_cast<std::uint16_t>('A' + i),
                buchstaben_scancodes[i],
                true,
                {static_cast<char16_t>(u'a' + i), static_cast<char16_t>(u'A' + i), static_cast<char16_t>(i + 1), 0}};
        if (tastatur != Tastatur::us) {
            if (z.taste == 'Y') z.scancode = 0x2C;
            if (z.taste == 'Z') z.scancode = 0x15;
            if (z.taste == 'E') z.zeichen[altgr] = u'€';
        }
        if (tastatur == Tastatur::de) {
            if (z.taste == 'Q') z.zeichen[altgr] = u'@';
            if (z.taste == 'M') z.zeichen[altgr] = u'µ';
        }
        tabelle.push_back(z);
    }
    tabelle.insert(tabelle.end(), std::begin(gemeinsam), std::end(gemeinsam));
    if (tastatur == Tastatur::de)
        tabelle.insert(tabelle.end(), std::begin(nur_de), std::end(nur_de));
    else if (tastatur == Tastatur::ch)
        tabelle.insert(tabelle.end(), std::begin(nur_ch), std::end(nur_ch));
    else
        tabelle.insert(tabelle.end(), std::begin(nur_us), std::end(nur_us));
    return tabelle;
}

std::span<const Zeile> tabelle(Tastatur tastatur) {
    static const std::vector<Zeile> us = aufbauen(Tastatur::us);
    static const std::vector<Zeile> de = aufbauen(Tastatur::de);
    static const std::vector<Zeile> ch = aufbauen(Tastatur::ch);
    return tastatur == Tastatur::de ? de : tastatur == Tastatur::ch ? ch : us;
}

const Zeile* zeile_der_taste(Tastatur tastatur, std::uint16_t taste) {
    const auto t = tabelle(tastatur);
    const auto gefunden = std::ranges::find(t, taste, &Zeile::taste);
    return gefunden == t.end() ? nullptr : &*gefunden;
}

// A dead key followed by a character: the combined character; followed by a blank: the dead key's own character.
struct Verbindung {
    char16_t toter;
    std::u16string_view grund;
    std::u16string_view ergebnis;
};
constexpr Verbindung verbindungen[] = {
    {u'^', u" aeiouAEIOU", u"^âêîôûÂÊÎÔÛ"},
    {u'´', u" aeiouyAEIOUY", u"´áéíóúýÁÉÍÓÚÝ"},
    {u'`', u" aeiouAEIOU", u"`àèìòùÀÈÌÒÙ"},
};

std::optional<char16_t> verbinden(char16_t toter, char16_t zeichen) {
    for (const Verbindung& v : verbindungen) {
        if (v.toter != toter) continue;
        const auto stelle = v.grund.find(zeichen);
        if (stelle != std::u16string_view::npos) return v.ergebnis[stelle];
    }
    return std::nullopt;
}

constexpr std::uint16_t links_umschalt = 0xA0, links_strg = 0xA2, rechts_alt = 0xA5;

void druck(std::vector<Tastensatz>& saetze, std::uint16_t taste, std::uint16_t scancode, bool erweitert = false) {
    saetze.push_back({.taste = taste, .scancode = scancode, .erweitert = erweitert});
}
void loslassen(std::vector<Tastensatz>& saetze, std::uint16_t taste, std::uint16_t scancode, bool erweitert = false) {
    saetze.push_back({.taste = taste, .scancode = scancode, .losgelassen = true, .erweitert = erweitert});
}

// Presses and releases of the key that gives the character in a plain, Shift or AltGr state.
std::optional<std::vector<Tastensatz>> anschlag(Tastatur tastatur, char16_t zeichen) {
    for (const Zeile& z : tabelle(tastatur)) {
        for (const Spalte spalte : {grund, umschalt, altgr}) {
            if (z.zeichen[spalte] != zeichen) continue;
            std::vector<Tastensatz> saetze;
            if (spalte == umschalt) druck(saetze, links_umschalt, 0x2A);
            if (spalte == altgr) {
                druck(saetze, links_strg, 0x1D);
                druck(saetze, rechts_alt, 0x38, true);
            }
            druck(saetze, z.taste, z.scancode);
            loslassen(saetze, z.taste, z.scancode);
            if (spalte == altgr) {
                loslassen(saetze, rechts_alt, 0x38, true);
                loslassen(saetze, links_strg, 0x1D);
            }
            if (spalte == umschalt) loslassen(saetze, links_umschalt, 0x2A);
            return saetze;
        }
    }
    return std::nullopt;
}

bool ist_tot(Tastatur tastatur, char16_t zeichen) {
    return std::ranges::any_of(tabelle(tastatur), [&](const Zeile& zeile) {
        for (const Spalte s : {grund, umschalt})
            if (zeile.zeichen[s] == zeichen && (zeile.tot & (1 << s)) != 0) return true;
        return false;
    });
}

std::vector<Tastensatz> verketten(std::vector<Tastensatz> erste, const std::vector<Tastensatz>& zweite) {
    erste.insert(erste.end(), zweite.begin(), zweite.end());
    return erste;
}

}  // namespace

Tastenzeichen zeichen_der_taste(Tastatur tastatur, std::uint16_t taste, const Tastenzustand& zustand) {
    const Zeile* z = zeile_der_taste(tastatur, taste);
    if (z == nullptr) return {};
    const bool shift = (zustand[16] & 0x80) != 0;
    const bool ctrl = (zustand[17] & 0x80) != 0;
    const bool alt = (zustand[18] & 0x80) != 0;
    const bool caps = (zustand[20] & 0x01) != 0;
    Spalte spalte = grund;
    if (ctrl && alt) {
        if (shift) return {};
        spalte = altgr;
    } else if (alt) {
        return {};
    } else if (ctrl) {
        spalte = strg;
    } else if (shift != (caps && z->feststell)) {
        spalte = umschalt;
    }
    const char16_t zeichen = z->zeichen[spalte];
    if (zeichen == 0) return {};
    const bool tot = (z->tot & (1 << spalte)) != 0;
    return {tot ? -1 : 1, std::u16string(1, zeichen)};
}

std::u16string zeichen_tippen(Tastatur tastatur, std::uint16_t taste, const Tastenzustand& zustand, char16_t& toter) {
    const Tastenzeichen z = zeichen_der_taste(tastatur, taste, zustand);
    if (z.ergebnis == 0) return {};
    const char16_t eigenes = z.einheiten.front();
    if (z.ergebnis < 0) {
        if (toter == 0) {
            toter = eigenes;
            return {};
        }
        std::u16string beide{toter, eigenes};
        toter = 0;
        return beide;
    }
    if (toter == 0) return z.einheiten;
    const auto verbunden = verbinden(toter, eigenes);
    std::u16string ergebnis = verbunden ? std::u16string(1, *verbunden) : std::u16string{toter, eigenes};
    toter = 0;
    return ergebnis;
}

std::optional<std::vector<Tastensatz>> tastendruecke(Tastatur tastatur, char32_t zeichen) {
    if (zeichen > 0xFFFF) return std::nullopt;
    const auto z = static_cast<char16_t>(zeichen);
    auto saetze = anschlag(tastatur, z);
    // A dead key's own character takes the dead key and a blank.
    if (saetze && ist_tot(tastatur, z)) return verketten(std::move(*saetze), *anschlag(tastatur, u' '));
    if (saetze) return saetze;
    for (const Verbindung& v : verbindungen) {
        const auto stelle = v.ergebnis.find(z);
        if (stelle == std::u16string_view::npos || !ist_tot(tastatur, v.toter)) continue;
        auto grundzeichen = anschlag(tastatur, v.grund[stelle]);
        if (grundzeichen) return verketten(*anschlag(tastatur, v.toter), *grundzeichen);
    }
    return std::nullopt;
}

}  // namespace kerbo::plattform::sim

// The program in front: it applies delivered keys to its text field as an editor does, with the modifiers held at
// that moment, composes dead keys, and pastes the clipboard's Unicode text on Ctrl+V.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

void senden(Welt& w, const std::vector<Tastensatz>& saetze) {
    w.senden(saetze);
}

TEST(SimZielprogramm, AppliesKeysToItsText) {
    struct Fall {
        std::string_view name;
        Tastatur tastatur;
        std::function<void(Welt&)> handlung;
        std::string_view erwartet;  // the text with the caret as | and the selection in brackets
    };
    const Fall faelle[] = {
        {"typed text, Left and Shift+Left select, typing replaces the selection", Tastatur::us,
         [](Welt& w) {
             w.tippen("Hallo");
             senden(w, eigener_anschlag(37));
             senden(w, eigener_anschlag(37, 16));
             senden(w, eigener_anschlag(37, 16));
             w.tippen("!");
         },
         "Ha!|o"},
        {"CR LF is one caret stop; Backspace removes it whole", Tastatur::us,
         [](Welt& w) {
             w.tippen("a");
             senden(w, eigener_anschlag(13));
             w.tippen("b");
             senden(w, eigener_anschlag(37));
             senden(w, eigener_anschlag(37, 16));
             senden(w, eigener_anschlag(8));
         },
         "a|b"},
        {"Left and Right collapse a selection to its ends; Delete removes the next stop", Tastatur::us,
         [](Welt& w) {
             w.tippen("abcd");
             senden(w, eigener_anschlag(37, 16));
             senden(w, eigener_anschlag(37, 16));
             senden(w, eigener_anschlag(39));
             senden(w, eigener_anschlag(37));
             senden(w, eigener_anschlag(46));
         },
         "abc|"},
        {"Backspace with Shift or Ctrl held is not Backspace", Tastatur::us,
         [](Welt& w) {
             w.tippen("ab");
             w.druecken(161);
             senden(w, eigener_anschlag(8));
             w.loslassen(161);
             senden(w, eigener_anschlag(8, 17));
         },
         "ab|"},
        {"Ctrl+V pastes the Unicode text up to its 0 unit over the selection, also with Shift held", Tastatur::us,
         [](Welt& w) {
             w.zwischenablage_kopieren({{1, bytes("ansi")}, {13, utf16(u"Grüße 😀\0Rest"sv)}});
             w.tippen("xy");
             senden(w, eigener_anschlag(37, 16));
             w.druecken(160);
             senden(w, eigener_anschlag(86, 17));
         },
         "xGrüße 😀|"},
        {"Ctrl+V while another program holds the clipboard pastes nothing", Tastatur::us,
         [](Welt& w) {
             w.zwischenablage_kopieren({{13, utf16(u"z")}});
             w.zwischenablage_belegen_bis(10ms);
             senden(w, eigener_anschlag(86, 17));
         },
         "|"},
        {"Ctrl or Alt with a letter types nothing; AltGr does", Tastatur::de,
         [](Welt& w) {
             senden(w, eigener_anschlag('A', 17));
             senden(w, eigener_anschlag('E', 18));
             w.eingeben(std::vector{druck(162), druck(165), druck('E'), los('E'), los(165), los(162)});
         },
         "€|"},
        {"dead keys combine, stand alone before a blank and before a letter they do not combine with", Tastatur::de,
         [](Welt& w) {
             w.eingeben(std::vector{druck(0xDC), los(0xDC), druck('E'), los('E')});
             w.eingeben(std::vector{druck(0xDC), los(0xDC), druck(' '), los(' ')});
             w.eingeben(std::vector{druck(0xDD), los(0xDD), druck('X'), los('X')});
             w.eingeben(std::vector{druck(0xDD), los(0xDD), druck(0xDC), los(0xDC)});
         },
         "ê^´x´^|"},
        {"the typist reaches characters through Shift, AltGr and dead keys", Tastatur::de,
         [](Welt& w) { EXPECT_TRUE(w.tippen("Gruß: é^@{Ä}")); }, "Gruß: é^@{Ä}|"},
        {"Caps Lock turns letters to capitals, not digits", Tastatur::de,
         [](Welt& w) {
             w.druecken(20);
             w.loslassen(20);
             w.eingeben(std::vector{druck('A'), los('A'), druck(0xDE), los(0xDE), druck('1'), los('1')});
         },
         "AÄ1|"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        const auto fenster = welt->fenster_oeffnen({.pid = 9, .tastatur = fall.tastatur});
        fall.handlung(*welt);
        EXPECT_EQ(zeigen(welt->textfeld(fenster)), fall.erwartet);
    }
}

TEST(SimZielprogramm, KeysReachOnlyTheProgramInFront) {
    const auto welt = Welt::neu();
    const auto a = welt->fenster_oeffnen({.pid = 1});
    welt->tippen("a");
    const auto b = welt->fenster_oeffnen({.pid = 2});
    welt->tippen("b");
    welt->fenster_vorn(std::nullopt);
    welt->tippen("c");
    welt->fenster_vorn(a);
    welt->tippen("d");
    EXPECT_EQ(welt->textfeld(a).text(), "ad");
    EXPECT_EQ(welt->textfeld(b).text(), "b");
    EXPECT_FALSE(welt->tippen("😀"));
    EXPECT_EQ(welt->textfeld(a).text(), "ad");
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

// The simulated layouts: what a key gives under the layout of the program in front, as the desktop's own tables
// give it, and a dead key pending in that program left alone by the query.
#include <gtest/gtest.h>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

TEST(SimBelegung, KeysGiveTheLayoutsCharacters) {
    struct Fall {
        std::optional<Tastatur> vorn;  // none: no window in front, the default German layout counts
        std::uint16_t taste;
        Tastenzustand zustand;
        Tastenzeichen erwartet;
    };
    const Fall faelle[] = {
        {Tastatur::us, 'A', zustand({}), {1, u"a"}},
        {Tastatur::us, 'A', zustand({16}), {1, u"A"}},
        {Tastatur::us, 'A', zustand({}, true), {1, u"A"}},
        {Tastatur::us, 'A', zustand({16}, true), {1, u"a"}},
        // Only the generic entries count: the side keys alone change nothing.
        {Tastatur::us, 'A', zustand({160, 162, 164}), {1, u"a"}},
        {Tastatur::us, '2', zustand({16}), {1, u"@"}},
        {Tastatur::de, '2', zustand({16}), {1, u"\""}},
        {Tastatur::de, '2', zustand({}, true), {1, u"2"}},
        {Tastatur::de, 0xDE, zustand({}, true), {1, u"Ä"}},
        {Tastatur::de, 'Z', zustand({}), {1, u"z"}},
        // AltGr is Ctrl and Alt together; Alt alone or AltGr on a layout without it gives nothing.
        {Tastatur::de, 'E', zustand({17, 18}), {1, u"€"}},
        {Tastatur::de, 'Q', zustand({17, 18, 162, 165}), {1, u"@"}},
        {Tastatur::de, 0xE2, zustand({17, 18}), {1, u"|"}},
        {Tastatur::de, 'E', zustand({18}), {0, u""}},
        {Tastatur::us, 'E', zustand({17, 18}), {0, u""}},
        // Ctrl turns letters into control characters.
        {Tastatur::us, 'C', zustand({17}), {1, u"\x03"}},
        {Tastatur::de, 0x08, zustand({17}), {1, u"\x7F"}},
        {Tastatur::us, 0x0D, zustand({}), {1, u"\r"}},
        // Dead keys report their own character with a negative result.
        {Tastatur::de, 0xDC, zustand({}), {-1, u"^"}},
        {Tastatur::de, 0xDC, zustand({16}), {1, u"°"}},
        {Tastatur::de, 0xDD, zustand({}), {-1, u"´"}},
        {Tastatur::de, 0xDD, zustand({16}), {-1, u"`"}},
        {std::nullopt, 0xDC, zustand({}), {-1, u"^"}},
        {Tastatur::us, 0xDC, zustand({}), {1, u"\\"}},
        // Swiss German: "?" with Shift right of the 0, the French accents on the umlaut keys, AltGr on the digits.
        {Tastatur::ch, 0xDB, zustand({16}), {1, u"?"}},
        {Tastatur::ch, 0xDB, zustand({}), {1, u"'"}},
        {Tastatur::ch, 0xBA, zustand({}), {1, u"ü"}},
        {Tastatur::ch, 0xBA, zustand({16}), {1, u"è"}},
        {Tastatur::ch, '2', zustand({17, 18}), {1, u"@"}},
        {Tastatur::ch, 'E', zustand({17, 18}), {1, u"€"}},
        {Tastatur::ch, 'Z', zustand({}), {1, u"z"}},
        {Tastatur::ch, 0xDD, zustand({}), {-1, u"^"}},
        {Tastatur::ch, 0xC0, zustand({16}), {1, u"!"}},
        // Keys without a character.
        {Tastatur::us, 37, zustand({}), {0, u""}},
        {Tastatur::us, 160, zustand({}), {0, u""}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::to_string(fall.taste) + (fall.vorn == Tastatur::de   ? " de"
                                                   : fall.vorn == Tastatur::ch ? " ch"
                                                   : fall.vorn                 ? " us"
                                                                               : " none"));
        const auto welt = Welt::neu();
        welt->standardtastatur(Tastatur::de);
        if (fall.vorn) welt->fenster_oeffnen({.pid = 9, .tastatur = *fall.vorn});
        EXPECT_EQ(welt->zeichen(fall.taste, 0, fall.zustand), fall.erwartet);
    }
}

TEST(SimBelegung, QueryLeavesTheDeadKeyOfTheProgramPending) {
    const auto welt = Welt::neu();
    const auto fenster = welt->fenster_oeffnen({.pid = 9, .tastatur = Tastatur::de});
    std::vector<Tastenzeichen> abgefragt;
    std::jthread faden([&] {
        welt->beobachten(
            [&](const Tastensatz& satz) {
                if (!satz.losgelassen) abgefragt.push_back(welt->zeichen(satz.taste, satz.scancode, Tastenzustand{}));
            },
            [](const Maussatz&) {});
    });
    ASSERT_TRUE(welt->auf_beobachtung_warten(grenze));
    welt->eingeben(std::vector{druck(0xDC), los(0xDC), druck('E'), los('E')});
    welt->beenden();
    faden.join();
    EXPECT_EQ(abgefragt, (std::vector<Tastenzeichen>{{-1, u"^"}, {1, u"e"}}));
    EXPECT_EQ(welt->textfeld(fenster).text(), "ê");
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

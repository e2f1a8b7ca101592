// Key to text with the layouts as the server compiles them: Shift, Caps Lock, Ctrl, AltGr on the third level, dead
// keys with their own character, and the virtual keys and keys found in both directions.
#include "plattform/x11/tastaturbild.hpp"

#include <gtest/gtest.h>

namespace kerbo::plattform::x11 {
namespace {

struct Fall {
    const char* layout;
    std::uint8_t keycode;
    bool umschalt;
    bool feststell;
    Zusatz zusatz;
    Tastenzeichen erwartet;
};

TEST(X11Tastaturbild, KeysGiveTheTextOfTheLayout) {
    const Fall faelle[] = {
        {"us", 38, false, false, Zusatz::keiner, {1, u"a"}},
        {"us", 38, true, false, Zusatz::keiner, {1, u"A"}},
        {"us", 38, false, true, Zusatz::keiner, {1, u"A"}},
        {"us", 38, true, true, Zusatz::keiner, {1, u"a"}},
        {"us", 11, true, false, Zusatz::keiner, {1, u"@"}},
        {"us", 11, false, true, Zusatz::keiner, {1, u"2"}},
        {"us", 54, false, false, Zusatz::strg, {1, u"\x03"}},
        {"us", 36, false, false, Zusatz::keiner, {1, u"\r"}},
        {"us", 22, false, false, Zusatz::keiner, {1, u"\b"}},
        {"us", 23, false, false, Zusatz::keiner, {1, u"\t"}},
        {"us", 9, false, false, Zusatz::keiner, {1, u"\x1b"}},
        {"us", 113, false, false, Zusatz::keiner, {0, u""}},
        {"us", 50, false, false, Zusatz::keiner, {0, u""}},
        // A layout without a third level gives nothing with AltGr.
        {"us", 26, false, false, Zusatz::altgr, {0, u""}},
        {"de", 24, false, false, Zusatz::altgr, {1, u"@"}},
        {"de", 26, false, false, Zusatz::altgr, {1, u"€"}},
        {"de", 16, false, false, Zusatz::altgr, {1, u"{"}},
        {"de", 11, true, false, Zusatz::keiner, {1, u"\""}},
        {"de", 29, false, false, Zusatz::keiner, {1, u"z"}},
        {"de", 48, false, true, Zusatz::keiner, {1, u"Ä"}},
        {"de", 20, false, false, Zusatz::keiner, {1, u"ß"}},
        {"de", 49, false, false, Zusatz::keiner, {-1, u"^"}},
        {"de", 49, true, false, Zusatz::keiner, {1, u"°"}},
        {"de", 21, false, false, Zusatz::keiner, {-1, u"´"}},
        {"de", 21, true, false, Zusatz::keiner, {-1, u"`"}},
        {"ch", 11, false, false, Zusatz::altgr, {1, u"@"}},
        {"ch", 26, false, false, Zusatz::altgr, {1, u"€"}},
        {"ch", 21, false, false, Zusatz::keiner, {-1, u"^"}},
        {"ch", 21, true, false, Zusatz::keiner, {-1, u"`"}},
        {"ch", 21, false, false, Zusatz::altgr, {-1, u"~"}},
        {"ch", 35, false, false, Zusatz::keiner, {-1, u"¨"}},
        {"ch", 20, false, false, Zusatz::altgr, {-1, u"´"}},
        {"ch", 34, false, false, Zusatz::keiner, {1, u"ü"}},
        {"ch", 34, true, false, Zusatz::keiner, {1, u"è"}},
        {"ch", 52, false, false, Zusatz::keiner, {1, u"y"}},
        {"ch", 51, true, false, Zusatz::keiner, {1, u"£"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.layout) + " " + std::to_string(fall.keycode));
        const auto bild = Tastaturbild::aus_namen(fall.layout);
        ASSERT_NE(bild, nullptr);
        EXPECT_EQ(bild->zeichen(fall.keycode, 0, false, fall.umschalt, fall.feststell, fall.zusatz), fall.erwartet);
    }
}

TEST(X11Tastaturbild, VirtualKeysAndTheKeysThatSendThem) {
    const auto de = Tastaturbild::aus_namen("de");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(de->tasten(29, 0, false).alle()[0].taste, 'Z');
    EXPECT_EQ(de->tasten(52, 0, false).alle()[0].taste, 'Y');
    EXPECT_EQ(de->keycode('Z', 0), 29);
    EXPECT_EQ(de->keycode('V', 0), 55);
    EXPECT_EQ(de->keycode(8, 0), 22);
    EXPECT_EQ(de->keycode(13, 0), 36);
    EXPECT_EQ(de->keycode(37, 0), 113);
    EXPECT_EQ(de->keycode(0x10, 0), 50);
    EXPECT_EQ(de->keycode(0x11, 0), 37);
    EXPECT_EQ(de->keycode(0xA2, 0), 37);
    // The right Alt key is AltGr on the German layout; it still sends the right Alt.
    const Windowstasten altgr = de->tasten(108, 0, false);
    ASSERT_EQ(altgr.anzahl, 2u);
    EXPECT_EQ(altgr.alle()[0], (Windowstaste{0xA2, false}));
    EXPECT_EQ(altgr.alle()[1], (Windowstaste{0xA5, true}));
    EXPECT_EQ(de->art(108, 0), Modifierart::altgr);
    EXPECT_NE(de->keycode(0xA5, 0), 0);
    EXPECT_EQ(de->keycode(0x0C, 0) == 0 || de->keycode(0x0C, 0) == 84, true);
    // The keypad's keys follow Num Lock.
    EXPECT_EQ(de->tasten(87, 0, false).alle()[0].taste, 0x23);
    EXPECT_EQ(de->tasten(87, 0, true).alle()[0].taste, 0x61);

    const auto us = Tastaturbild::aus_namen("us");
    ASSERT_NE(us, nullptr);
    EXPECT_EQ(us->tasten(108, 0, false).alle()[0], (Windowstaste{0xA5, true}));
    EXPECT_EQ(us->art(108, 0), Modifierart::alt);
}

TEST(X11Tastaturbild, GroupsOfAStateAndTheirKeys) {
    const auto zwei = Tastaturbild::aus_namen("us,de");
    ASSERT_NE(zwei, nullptr);
    EXPECT_EQ(zwei->gruppe(0), 0u);
    EXPECT_EQ(zwei->gruppe(1u << 13), 1u);
    EXPECT_EQ(zwei->gruppe(3u << 13), 1u);
    EXPECT_EQ(zwei->tasten(29, 0, false).alle()[0].taste, 'Y');
    EXPECT_EQ(zwei->tasten(29, 1, false).alle()[0].taste, 'Z');
    EXPECT_EQ(zwei->zeichen(20, 1, false, false, false, Zusatz::keiner), (Tastenzeichen{1, u"ß"}));
    EXPECT_EQ(zwei->zeichen(20, 0, false, false, false, Zusatz::keiner), (Tastenzeichen{1, u"-"}));
}

}  // namespace
}  // namespace kerbo::plattform::x11

// The key state the key stream keeps, fed with key events as the stream reads them: the records each event gives,
// the state each record is reported with, repeats, keys found down, a layout changed while a key is down, and the
// keys the user holds.
#include "plattform/x11/tastenstand.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kerbo::plattform::x11 {
namespace {

// Evdev keycodes.
constexpr std::uint8_t kc_a = 38, kc_z = 52, kc_umschalt_l = 50, kc_umschalt_r = 62, kc_strg_l = 37, kc_alt_l = 64,
                       kc_alt_r = 108, kc_feststell = 66;
constexpr std::uint32_t feststell = 1u << 1;
constexpr std::uint32_t zweite_gruppe = 1u << 13;

struct Ereignis {
    std::uint8_t keycode;
    bool los = false;
    bool vom_geraet = true;  // false: no device event came for it
    std::uint32_t zustand = 0;
    bool eigen = false;  // what the ledger tells for a key that is no repeat
};
Ereignis los(std::uint8_t keycode, std::uint32_t zustand = 0) {
    return {.keycode = keycode, .los = true, .zustand = zustand};
}
Ereignis wiederholt(std::uint8_t keycode) {
    return {.keycode = keycode, .vom_geraet = false};
}

// The virtual keys asked about while a record is reported.
constexpr std::uint16_t gefragt[] = {0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA4, 0xA5, 'A', 'Y', 'Z'};

// One line per record, as the observer sees it: the record ("^" released, "e" extended, "w" a repeat, "marke" one
// of this process's own), then the keys down, Caps Lock and a real Ctrl or Alt at that moment.
std::vector<std::string> melden(Tastenstand& stand, const Tastaturbild& bild, const std::vector<Ereignis>& folge) {
    std::vector<std::string> zeilen;
    for (const Ereignis& e : folge) {
        Tastenanschlag a = stand.beginnen(e.keycode, e.los, e.vom_geraet, e.zustand, &bild);
        if (!a.wiederholung) a.eigen = e.eigen;
        for (std::size_t stelle = 0; stelle < a.saetze.anzahl; ++stelle) {
            const Windowstaste& w = a.saetze.tasten[stelle];
            std::string zeile = std::to_string(w.taste) + (a.losgelassen ? "^" : "") + (w.erweitert ? "e" : "") +
                                (a.wiederholung ? " w" : "") + (a.eigen ? " marke" : "") + ":";
            for (const std::uint16_t t : gefragt)
                if (stand.gedrueckt(t)) zeile += " " + std::to_string(t);
            if (stand.feststelltaste_an()) zeile += " feststell";
            if (stand.strg_oder_alt()) zeile += " strg_alt";
            zeilen.push_back(zeile);
            stand.gemeldet(a, stelle);
        }
    }
    return zeilen;
}

TEST(X11Tastenstand, EachRecordIsReportedWithTheStateBeforeIt) {
    struct Fall {
        const char* was;
        const char* layout;
        std::vector<Ereignis> folge;
        std::vector<std::string> erwartet;
    };
    const std::vector<Fall> faelle = {
        {"a letter counts as down from its release on", "us", {{kc_a}, los(kc_a)}, {"65:", "65^: 65"}},
        {"Shift and a letter",
         "us",
         {{kc_umschalt_l}, {kc_a}, los(kc_a), los(kc_umschalt_l)},
         {"160:", "65: 16 160", "65^: 16 160 65", "160^: 16 160"}},
        {"both Shift keys: the generic Shift stays down while either is",
         "us",
         {{kc_umschalt_l}, {kc_umschalt_r}, los(kc_umschalt_l), {kc_a}, los(kc_umschalt_r)},
         {"160:", "161: 16 160", "160^: 16 160 161", "65: 16 161", "161^: 16 161 65"}},
        {"AltGr is left Ctrl, then right Alt, released the other way round, and no real Ctrl or Alt",
         "de",
         {{kc_alt_r}, los(kc_alt_r)},
         {"162:", "165e: 17 162", "165^e: 17 18 162 165", "162^: 17 162"}},
        {"a real Ctrl and Alt",
         "de",
         {{kc_strg_l}, {kc_alt_l}, los(kc_alt_l), los(kc_strg_l)},
         {"162:", "164: 17 162 strg_alt", "164^: 17 18 162 164 strg_alt", "162^: 17 162 strg_alt"}},
        {"a press without a device event of a key that is down repeats it, and changes nothing",
         "us",
         {{kc_a}, wiederholt(kc_a), wiederholt(kc_a), los(kc_a), {kc_z}},
         {"65:", "65 w: 65", "65 w: 65", "65^: 65", "90:"}},
        {"a repeat of one of this process's own keys carries the mark as its press did",
         "us",
         {{.keycode = kc_a, .eigen = true}, wiederholt(kc_a), {.keycode = kc_a, .los = true, .eigen = true}},
         {"65 marke:", "65 w marke: 65", "65^ marke: 65"}},
        {"a release of a key that is up changes nothing",
         "us",
         {los(kc_a), {kc_a}, los(kc_a), {kc_a}},
         {"65^:", "65:", "65^: 65", "65:"}},
        {"a press without a device event of a key that is up is a press",
         "us",
         {wiederholt(kc_a), los(kc_a)},
         {"65:", "65^: 65"}},
        {"a release gives the records of the press, also in another group meanwhile",
         "us,de",
         {{kc_z}, los(kc_z, zweite_gruppe), {.keycode = kc_z, .zustand = zweite_gruppe}},
         {"90:", "90^: 90", "89:"}},
        {"Caps Lock comes from the event's state",
         "us",
         {{kc_feststell}, los(kc_feststell, feststell), {.keycode = kc_a, .zustand = feststell}},
         {"20:", "20^: feststell", "65: feststell"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        const auto bild = Tastaturbild::aus_namen(fall.layout);
        ASSERT_NE(bild, nullptr);
        Tastenstand stand;
        EXPECT_EQ(melden(stand, *bild, fall.folge), fall.erwartet);
    }
}

TEST(X11Tastenstand, AKeyWithoutACodeIsReportedAsOneRecordWithout) {
    const auto bild = Tastaturbild::aus_namen("us");
    ASSERT_NE(bild, nullptr);
    const std::uint8_t frei = bild->freier_keycode();
    ASSERT_NE(frei, 0);
    Tastenstand stand;
    EXPECT_EQ(melden(stand, *bild, {{frei}, los(frei)}), (std::vector<std::string>{"255:", "255^:"}));
    // Without a picture a new press has no code either.
    const Tastenanschlag a = stand.beginnen(kc_a, false, true, 0, nullptr);
    EXPECT_EQ(a.saetze.anzahl, 1u);
    EXPECT_EQ(a.saetze.tasten[0].taste, ohne_code);
}

TEST(X11Tastenstand, KeysFoundDownCountAsDownAndAsHeld) {
    const auto bild = Tastaturbild::aus_namen("de");
    ASSERT_NE(bild, nullptr);
    const auto karte = [](std::initializer_list<std::uint8_t> keycodes) {
        std::array<char, 32> bits{};
        for (const std::uint8_t k : keycodes) bits[k / 8] = static_cast<char>(bits[k / 8] | (1 << (k % 8)));
        return bits;
    };
    Tastenstand stand;
    melden(stand, *bild, {{kc_z}});
    stand.vom_server(*bild, karte({kc_umschalt_l, kc_alt_r}), feststell);
    // What the book knew before is gone.
    EXPECT_FALSE(stand.unten(kc_z));
    EXPECT_FALSE(stand.gedrueckt('Y'));
    for (const std::uint16_t t : {0x10, 0xA0, 0x11, 0xA2, 0x12, 0xA5}) EXPECT_TRUE(stand.gedrueckt(t)) << t;
    EXPECT_FALSE(stand.gedrueckt(0xA1));
    EXPECT_TRUE(stand.feststelltaste_an());
    EXPECT_FALSE(stand.strg_oder_alt());
    // Modifiers are not repeated; a letter is.
    EXPECT_FALSE(stand.wiederholbar());
    stand.unten_gehalten();
    EXPECT_TRUE(stand.gehalten(0x10, *bild));
    EXPECT_TRUE(stand.gehalten(0xA5, *bild));

    // A press of a key found down (its device event came) is no new press; its release lets go.
    EXPECT_EQ(melden(stand, *bild, {{kc_umschalt_l}, los(kc_umschalt_l)}),
              (std::vector<std::string>{"160: 16 17 18 160 162 165", "160^: 16 17 18 160 162 165"}));
    EXPECT_FALSE(stand.gedrueckt(0x10));
    // A key found down is nobody's own, whatever its press was before.
    melden(stand, *bild, {{.keycode = kc_a, .eigen = true}});
    stand.vom_server(*bild, karte({kc_a}), 0);
    EXPECT_TRUE(stand.wiederholbar());
    EXPECT_EQ(melden(stand, *bild, {wiederholt(kc_a)}), (std::vector<std::string>{"65 w: 65"}));
    // The keys the user holds stay as they were.
    EXPECT_TRUE(stand.gehalten(0x10, *bild));
}

TEST(X11Tastenstand, TheUserHoldsWhatTheUsersDeviceEventsSay) {
    const auto de = Tastaturbild::aus_namen("de");
    ASSERT_NE(de, nullptr);
    Tastenstand stand;
    stand.benutzer(kc_umschalt_l, false);
    stand.benutzer(kc_alt_r, false);
    for (const std::uint16_t t : {0x10, 0xA0, 0x11, 0xA2, 0x12, 0xA5}) EXPECT_TRUE(stand.gehalten(t, *de)) << t;
    EXPECT_FALSE(stand.gehalten(0xA1, *de));
    EXPECT_FALSE(stand.gehalten(0xA4, *de));
    // Held is not down: only the stream's records make a key down.
    EXPECT_FALSE(stand.gedrueckt(0x10));
    stand.benutzer(kc_alt_r, true);
    EXPECT_FALSE(stand.gehalten(0x12, *de));
    // A release the server dropped still ends the holding.
    stand.benutzer(kc_umschalt_l, true);
    stand.benutzer(kc_umschalt_l, true);
    EXPECT_FALSE(stand.gehalten(0x10, *de));
    EXPECT_FALSE(stand.gehalten(0x1000, *de));

    // The held key is read in the group of the state: the key of z on US is y in the German group.
    const auto zwei = Tastaturbild::aus_namen("us,de");
    ASSERT_NE(zwei, nullptr);
    stand.benutzer(kc_z, false);
    EXPECT_TRUE(stand.gehalten('Z', *zwei));
    melden(stand, *zwei, {{.keycode = kc_a, .zustand = zweite_gruppe}});
    EXPECT_TRUE(stand.gehalten('Y', *zwei));
    EXPECT_FALSE(stand.gehalten('Z', *zwei));
}

}  // namespace
}  // namespace kerbo::plattform::x11

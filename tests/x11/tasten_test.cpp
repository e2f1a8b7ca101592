// The key stream on the real display: every key class and mouse button as the records the low-level hooks report,
// AltGr and dead keys, autorepeat, simulated keys split from typed ones, held modifiers released before sending,
// what the user holds also when nothing wakes the stream, the window in front announced before the keys typed after
// it, a layout switch while observing, and a lost display.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "plattform/x11/fenster.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/x11/desktop.hpp"

namespace kerbo::x11test {
namespace {

using plattform::x11::X11Tastatur;
using Zeilen = std::vector<std::string>;

struct Aufbau {
    std::shared_ptr<X11Tastatur> tastatur = std::make_shared<X11Tastatur>();
    std::unique_ptr<Tipper> tipper = Tipper::verbinden();
};

TEST(X11Tasten, KeysAndButtonsArriveAsTheirRecords) {
    struct Fall {
        const char* was;
        std::function<void(Tipper&)> handlung;
        Zeilen erwartet;
    };
    const auto taste = [](const char* name) {
        return [name](Tipper& t) {
            t.druecken(name);
            t.loslassen(name);
        };
    };
    const auto klick = [](unsigned int knopf) { return [knopf](Tipper& t) { t.klicken(knopf); }; };
    const Fall faelle[] = {
        {"letter", taste("a"), {"65", "65^"}},
        {"capital letter",
         [](Tipper& t) {
             t.tippen("Q", {5ms, 5ms});
         },
         {"160", "81", "81^", "160^"}},
        {"digit", taste("7"), {"55", "55^"}},
        {"Backspace", taste("BackSpace"), {"8", "8^"}},
        {"Tab", taste("Tab"), {"9", "9^"}},
        {"Enter", taste("Return"), {"13", "13^"}},
        {"Enter of the keypad", taste("KP_Enter"), {"13e", "13^e"}},
        {"Esc", taste("Escape"), {"27", "27^"}},
        {"Page Up", taste("Prior"), {"33e", "33^e"}},
        {"Page Down", taste("Next"), {"34e", "34^e"}},
        {"End", taste("End"), {"35e", "35^e"}},
        {"Home", taste("Home"), {"36e", "36^e"}},
        {"Left", taste("Left"), {"37e", "37^e"}},
        {"Up", taste("Up"), {"38e", "38^e"}},
        {"Right", taste("Right"), {"39e", "39^e"}},
        {"Down", taste("Down"), {"40e", "40^e"}},
        {"Delete", taste("Delete"), {"46e", "46^e"}},
        {"left Shift", taste("Shift_L"), {"160", "160^"}},
        {"right Shift", taste("Shift_R"), {"161", "161^"}},
        {"left Ctrl", taste("Control_L"), {"162", "162^"}},
        {"right Ctrl", taste("Control_R"), {"163e", "163^e"}},
        {"left Alt", taste("Alt_L"), {"164", "164^"}},
        {"right Alt", taste("Alt_R"), {"165e", "165^e"}},
        {"left Win", taste("Super_L"), {"91e", "91^e"}},
        {"Caps Lock on and off",
         [&](Tipper& t) {
             taste("Caps_Lock")(t);
             taste("Caps_Lock")(t);
         },
         {"20", "20^", "20", "20^"}},
        {"F5", taste("F5"), {"116", "116^"}},
        {"left button", klick(1), {"maus links", "maus links^"}},
        {"middle button", klick(2), {"maus mitte", "maus mitte^"}},
        {"right button", klick(3), {"maus rechts", "maus rechts^"}},
        {"wheel up, never released", klick(4), {"maus rad"}},
        {"wheel down", klick(5), {"maus rad"}},
        {"wheel sideways", klick(6), {"maus rad"}},
        {"back side button", klick(8), {"maus seite", "maus seite^"}},
        {"forward side button", klick(9), {"maus seite", "maus seite^"}},
    };
    Aufbau a;
    ASSERT_NE(a.tipper, nullptr);
    Beobachtung b(a.tastatur);
    ASSERT_TRUE(b.laeuft(*a.tipper));
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        fall.handlung(*a.tipper);
        // Nothing more comes after the records expected: the next ones are a Shift's.
        a.tipper->druecken("Shift_R");
        a.tipper->loslassen("Shift_R");
        b.warten([](const Zeilen& z) { return !z.empty() && z.back() == "161^"; });
        Zeilen gesehen = b.zeilen();
        Zeilen erwartet = fall.erwartet;
        erwartet.insert(erwartet.end(), {"161", "161^"});
        EXPECT_EQ(gesehen, erwartet);
        b.vergessen();
    }
}

// Every press as "code:text", the text asked for on the observing thread as the keyboard observer asks.
class Tastentexte {
  public:
    explicit Tastentexte(std::shared_ptr<X11Tastatur> tastatur) : tastatur_(tastatur) {
        beobachtung_ = std::make_unique<Beobachtung>(tastatur, [this](const plattform::Tastensatz& satz) {
            if (satz.losgelassen) return;
            const std::string zeile = Beobachtung::satz_zeile(satz) + ":" + tastentext(*tastatur_, satz);
            std::lock_guard sperre(sperre_);
            texte_.push_back(zeile);
        });
    }
    Beobachtung& beobachtung() { return *beobachtung_; }
    // The presses since the last call, once the typist's Shift_R that ends them arrived.
    std::string abholen(Tipper& tipper) {
        tipper.druecken("Shift_R");
        tipper.loslassen("Shift_R");
        beobachtung_->warten([](const Zeilen& z) { return !z.empty() && z.back() == "161^"; });
        beobachtung_->vergessen();
        std::lock_guard sperre(sperre_);
        std::string alle;
        for (const std::string& t : texte_) {
            if (t == "161:") continue;
            alle += (alle.empty() ? "" : " ") + t;
        }
        texte_.clear();
        return alle;
    }

  private:
    std::shared_ptr<X11Tastatur> tastatur_;
    std::mutex sperre_;
    std::vector<std::string> texte_;
    std::unique_ptr<Beobachtung> beobachtung_;
};

TEST(X11Tasten, AltGrAndDeadKeysGiveTheTextOfGermanAndSwissLayouts) {
    struct Fall {
        const char* layout;
        const char* was;
        std::function<void(Tipper&)> handlung;
        std::string erwartet;
    };
    const auto tippen = [](const char* text) { return [text](Tipper& t) { ASSERT_TRUE(t.tippen(text, {5ms, 5ms})); }; };
    const auto tasten = [](std::vector<const char*> namen) {
        return [namen](Tipper& t) {
            for (const char* n : namen) ASSERT_TRUE(t.druecken(n)) << n;
            for (auto it = namen.rbegin(); it != namen.rend(); ++it) t.loslassen(*it);
        };
    };
    const Fall faelle[] = {
        {"de", "AltGr+Q is the at sign, AltGr arriving as left Ctrl and right Alt", tippen("@"), "162: 165e: 81:@"},
        {"de", "AltGr+E is the euro sign", tippen("€"), "162: 165e: 69:€"},
        {"de", "AltGr+7 is a brace", tippen("{"), "162: 165e: 55:{"},
        {"de", "a dead circumflex, then e gives its own letter", tippen("ê"), "192:tot ^ 69:e"},
        {"de", "Shift with the dead acute is the dead grave", tasten({"Shift_L", "dead_acute"}), "160: 187:tot `"},
        {"de", "a real Ctrl+Alt gives no text", tasten({"Control_L", "Alt_L", "e"}), "162: 164: 69:"},
        {"de", "Ctrl+C gives its control character", tasten({"Control_L", "c"}), "162: 67:\x03"},
        {"de", "z and y trade places", tippen("zy"), "90:z 89:y"},
        {"de", "Caps Lock makes capitals of umlauts",
         [](Tipper& t) {
             t.druecken("Caps_Lock");
             t.loslassen("Caps_Lock");
             t.tippen("ä", {5ms, 5ms});
             t.druecken("Caps_Lock");
             t.loslassen("Caps_Lock");
         },
         "20: 222:Ä 20:"},
        {"ch", "AltGr+2 is the at sign", tippen("@"), "162: 165e: 50:@"},
        {"ch", "AltGr+E is the euro sign", tippen("€"), "162: 165e: 69:€"},
        {"ch", "a dead circumflex, then e", tippen("ê"), "187:tot ^ 69:e"},
        {"ch", "AltGr with the circumflex key is the dead tilde", tasten({"ISO_Level3_Shift", "dead_circumflex"}),
         "162: 165e: 187:tot ~"},
        {"ch", "Shift+ü is è", tippen("è"), "160: 219:è"},
        {"us", "the right Alt of a layout without AltGr gives no text", tasten({"Alt_R", "e"}), "165e: 69:"},
        {"us", "Shift+2 is the at sign", tippen("@"), "160: 50:@"},
    };
    Aufbau a;
    ASSERT_NE(a.tipper, nullptr);
    Tastentexte texte(a.tastatur);
    ASSERT_TRUE(texte.beobachtung().laeuft(*a.tipper));
    std::string layout;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.layout) + ": " + fall.was);
        if (layout != fall.layout) {
            ASSERT_TRUE(layout_setzen(fall.layout));
            layout = fall.layout;
            texte.abholen(*a.tipper);
        }
        fall.handlung(*a.tipper);
        EXPECT_EQ(texte.abholen(*a.tipper), fall.erwartet);
    }
}

TEST(X11Tasten, AHeldKeyRepeatsAsPressesOfTheSameKey) {
    Aufbau a;
    ASSERT_NE(a.tipper, nullptr);
    Tastentexte texte(a.tastatur);
    ASSERT_TRUE(texte.beobachtung().laeuft(*a.tipper));
    // The server starts repeating after 660 ms, then 25 times a second.
    ASSERT_TRUE(a.tipper->druecken("a"));
    texte.beobachtung().warten_auf_anzahl(4);
    a.tipper->loslassen("a");
    texte.beobachtung().warten([](const Zeilen& z) { return !z.empty() && z.back() == "65^"; });
    const Zeilen zeilen = texte.beobachtung().zeilen();
    ASSERT_GE(zeilen.size(), 4u);
    EXPECT_EQ(std::count(zeilen.begin(), zeilen.end(), "65"), static_cast<long>(zeilen.size() - 1));
    EXPECT_EQ(zeilen.back(), "65^");
    const std::string alle = texte.abholen(*a.tipper);
    EXPECT_EQ(alle.find("65: "), std::string::npos) << alle;
    EXPECT_EQ(alle.substr(0, 9), "65:a 65:a");
}

TEST(X11Tasten, OwnKeysAreSplitExactlyFromTypedAndOtherProgramsSimulatedKeys) {
    Aufbau a;
    const auto andere = Tipper::verbinden(Quelle::simulierend);
    ASSERT_NE(a.tipper, nullptr);
    ASSERT_NE(andere, nullptr);
    Beobachtung b(a.tastatur);
    ASSERT_TRUE(b.laeuft(*a.tipper));
    constexpr int anzahl = 150;
    const std::vector<plattform::Tastensatz> eigener = {
        {.taste = 'X', .extra = plattform::eingabemarke},
        {.taste = 'X', .losgelassen = true, .extra = plattform::eingabemarke}};
    // A key sent without the marker is sent all the same, but counts as typed.
    const std::vector<plattform::Tastensatz> unmarkiert = {{.taste = 'W'}, {.taste = 'W', .losgelassen = true}};
    {
        std::jthread wir([&] {
            for (int i = 0; i < anzahl; ++i) {
                a.tastatur->senden(i % 10 == 9 ? unmarkiert : eigener);
                std::this_thread::sleep_for(1ms);
            }
        });
        std::jthread programm([&] {
            for (int i = 0; i < anzahl; ++i) {
                andere->druecken("y");
                andere->loslassen("y");
                std::this_thread::sleep_for(1ms);
            }
        });
        for (int i = 0; i < anzahl; ++i) {
            a.tipper->druecken("z");
            a.tipper->loslassen("z");
            std::this_thread::sleep_for(1ms);
        }
    }
    ASSERT_TRUE(b.warten_auf_anzahl(6 * anzahl));
    std::map<std::string, int> gezaehlt;
    for (const std::string& zeile : b.zeilen()) ++gezaehlt[zeile];
    const int wir = anzahl - anzahl / 10;
    EXPECT_EQ(gezaehlt, (std::map<std::string, int>{{"88 marke", wir},
                                                    {"88^ marke", wir},
                                                    {"87", anzahl / 10},
                                                    {"87^", anzahl / 10},
                                                    {"89", anzahl},
                                                    {"89^", anzahl},
                                                    {"90", anzahl},
                                                    {"90^", anzahl}}));
}

TEST(X11Tasten, SentReleasesLetGoOfTheKeysTheUserHolds) {
    ASSERT_TRUE(layout_setzen("de"));
    Zielfenster ziel;
    ASSERT_TRUE(ziel.bereit());
    Aufbau a;
    ASSERT_NE(a.tipper, nullptr);
    Beobachtung b(a.tastatur);
    ASSERT_TRUE(b.laeuft(*a.tipper));
    using plattform::eingabemarke;
    const auto los = [](std::uint16_t taste) {
        return plattform::Tastensatz{.taste = taste, .losgelassen = true, .extra = eingabemarke};
    };
    const auto anschlag = [](std::uint16_t taste) {
        return std::vector<plattform::Tastensatz>{{.taste = taste, .extra = eingabemarke},
                                                  {.taste = taste, .losgelassen = true, .extra = eingabemarke}};
    };
    const auto senden = [&](std::vector<plattform::Tastensatz> saetze) { a.tastatur->senden(saetze); };
    // The typist's key is down before the keys are sent.
    const auto gesehen = [&](const char* zeile) {
        return b.warten([&](const Zeilen& z) { return !z.empty() && z.back() == zeile; });
    };

    a.tipper->druecken("Shift_L");
    ASSERT_TRUE(gesehen("160"));
    senden({los(160)});
    senden(anschlag('A'));
    ASSERT_TRUE(ziel.warten_auf("a"));
    // The typist lets go of a key the server already released, then types on.
    a.tipper->loslassen("Shift_L");
    a.tipper->tippen("b", {5ms, 5ms});
    ASSERT_TRUE(ziel.warten_auf("ab"));
    ASSERT_TRUE(gesehen("66^"));

    // AltGr is the right Alt key; a release of left Ctrl and right Alt lets go of it once.
    a.tipper->druecken("ISO_Level3_Shift");
    ASSERT_TRUE(gesehen("165e"));
    senden({los(162), los(165)});
    senden(anschlag('Q'));
    ASSERT_TRUE(ziel.warten_auf("abq"));
    a.tipper->loslassen("ISO_Level3_Shift");

    // A release of a key that is up is not sent at all, so the keys after it still count as sent.
    senden({los(161)});
    senden(anschlag('C'));
    ASSERT_TRUE(ziel.warten_auf("abqc"));
    b.warten([](const Zeilen& z) { return !z.empty() && z.back() == "67^ marke"; });
    EXPECT_EQ(b.zeilen(), (Zeilen{"160", "160^ marke", "65 marke", "65^ marke", "66", "66^", "162", "165e",
                                  "165^e marke", "162^ marke", "81 marke", "81^ marke", "67 marke", "67^ marke"}));
}

// The server sends no record for the user's release of a key this process let go of already, and nothing wakes the
// stream for it: a question from another thread, once the server has handled the release, finds the key no longer
// held.
TEST(X11Tasten, AKeyTheUserLetsGoOfAfterTheProcessDidIsNotHeldEvenWithNothingTypedAfter) {
    Aufbau a;
    ASSERT_NE(a.tipper, nullptr);
    Beobachtung b(a.tastatur);
    ASSERT_TRUE(b.laeuft(*a.tipper));
    a.tipper->druecken("Shift_L");
    ASSERT_TRUE(b.warten([](const Zeilen& z) { return !z.empty() && z.back() == "160"; }));
    EXPECT_TRUE(a.tastatur->gehalten(0x10));
    const std::vector<plattform::Tastensatz> los = {
        {.taste = 0xA0, .losgelassen = true, .extra = plattform::eingabemarke}};
    a.tastatur->senden(los);
    ASSERT_TRUE(b.warten([](const Zeilen& z) { return !z.empty() && z.back() == "160^ marke"; }));
    EXPECT_TRUE(a.tastatur->gehalten(0x10));
    a.tipper->loslassen("Shift_L");
    a.tipper->verarbeitet();
    EXPECT_FALSE(a.tastatur->gehalten(0x10));
    EXPECT_FALSE(a.tastatur->gedrueckt(0x10));
}

// The stream passes on that the window manager announced another window in front before it reports the keys typed
// after it, so that the program in front is asked anew for exactly those keys; typing alone announces nothing.
TEST(X11Tasten, AnotherWindowInFrontIsAnnouncedBeforeTheKeysTypedAfterIt) {
    Zielfenster erstes;
    ASSERT_TRUE(erstes.bereit());
    const auto meldung = std::make_shared<plattform::x11::Vordergrundmeldung>();
    const auto tastatur = std::make_shared<X11Tastatur>(std::string(), meldung);
    const auto tipper = Tipper::verbinden();
    ASSERT_NE(tipper, nullptr);
    std::mutex sperre;
    std::map<std::uint16_t, std::optional<std::uint64_t>> staende;  // at each key's press
    Beobachtung b(tastatur, [&](const plattform::Tastensatz& satz) {
        std::lock_guard s(sperre);
        if (!satz.losgelassen) staende[satz.taste] = meldung->stand();
    });
    ASSERT_TRUE(b.laeuft(*tipper));
    const auto stand = [&](std::uint16_t taste) {
        std::lock_guard s(sperre);
        return staende[taste];
    };
    plattform::x11::X11Fenster fenster;
    ASSERT_TRUE(test::warten_bis([&] { return fenster.vorn() == erstes.fenster(); }, grenze));
    ASSERT_TRUE(tipper->tippen("a", {5ms, 5ms}));
    ASSERT_TRUE(b.warten([](const Zeilen& z) { return !z.empty() && z.back() == "65^"; }));
    ASSERT_TRUE(stand('A'));

    Zielfenster zweites;
    ASSERT_TRUE(zweites.bereit());
    ASSERT_TRUE(test::warten_bis([&] { return fenster.vorn() == zweites.fenster(); }, grenze));
    ASSERT_TRUE(tipper->tippen("bc", {5ms, 5ms}));
    ASSERT_TRUE(b.warten([](const Zeilen& z) { return !z.empty() && z.back() == "67^"; }));
    ASSERT_TRUE(stand('B'));
    EXPECT_GT(*stand('B'), *stand('A'));
    EXPECT_EQ(stand('C'), stand('B'));
}

TEST(X11Tasten, ALayoutSwitchWhileObservingIsFollowed) {
    ASSERT_TRUE(layout_setzen("us"));
    Zielfenster ziel;
    ASSERT_TRUE(ziel.bereit());
    Aufbau a;
    ASSERT_NE(a.tipper, nullptr);
    Tastentexte texte(a.tastatur);
    ASSERT_TRUE(texte.beobachtung().laeuft(*a.tipper));
    const std::vector<plattform::Tastensatz> z = {
        {.taste = 'Z', .extra = plattform::eingabemarke},
        {.taste = 'Z', .losgelassen = true, .extra = plattform::eingabemarke}};

    ASSERT_TRUE(a.tipper->tippen("z", {5ms, 5ms}));
    EXPECT_EQ(texte.abholen(*a.tipper), "90:z");
    ASSERT_EQ(a.tipper->keycode("z"), 52);

    ASSERT_TRUE(layout_setzen("de"));
    // The same key is y now, and the virtual key Z is sent with the key that has z.
    ASSERT_EQ(a.tipper->keycode("y"), 52);
    ASSERT_TRUE(a.tipper->tippen("y", {5ms, 5ms}));
    EXPECT_EQ(texte.abholen(*a.tipper), "89:y");
    a.tastatur->senden(z);
    EXPECT_EQ(texte.abholen(*a.tipper), "90 marke:z");

    // Two groups, the second one locked.
    ASSERT_TRUE(layout_setzen("-layout us,de"));
    a.tipper->gruppe_sperren(1);
    ASSERT_TRUE(a.tipper->tippen("yß", {5ms, 5ms}));
    EXPECT_EQ(texte.abholen(*a.tipper), "89:y 189:ß");
    a.tipper->gruppe_sperren(0);
    ASSERT_TRUE(a.tipper->tippen("y-", {5ms, 5ms}));
    EXPECT_EQ(texte.abholen(*a.tipper), "89:y 189:-");
    EXPECT_TRUE(ziel.warten_auf("zyzyßy-"));
}

TEST(X11Tasten, CapsLockAndKeyStateAsBeforeTheReportedRecord) {
    Aufbau a;
    ASSERT_NE(a.tipper, nullptr);
    std::mutex sperre;
    Zeilen lagen;
    Beobachtung b(a.tastatur, [&](const plattform::Tastensatz& satz) {
        if (satz.losgelassen) return;
        std::string zeile = std::to_string(satz.taste) + ":";
        for (const std::uint16_t t : {16, 17, 18, 160, 161, 162, 163, 164, 165})
            if (a.tastatur->gedrueckt(t)) zeile += " " + std::to_string(t);
        if (a.tastatur->feststelltaste_an()) zeile += " feststell";
        std::lock_guard s(sperre);
        lagen.push_back(zeile);
    });
    ASSERT_TRUE(b.laeuft(*a.tipper));
    {
        std::lock_guard s(sperre);
        lagen.clear();
    }
    for (const char* name : {"Shift_L", "a", "Caps_Lock"}) a.tipper->druecken(name);
    for (const char* name : {"a", "Caps_Lock", "Shift_L", "Control_R"}) a.tipper->loslassen(name);
    a.tipper->druecken("b");
    a.tipper->loslassen("b");
    a.tipper->druecken("Caps_Lock");
    a.tipper->loslassen("Caps_Lock");
    a.tipper->druecken("c");
    a.tipper->loslassen("c");
    ASSERT_TRUE(b.warten([](const Zeilen& z) { return !z.empty() && z.back() == "67^"; }));
    std::lock_guard s(sperre);
    EXPECT_EQ(lagen, (Zeilen{"160:", "65: 16 160", "20: 16 160", "66: feststell", "20: feststell", "67:"}));
}

TEST(X11Tasten, WithoutDisplayOrRecordNothingIsInstalledAndALostDisplayEndsTheLoop) {
    const auto nichts = [](const auto&) {};
    // No server at all.
    EXPECT_EQ(X11Tastatur(":4711").beobachten(nichts, nichts), plattform::Beobachtungsende::nicht_installiert);

    // A server without the record extension.
    {
        Kind ohne("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-extension", "RECORD"});
        ASSERT_TRUE(ohne.warten([](const Zeilen& z) { return !z.empty(); }));
        X11Tastatur tastatur(":" + ohne.zeilen().front());
        EXPECT_EQ(tastatur.beobachten(nichts, nichts), plattform::Beobachtungsende::nicht_installiert);
    }

    // A server that goes away while observed: the loop ends as not installed, and the process lives on.
    Kind server("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp"});
    ASSERT_TRUE(server.warten([](const Zeilen& z) { return !z.empty(); }));
    const std::string name = ":" + server.zeilen().front();
    auto tastatur = std::make_shared<X11Tastatur>(name);
    auto tipper = Tipper::verbinden(Quelle::tastatur, name);
    ASSERT_NE(tipper, nullptr);
    Beobachtung b(tastatur);
    ASSERT_TRUE(b.laeuft(*tipper));
    tipper.reset();
    server.beenden(false);
    EXPECT_EQ(b.ende(), plattform::Beobachtungsende::nicht_installiert);
    // Every other call on the lost display stays harmless. (Another test's server may get its number meanwhile,
    // so what they answer is not looked at.)
    const std::vector<plattform::Tastensatz> satz = {{.taste = 'A', .extra = plattform::eingabemarke}};
    tastatur->senden(satz);
    tastatur->gedrueckt('A');
    tastatur->zeichen('A', 38, {});
}

}  // namespace
}  // namespace kerbo::x11test

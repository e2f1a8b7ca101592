// The key stream on the real display: every key class and mouse button as the records the low-level hooks report,
// AltGr and dead keys, autorepeat, simulated keys split from typed ones, held modifiers released before sending,
// a layout switch while observing, and a lost display.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kerbo::x11test

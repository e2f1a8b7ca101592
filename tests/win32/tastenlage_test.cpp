// Key states as the keyboard observer reads them: the state before the reported record, generic keys down with
// either side, Caps Lock toggled after its own record. Wine keeps no state of the right Shift key apart from the
// left one, so Shift held on both sides stays with the simulated desktop.
#include "plattform/win32/tastenlage.hpp"

#include <gtest/gtest.h>

#include "plattform/win32/tasten.hpp"
#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32::test {
namespace {

// A key as a keyboard sends it, with its scan code: Wine tells the left and right keys apart only by that.
Tastensatz taste(std::uint16_t vk, bool losgelassen) {
    switch (vk) {
        case 160:
            return {.taste = vk, .scancode = 0x2A, .losgelassen = losgelassen};
        case 161:
            return {.taste = vk, .scancode = 0x36, .losgelassen = losgelassen};
        case 162:
            return {.taste = vk, .scancode = 0x1D, .losgelassen = losgelassen};
        case 165:
            return {.taste = vk, .scancode = 0x38, .losgelassen = losgelassen, .erweitert = true};
        default:
            return {.taste = vk, .losgelassen = losgelassen};
    }
}
Tastensatz d(std::uint16_t vk) {
    return taste(vk, false);
}
Tastensatz u(std::uint16_t vk) {
    return taste(vk, true);
}

// What the observer reads in the call for each press.
std::vector<std::string> lagen(const std::vector<Tastensatz>& eingabe) {
    const auto tasten = windows_tasten();
    const auto lage = windows_tastenlage();
    Zeilen gelesen;
    std::size_t drucke = 0;
    for (const Tastensatz& satz : eingabe) drucke += satz.losgelassen ? 0 : 1;
    {
        Beobachtung beobachtung(tasten, [&](const Tastensatz& satz) {
            if (satz.losgelassen) return;
            std::string zeile = std::to_string(satz.taste) + ":";
            for (const std::uint16_t t : {16, 17, 18, 20, 91, 160, 161, 162, 163, 164, 165})
                if (lage->gedrueckt(t)) zeile += " " + std::to_string(t);
            if (lage->feststelltaste_an()) zeile += " feststell";
            gelesen.schreiben(zeile);
        });
        tasten->senden(eingabe);
        gelesen.warten(drucke);
    }
    return gelesen.lesen();
}

TEST(WindowsTastenlage, StateIsTheOneBeforeTheReportedRecord) {
    struct Fall {
        std::string_view name;
        std::vector<Tastensatz> eingabe;
        std::vector<std::string> gelesen;
    };
    const Fall faelle[] = {
        {"a modifier is not down in its own call, but in the next",
         {d(160), d(65), u(65), u(160)},
         {"160:", "65: 16 160"}},
        {"AltGr arrives as left Ctrl with right Alt: Ctrl and Alt both down",
         {d(162), d(165), d(69), u(69), u(165), u(162)},
         {"162:", "165: 17 162", "69: 17 18 162 165"}},
        {"a released key is up again", {d(160), u(160), d(91), u(91), d(65), u(65)}, {"160:", "91:", "65:"}},
        {"Caps Lock toggles after its own record and back",
         {d(20), u(20), d(65), u(65), d(20), u(20), d(66), u(66)},
         {"20:", "65: feststell", "20: feststell", "66:"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        EXPECT_EQ(lagen(fall.eingabe), fall.gelesen);
    }
}

}  // namespace
}  // namespace kerbo::plattform::win32::test

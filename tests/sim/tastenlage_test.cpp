// The simulated key state: inside an observer a key does not yet count for its own record, generic and side keys
// go together, Caps Lock toggles on its press.
#include <gtest/gtest.h>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

// The keys down and Caps Lock as an observer reads them for every press.
std::vector<std::string> lagen(const std::vector<Tastensatz>& eingabe, bool gesendet) {
    const auto welt = Welt::neu();
    std::vector<std::string> gelesen;
    std::jthread faden([&] {
        welt->beobachten(
            [&](const Tastensatz& satz) {
                if (satz.losgelassen) return;
                std::string zeile = std::to_string(satz.taste) + ":";
                for (const std::uint16_t t : {16, 17, 18, 20, 91, 160, 161, 162, 163, 164, 165})
                    if (welt->gedrueckt(t)) zeile += " " + std::to_string(t);
                if (welt->feststelltaste_an()) zeile += " feststell";
                gelesen.push_back(zeile);
            },
            [](const Maussatz&) {});
    });
    EXPECT_TRUE(welt->auf_beobachtung_warten(grenze));
    if (gesendet)
        welt->senden(eingabe);
    else
        welt->eingeben(eingabe);
    welt->beenden();
    faden.join();
    return gelesen;
}

TEST(SimTastenlage, StateIsTheOneBeforeTheReportedRecord) {
    struct Fall {
        std::string_view name;
        std::vector<Tastensatz> eingabe;
        std::vector<std::string> gelesen;
        bool gesendet = false;
    };
    const Fall faelle[] = {
        {"a modifier is not down in its own call, but in the next", {druck(160), druck(65)}, {"160:", "65: 16 160"}},
        {"a generic Ctrl sent by a program counts as the left one",
         eigener_anschlag(86, 17),
         {"17:", "86: 17 162"},
         true},
        {"AltGr arrives as left Ctrl with right Alt: Ctrl and Alt both down",
         {druck(162), druck(165), druck(69)},
         {"162:", "165: 17 162", "69: 17 18 162 165"}},
        {"a released key is up again", {druck(160), los(160), druck(91), los(91), druck(65)}, {"160:", "91:", "65:"}},
        {"Shift stays down while the other Shift is held",
         {druck(160), druck(161), los(160), druck(65)},
         {"160:", "161: 16 160", "65: 16 161"}},
        {"Caps Lock toggles after its own call, also when it is held down longer",
         {druck(20), druck(65), druck(20), los(20), druck(20), druck(66)},
         {"20:", "65: 20 feststell", "20: 20 feststell", "20: feststell", "66: 20"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        EXPECT_EQ(lagen(fall.eingabe, fall.gesendet), fall.gelesen);
    }
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

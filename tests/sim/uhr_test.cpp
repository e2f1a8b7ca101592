// The simulated clock: sleeps move time at once and deliver the input scheduled on the way, or block until the test
// moves time.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

TEST(SimUhr, SleepsDeliverScheduledInputAtItsInstant) {
    struct Geplant {
        Millisekunden um;
        std::string_view text;
    };
    struct Fall {
        std::string_view name;
        std::vector<Geplant> geplant;
        std::vector<Millisekunden> schlaefe;
        std::vector<std::string> gesehen;  // key presses the observer saw, with the instant
        Millisekunden ende;
    };
    const Fall faelle[] = {
        {"input during a long sleep arrives at its own instant",
         {{100ms, "a"}},
         {2ms, 200ms},
         {"65 @100", "65^ @100"},
         202ms},
        {"input due now waits for the next sleep, even of 0 ms", {{0ms, "b"}}, {0ms}, {"66 @0", "66^ @0"}, 0ms},
        {"equal instants keep the order they were scheduled in; later input stays pending",
         {{50ms, "c"}, {50ms, "a"}, {500ms, "b"}},
         {30ms, 30ms},
         {"67 @50", "67^ @50", "65 @50", "65^ @50"},
         60ms},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        Beobachter beobachter(welt);
        for (const Geplant& g : fall.geplant) ASSERT_TRUE(welt->tippen_um(g.um, g.text));
        const auto anfang = welt->jetzt();
        std::vector<std::string> zeitleiste;
        Millisekunden summe{0};
        for (const Millisekunden s : fall.schlaefe) {
            zeitleiste.push_back(std::to_string(summe.count()) + " schlafen " + std::to_string(s.count()));
            welt->schlafen(s);
            summe += s;
        }
        EXPECT_EQ(beobachter.zeilen(), fall.gesehen);
        EXPECT_EQ(welt->zeit(), fall.ende);
        EXPECT_EQ(welt->jetzt() - anfang, fall.ende);
        EXPECT_EQ(welt->zeitleiste(), zeitleiste);
    }
}

TEST(SimUhr, BlockingSleepsWaitUntilTheTestMovesTime) {
    const auto welt = Welt::neu();
    Beobachter beobachter(welt);
    welt->blockierend(true);
    ASSERT_TRUE(welt->tippen_um(120ms, "x"));
    std::atomic<bool> wach = false;
    std::jthread schlaefer([&] {
        welt->schlafen(250ms);
        wach = true;
    });
    ASSERT_TRUE(welt->auf_schlaefer_warten(1, grenze));

    welt->vorruecken(100ms);
    EXPECT_TRUE(beobachter.zeilen().empty());
    welt->vorruecken(100ms);
    // The input is delivered on the test's thread while the other thread still sleeps.
    EXPECT_EQ(beobachter.zeilen(), (std::vector<std::string>{"88 @120", "88^ @120"}));
    EXPECT_FALSE(wach);
    EXPECT_TRUE(welt->auf_schlaefer_warten(1, 0ms));

    welt->vorruecken(50ms);
    schlaefer.join();
    EXPECT_TRUE(wach);
    EXPECT_EQ(welt->zeit(), 250ms);
    EXPECT_EQ(welt->zeitleiste(), (std::vector<std::string>{"0 schlafen 250"}));
}

TEST(SimUhr, WallClockFollowsTimeAndCanBeSetBack) {
    const auto welt = Welt::neu();
    const auto anfang = welt->systemzeit();
    welt->schlafen(1500ms);
    EXPECT_EQ(welt->systemzeit() - anfang, 1500ms);
    welt->systemzeit_setzen(anfang - std::chrono::hours(2));
    welt->schlafen(10ms);
    EXPECT_EQ(welt->systemzeit(), anfang - std::chrono::hours(2) + 10ms);
    EXPECT_EQ(welt->zeit(), 1510ms);
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

// The simulated key stream: the observing loop sees typed and sent records with their extra information, sent
// records are recorded, the loop fails to install or ends.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

TEST(SimTasten, ObserversSeeEveryRecordAsTheDesktopReportsIt) {
    struct Fall {
        std::string_view name;
        std::function<void(Welt&)> handlung;
        std::vector<std::string> gesehen;
        std::vector<std::string> zeitleiste = {};
    };
    const Fall faelle[] = {
        {"typed keys carry no marker", [](Welt& w) { w.tippen("A"); }, {"160 @0", "65 @0", "65^ @0", "160^ @0"}},
        {"sent keys carry their extra information and are recorded as one batch",
         [](Welt& w) {
             auto saetze = eigener_anschlag(86, 17);
             saetze.push_back({.taste = 37, .erweitert = true, .extra = 7});
             w.senden(saetze);
         },
         {"17 marke @0", "86 marke @0", "86^ marke @0", "17^ marke @0", "37e extra @0"},
         {"0 senden 17 86 86^ 17^ 37e!"}},
        {"button presses, releases and the wheel reach the mouse observer",
         [](Welt& w) {
             w.klicken({Maustaste::seite});
             w.klicken({Maustaste::seite, true});
             w.klicken({Maustaste::rad});
         },
         {"maus seite @0", "maus seite^ @0", "maus rad @0"}},
        {"without a mouse hook clicks go unseen, keys do not",
         [](Welt& w) {
             w.ohne_maushaken(true);
             w.klicken({Maustaste::links});
             w.druecken(8);
         },
         {"8 @0"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        Beobachter beobachter(welt);
        fall.handlung(*welt);
        EXPECT_EQ(beobachter.zeilen(), fall.gesehen);
        EXPECT_EQ(welt->zeitleiste(), fall.zeitleiste);
    }
}

TEST(SimTasten, SentRecordsAreKeptInOrderWithTheirFlags) {
    const auto welt = Welt::neu();
    const std::vector<Tastensatz> erste = eigener_anschlag(8);
    const std::vector<Tastensatz> zweite = {
        {.taste = 37, .erweitert = true, .extra = eingabemarke},
        {.taste = 37, .losgelassen = true, .erweitert = true, .extra = eingabemarke}};
    welt->senden(erste);
    welt->schlafen(2ms);
    welt->senden(zweite);
    std::vector<Tastensatz> alle = erste;
    alle.insert(alle.end(), zweite.begin(), zweite.end());
    EXPECT_EQ(welt->gesendet(), alle);
    EXPECT_EQ(welt->zeitleiste(), (std::vector<std::string>{"0 senden 8 8^", "0 schlafen 2", "2 senden 37e 37^e"}));
}

TEST(SimTasten, LoopFailsToInstallThenRunsUntilEnded) {
    const auto welt = Welt::neu();
    welt->fenster_oeffnen({.pid = 7});
    welt->installation_scheitert(2);
    const auto nichts = [](const auto&) {};
    EXPECT_EQ(welt->beobachten(nichts, nichts), Beobachtungsende::nicht_installiert);
    EXPECT_EQ(welt->beobachten(nichts, nichts), Beobachtungsende::nicht_installiert);

    int gesehen = 0;
    Beobachtungsende ende{};
    std::jthread faden([&] { ende = welt->beobachten([&](const Tastensatz&) { ++gesehen; }, nichts); });
    ASSERT_TRUE(welt->auf_beobachtung_warten(grenze));
    welt->tippen("a");
    welt->beenden();
    faden.join();
    EXPECT_EQ(ende, Beobachtungsende::schleife_beendet);
    EXPECT_EQ(gesehen, 2);

    // After the loop ended keys still reach the program in front, unobserved.
    welt->tippen("b");
    EXPECT_EQ(gesehen, 2);
    EXPECT_EQ(welt->textfeld(*welt->vorn()).text(), "ab");
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

// Two runs on two threads, on the blocking clock that only the test moves: a typed abbreviation and an insertion
// from the search window never mix their keys and clipboard writes, and the second saves the user's clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/motor/aufbau.hpp"

namespace kerbo::app::test {
namespace {

// The timeline without its instants: the order is what matters here.
std::vector<std::string> ohne_zeit(const std::vector<std::string>& zeitleiste) {
    std::vector<std::string> zeilen;
    for (const std::string& zeile : zeitleiste) zeilen.push_back(zeile.substr(zeile.find(' ') + 1));
    return zeilen;
}

TEST(Einsatzsperre, TwoRunsNeverInterleave) {
    struct Fall {
        std::string_view name;
        bool suche_zuerst;
        std::vector<std::string> zeitleiste;
        std::string feld;
        std::vector<std::string> eingefuegt;
    };
    const std::vector<std::string> lang = {
        "zwischenablage 13 ausgenommen", "senden 17 86 86^ 17^", "schlafen 2", "schlafen 500",
        "zwischenablage 13 ausgenommen", "senden 17 86 86^ 17^", "schlafen 2", "schlafen 200",
        "zwischenablage 13 512"};
    const std::vector<std::string> kurz = {"zwischenablage 13 ausgenommen", "senden 17 86 86^ 17^", "schlafen 2",
                                           "schlafen 200", "zwischenablage 13 512"};
    const Fall faelle[] = {
        {"the typed abbreviation first: the search thread waits before bringing its window back",
         false,
         verketten({lang, {"schlafen 250"}, kurz}),
         "Erster!Zweiter|",
         {"Erster", "!", "Zweiter"}},
        {"the search first: the typed abbreviation waits for its whole run",
         true,
         verketten({{"schlafen 250"}, lang, kurz}),
         "Zweiter!Erster|",
         {"Zweiter", "!", "Erster"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a;
        a.welt->blockierend(true);
        const kern::Baustein getippt = baustein("Getippt", fall.suche_zuerst ? "Erster" : "Erster{delay:500}!");
        const kern::Baustein gesucht = baustein("Gesucht", fall.suche_zuerst ? "Zweiter{delay:500}!" : "Zweiter");
        std::atomic<int> fertig = 0;
        const auto tippen = [&] {
            a.einsetzen(getippt, Quelle::kuerzel, 0, {.getippt = "xx"});
            ++fertig;
        };
        const auto suchen = [&] {
            a.nach_suche(gesucht, std::nullopt);
            ++fertig;
        };

        std::jthread erster(fall.suche_zuerst ? std::function<void()>(suchen) : std::function<void()>(tippen));
        // The first run is inside the desktop and holds the lock.
        ASSERT_TRUE(a.welt->auf_schlaefer_warten(1, grenze));
        std::jthread zweiter(fall.suche_zuerst ? std::function<void()>(tippen) : std::function<void()>(suchen));
        const auto bis = std::chrono::steady_clock::now() + grenze;
        while (fertig < 2 && std::chrono::steady_clock::now() < bis)
            if (a.welt->auf_schlaefer_warten(1, 10ms)) a.welt->vorruecken(1ms);
        if (fertig < 2) {
            ADD_FAILURE() << "the runs did not end";
            // Let them run out, so that the threads can be joined.
            a.welt->blockierend(false);
            a.welt->vorruecken(100s);
        }
        erster.join();
        zweiter.join();

        EXPECT_EQ(ohne_zeit(a.welt->zeitleiste()), fall.zeitleiste);
        EXPECT_EQ(a.feld(), fall.feld);
        EXPECT_EQ(a.eingefuegt(), fall.eingefuegt);
        EXPECT_EQ(a.welt->zwischenablage_inhalt(), benutzerzwischenablage);
        const auto protokoll = a.speicher.protokoll();
        EXPECT_EQ(std::ranges::count_if(protokoll,
                                        [](const std::string& z) {
                                            return z.starts_with("ausgeloest ") &&
                                                   z.ends_with(" zwischenablage_gleich=ja");
                                        }),
                  2);
    }
}

}  // namespace
}  // namespace kerbo::app::test

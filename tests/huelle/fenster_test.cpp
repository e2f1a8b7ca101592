// Opening windows by label: built from the table once, afterwards shown, restored and focused; on the main thread.
#include "app/huelle/fenster.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "kern/sprache.hpp"
#include "tests/gemeinsam/huelle_attrappe.hpp"

namespace kerbo::app {
namespace {

using Vorgang = HuelleAttrappe::Fenstervorgang;

class FensterTest : public ::testing::Test {
  protected:
    void SetUp() override { kern::sprache_setzen("de"); }
    void TearDown() override { EXPECT_TRUE(huelle_->verstoesse().empty()); }

    std::shared_ptr<HuelleAttrappe> huelle_ = std::make_shared<HuelleAttrappe>();
    Anwendung app_{huelle_};
};

std::string beschreibung(const Fensterplan& plan) {
    const auto groesse = [](Fenstergroesse g) {
        return std::to_string(static_cast<int>(g.breite)) + "x" + std::to_string(static_cast<int>(g.hoehe));
    };
    std::string text = plan.seite + " " + groesse(plan.groesse) + " min " + groesse(plan.mindestgroesse);
    if (plan.rahmen) text += " rahmen";
    if (plan.groesse_aenderbar) text += " aenderbar";
    if (plan.immer_oben) text += " oben";
    if (plan.in_taskleiste) text += " taskleiste";
    return text;
}

TEST_F(FensterTest, NewWindowIsBuiltFromItsRowAndFocused) {
    struct Fall {
        std::string label;
        std::string titel;
        std::string_view plan;
    };
    const Fall faelle[] = {
        {"haupt", "kerbo", "index.html 1200x780 min 880x320 rahmen aenderbar taskleiste"},
        {"suche", kern::uebersetzen("window.search"), "suche.html 640x440 min 480x320 oben"},
        {"eingabe", kern::uebersetzen("window.fill"), "eingabe.html 520x520 min 400x320 rahmen aenderbar oben"},
        {"einstellungen", kern::uebersetzen("window.settings"),
         "einstellungen.html 720x760 min 560x320 rahmen aenderbar taskleiste"},
        {"erster-start", kern::uebersetzen("window.first"),
         "erster-start.html 720x760 min 560x320 rahmen aenderbar taskleiste"},
        {"ueber", kern::uebersetzen("window.about"), "ueber.html 520x520 min 440x320 rahmen aenderbar taskleiste"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.label);
        fenster_zeigen(app_, fall.label);
        const auto plan = huelle_->fensterplan(fall.label);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->label, fall.label);
        EXPECT_EQ(plan->titel, fall.titel);
        EXPECT_NE(plan->titel, "");
        EXPECT_EQ(beschreibung(*plan), fall.plan);
        EXPECT_EQ(huelle_->fensterjournal().back(), (Vorgang{"fokussieren", fall.label, true}));
    }
    EXPECT_EQ(huelle_->fenster_labels().size(), 6U);
}

TEST_F(FensterTest, TitleInTheLanguageOfTheMomentOfBuilding) {
    kern::sprache_setzen("en");
    fenster_zeigen(app_, "einstellungen");
    kern::sprache_setzen("de");
    EXPECT_EQ(huelle_->fenster_lage("einstellungen")->titel, kern::uebersetzen_in("en", "window.settings"));
    huelle_->fenster_schliessen("einstellungen");
    fenster_zeigen(app_, "einstellungen");
    EXPECT_EQ(huelle_->fenster_lage("einstellungen")->titel, kern::uebersetzen_in("de", "window.settings"));
    EXPECT_NE(kern::uebersetzen_in("de", "window.settings"), kern::uebersetzen_in("en", "window.settings"));
}

// Every request is made even when one before it fails.
TEST_F(FensterTest, ExistingWindowIsShownRestoredAndFocusedNotBuiltAgain) {
    fenster_zeigen(app_, "haupt");
    huelle_->fenster_verbergen("haupt");
    huelle_->minimieren("haupt");
    huelle_->fehlschlagen_lassen("einblenden", "haupt");
    const auto vorher = huelle_->fensterjournal().size();

    fenster_zeigen(app_, "haupt");
    const auto journal = huelle_->fensterjournal();
    EXPECT_EQ(
        std::vector<Vorgang>(journal.begin() + static_cast<std::ptrdiff_t>(vorher), journal.end()),
        (std::vector<Vorgang>{
            {"einblenden", "haupt", false}, {"wiederherstellen", "haupt", true}, {"fokussieren", "haupt", true}}));
    EXPECT_EQ(huelle_->fenster_lage("haupt"), (Fensterlage{false, false, "kerbo"}));

    fenster_zeigen(app_, "haupt");
    EXPECT_EQ(huelle_->fenster_lage("haupt"), (Fensterlage{true, false, "kerbo"}));
}

TEST_F(FensterTest, UnknownLabelAndFailedBuildDoNothingMore) {
    for (const std::string label : {"", "Haupt", "xyz", "haupt "}) fenster_zeigen(app_, label);
    EXPECT_TRUE(huelle_->fensterjournal().empty());

    huelle_->fehlschlagen_lassen("bauen", "ueber");
    fenster_zeigen(app_, "ueber");
    EXPECT_EQ(huelle_->fensterjournal(), (std::vector<Vorgang>{{"bauen", "ueber", false}}));
    EXPECT_FALSE(huelle_->fenster_existiert("ueber"));
}

// Two opens of one label from other threads build one window: the look-up and the build run together on the main
// thread, in the order the opens were queued.
TEST_F(FensterTest, OpensFromOtherThreadsRunOnTheMainThreadAndBuildOnce) {
    std::thread erster([app = app_] { fenster_zeigen(app, "einstellungen"); });
    std::thread zweiter([app = app_] { fenster_zeigen(app, "einstellungen"); });
    erster.join();
    zweiter.join();
    EXPECT_FALSE(huelle_->fenster_existiert("einstellungen"));
    EXPECT_EQ(huelle_->pumpen(), 2U);
    EXPECT_EQ(huelle_->fensterjournal(), (std::vector<Vorgang>{{"bauen", "einstellungen", true},
                                                               {"fokussieren", "einstellungen", true},
                                                               {"einblenden", "einstellungen", true},
                                                               {"wiederherstellen", "einstellungen", true},
                                                               {"fokussieren", "einstellungen", true}}));
}

}  // namespace
}  // namespace kerbo::app

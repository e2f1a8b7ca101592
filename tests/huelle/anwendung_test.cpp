// The application handle's shared states and the events: every window, hidden ones too, from any thread.
#include "app/huelle/anwendung.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "tests/gemeinsam/huelle_attrappe.hpp"

namespace kerbo::app {
namespace {

using Ereignis = HuelleAttrappe::Ereignis;

struct Zaehler {
    int wert = 0;
};
struct Anderer {
    int wert = 0;
};

Fensterplan plan(std::string label) {
    Fensterplan p;
    p.label = std::move(label);
    p.seite = p.label + ".html";
    return p;
}

TEST(Anwendung, StatesByTypeSharedByEveryCopy) {
    Anwendung app(std::make_shared<HuelleAttrappe>());
    const Anwendung kopie = app;
    EXPECT_FALSE(kopie.hat<Zaehler>());
    EXPECT_EQ(kopie.zustand<Zaehler>(), nullptr);
    EXPECT_EQ(kopie.kern(), nullptr);

    app.registrieren(std::make_shared<Zaehler>(Zaehler{7}));
    ASSERT_TRUE(kopie.hat<Zaehler>());
    EXPECT_EQ(kopie.zustand<Zaehler>()->wert, 7);
    EXPECT_FALSE(kopie.hat<Anderer>());

    std::thread([kopie] { kopie.zustand<Zaehler>()->wert = 8; }).join();
    EXPECT_EQ(app.zustand<Zaehler>()->wert, 8);
}

class EreignisTest : public ::testing::Test {
  protected:
    std::shared_ptr<HuelleAttrappe> huelle_ = std::make_shared<HuelleAttrappe>();
    Anwendung app_{huelle_};
};

TEST_F(EreignisTest, ReachesEveryExistingWindowHiddenOnesToo) {
    ereignis_senden(app_, ereignis_bausteine_geaendert);
    ASSERT_TRUE(huelle_->fenster_bauen(plan("haupt")).has_value());
    ASSERT_TRUE(huelle_->fenster_bauen(plan("suche")).has_value());
    huelle_->fenster_verbergen("suche");
    ASSERT_TRUE(huelle_->fenster_bauen(plan("einstellungen")).has_value());
    huelle_->minimieren("einstellungen");

    kern::Json status = kern::Json::object();
    status["pause"] = true;
    status["text"] = "Grüße";
    ereignis_senden(app_, ereignis_status_geaendert, status);
    ereignis_senden(app_, ereignis_aktualisierung_bereit, "0.3.0");

    const std::vector<std::string> alle{"haupt", "suche", "einstellungen"};
    EXPECT_EQ(huelle_->ereignisse(),
              (std::vector<Ereignis>{{"bausteine-geaendert", "null", {}},
                                     {"status-geaendert", R"({"pause":true,"text":"Grüße"})", alle},
                                     {"aktualisierung-bereit", R"("0.3.0")", alle}}));
}

// A page that cannot take the event is skipped; the others still get it and the sender learns nothing.
TEST_F(EreignisTest, FailedDeliveryIsSkipped) {
    ASSERT_TRUE(huelle_->fenster_bauen(plan("haupt")).has_value());
    ASSERT_TRUE(huelle_->fenster_bauen(plan("eingabe")).has_value());
    huelle_->fehlschlagen_lassen("ereignis", "haupt");
    ereignis_senden(app_, ereignis_eingabe_geoeffnet);
    ereignis_senden(app_, ereignis_eingabe_geoeffnet);
    EXPECT_EQ(huelle_->ereignisse(), (std::vector<Ereignis>{{"eingabe-geoeffnet", "null", {"eingabe"}},
                                                            {"eingabe-geoeffnet", "null", {"haupt", "eingabe"}}}));
}

// From another thread an event is queued to the main thread and reaches the windows that exist when it is carried
// out there; the sender never waits for it.
TEST_F(EreignisTest, FromAnotherThreadItIsCarriedOutOnTheMainThread) {
    ASSERT_TRUE(huelle_->fenster_bauen(plan("haupt")).has_value());
    std::thread([app = app_] { ereignis_senden(app, ereignis_konto_geaendert); }).join();
    EXPECT_TRUE(huelle_->ereignisse().empty());
    EXPECT_EQ(huelle_->wartende_aufgaben(), 1U);

    ASSERT_TRUE(huelle_->fenster_bauen(plan("ueber")).has_value());
    huelle_->fenster_schliessen("haupt");
    EXPECT_EQ(huelle_->pumpen(), 1U);
    EXPECT_EQ(huelle_->ereignisse(), (std::vector<Ereignis>{{"konto-geaendert", "null", {"ueber"}}}));
    EXPECT_TRUE(huelle_->verstoesse().empty());
}

}  // namespace
}  // namespace kerbo::app

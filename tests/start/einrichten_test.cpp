// The setup and the shell's handlers on the recording shell, with the real store and account state on temporary
// folders: the order's visible results, the tray, closing, second launches and failed starts.
#include "app/start/einrichten.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/konto/konto/konto.hpp"
#include "app/speicher/kern.hpp"
#include "kern/sprache.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/gemeinsam/befehlsumgebung.hpp"
#include "tests/gemeinsam/huelle_attrappe.hpp"
#include "tests/gemeinsam/leerer_schluesselbund.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/tiefes_json.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::LeererSchluesselbund;

class Einrichten : public testing::Test {
  protected:
    Einrichten() { fs::create_directories(basis_); }
    ~Einrichten() override {
        if (const auto platz = app_.beobachter()) app_.registrieren<BeobachterPlatz>(nullptr);
        app_.laeufer().warten_bis_leer(5s);
    }

    void einstellungen(std::string_view json) { ordner_.datei("konfig/einstellungen.json", json); }

    Einrichtung einrichtung(bool mit_basis = true) {
        return Einrichtung{
            .anwendungsordner = [this]() -> std::expected<fs::path, std::string> { return ordner_ / "konfig"; },
            .umgebung = [this, mit_basis](std::string_view name) -> std::optional<std::string> {
                if (name == "KERBO_BASIS" && mit_basis) return basis_.string();
                if (name == "HOME") return (ordner_ / "heim").string();
                return std::nullopt;
            },
            .schluesselbund = std::make_shared<LeererSchluesselbund>(),
            .motorumgebung = {},
            .statuswaechter = {},
            .planer = {},
        };
    }

    std::vector<std::string> gebaut() const {
        std::vector<std::string> labels;
        for (const auto& v : huelle_->fensterjournal()) {
            if (v.vorgang == "bauen" && v.gelungen) labels.push_back(v.label);
        }
        return labels;
    }

    // A page command through the dispatcher, answered from the main thread or a task: its answer as text.
    std::string rufen(std::string name) {
        const auto antworten = std::make_shared<test::Antworten>();
        befehl_bedienen(app_, Befehlsanfrage{.name = std::move(name),
                                             .nutzlast = std::string("{}"),
                                             .fenster = "einstellungen",
                                             .antwort = Antwortkanal([antworten](Befehlsergebnis ergebnis) {
                                                 std::lock_guard sperre(antworten->sperre);
                                                 antworten->ergebnisse.push_back(std::move(ergebnis));
                                             })});
        huelle_->pumpen_bis([&] { return antworten->anzahl() > 0 && app_.laeufer().laufend() == 0; },
                            test::antwortgrenze);
        std::lock_guard sperre(antworten->sperre);
        return antworten->ergebnisse.empty() ? "(none)" : test::als_text(antworten->ergebnisse.front());
    }

    test::TempOrdner ordner_;
    fs::path basis_ = ordner_ / "Texte";
    std::shared_ptr<HuelleAttrappe> huelle_ = std::make_shared<HuelleAttrappe>();
    Anwendung app_{huelle_};
};

TEST_F(Einrichten, BuildsTheStateTheTrayAndTheHotkeyAndOpensTheFirstStartOnlyWithoutABase) {
    struct Fall {
        std::string_view name;
        std::string_view einstellungen;
        bool mit_basis;
        std::vector<std::string> fenster;
    };
    const Fall faelle[] = {
        {"first start, no base from the environment", "{}", false, {"erster-start"}},
        {"first start with a base from the environment", "{}", true, {}},
        {"first start done", R"({"erster_start_erledigt": true})", false, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        huelle_ = std::make_shared<HuelleAttrappe>();
        app_ = Anwendung(huelle_);
        einstellungen(fall.einstellungen);
        const auto lauf = einrichten(app_, einrichtung(fall.mit_basis));
        ASSERT_TRUE(lauf) << lauf.error();
        EXPECT_EQ(gebaut(), fall.fenster);
        EXPECT_NE(app_.kern(), nullptr);
        EXPECT_NE(app_.zustand<Konto>(), nullptr);
        EXPECT_NE(app_.zustand<TrayMenue>(), nullptr);
        EXPECT_EQ(huelle_->tastenkombinationen(), std::vector<std::string>{"CommandOrControl+Shift+Space"});
        EXPECT_TRUE(huelle_->verstoesse().empty());
        app_.registrieren<BeobachterPlatz>(nullptr);
    }

    const auto tray = huelle_->tray();
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->id, "kerbo");
    EXPECT_EQ(tray->tooltip, "kerbo 0.2.0");
    using A = Trayeintrag::Art;
    const std::vector<Trayeintrag> erwartet{
        {A::text, "status", kern::uebersetzen("menu.status_start"), false, false},
        {A::trenner, "", "", true, false},
        {A::text, "oeffnen", kern::uebersetzen("menu.open"), true, false},
        {A::text, "suche", kern::uebersetzen("menu.search"), true, false},
        {A::haken, "pause", kern::uebersetzen("menu.pause"), true, false},
        {A::text, "basis", kern::uebersetzen("menu.base"), true, false},
        {A::trenner, "", "", true, false},
        {A::text, "einstellungen", kern::uebersetzen("menu.settings"), true, false},
        {A::text, "ueber", kern::uebersetzen("menu.about"), true, false},
        {A::trenner, "", "", true, false},
        {A::text, "beenden", kern::uebersetzen("menu.quit"), true, false},
    };
    EXPECT_EQ(tray->eintraege, erwartet);
}

// A settings file nested deeper than any the program writes is a broken one: the start goes on with the defaults.
TEST_F(Einrichten, ASettingsFileNestedTooDeepGivesTheDefaults) {
    einstellungen("{" + test::tiefes_mitglied("theme") + R"(,"first_run_done":true,"hotkey":"Ctrl+K"})");
    const auto lauf = einrichten(app_, einrichtung(false));
    ASSERT_TRUE(lauf) << lauf.error();
    ASSERT_NE(app_.kern(), nullptr);
    EXPECT_EQ(app_.kern()->einstellungen(), einstellungen_standard());
    EXPECT_EQ(gebaut(), std::vector<std::string>{"erster-start"});
    EXPECT_EQ(huelle_->tastenkombinationen(), std::vector<std::string>{"CommandOrControl+Shift+Space"});
}

TEST_F(Einrichten, FailedStarts) {
    struct Fall {
        std::string_view name;
        std::function<void(Einrichtung&, HuelleAttrappe&)> vorbereiten;
        std::string fehler;
    };
    const Fall faelle[] = {
        {"no application folder",
         [](Einrichtung& e, HuelleAttrappe&) {
             e.anwendungsordner = []() -> std::expected<fs::path, std::string> {
                 return std::unexpected("kein Ordner");
             };
         },
         "kein Ordner"},
        {"the tray cannot be built", [](Einrichtung&, HuelleAttrappe& h) { h.tray_fehlschlagen_lassen("kein Tray"); },
         "kein Tray"},
        {"no window icon", [](Einrichtung& e, HuelleAttrappe&) { e.symbol_vorhanden = [] { return false; }; },
         "Symbol fehlt"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        huelle_ = std::make_shared<HuelleAttrappe>();
        app_ = Anwendung(huelle_);
        Einrichtung e = einrichtung();
        fall.vorbereiten(e, *huelle_);
        const auto lauf = einrichten(app_, e);
        ASSERT_FALSE(lauf);
        EXPECT_EQ(lauf.error(), fall.fehler);
        EXPECT_TRUE(huelle_->fenster_labels().empty());
        EXPECT_TRUE(huelle_->tastenkombinationen().empty());
    }
}

// The tray icon tells the user that the program is ready: by then typed abbreviations must be seen, also when the
// hooks take a while to come up on their thread.
TEST_F(Einrichten, TheHooksObserveBeforeTheTrayIsBuilt) {
    class LangsameTasten final : public plattform::Tasten {
      public:
        explicit LangsameTasten(std::shared_ptr<plattform::sim::Welt> welt) : welt_(std::move(welt)) {}
        plattform::Beobachtungsende beobachten(plattform::Tastenmelder tasten, plattform::Mausmelder maus) override {
            std::this_thread::sleep_for(300ms);
            return welt_->beobachten(std::move(tasten), std::move(maus));
        }
        void beenden() override { welt_->beenden(); }
        bool beobachtet() override { return welt_->beobachtet(); }
        void senden(std::span<const plattform::Tastensatz> saetze) override { welt_->senden(saetze); }

      private:
        std::shared_ptr<plattform::sim::Welt> welt_;
    };
    const auto welt = plattform::sim::Welt::neu();
    Einrichtung e = einrichtung();
    e.motorumgebung = [welt] {
        plattform::Arbeitsplatz platz = welt->arbeitsplatz();
        platz.tasten = std::make_shared<LangsameTasten>(welt);
        return std::make_shared<Motorumgebung>(platz);
    };
    const auto lauf = einrichten(app_, e);
    ASSERT_TRUE(lauf) << lauf.error();
    EXPECT_TRUE(huelle_->tray());
    EXPECT_TRUE(welt->beobachtet());
}

TEST_F(Einrichten, ARefusedHotkeyIsNoFailedStart) {
    huelle_->kombination_verweigern("CommandOrControl+Shift+Space", "belegt");
    const auto lauf = einrichten(app_, einrichtung());
    ASSERT_TRUE(lauf) << lauf.error();
    EXPECT_TRUE(huelle_->tastenkombinationen().empty());
    EXPECT_TRUE(huelle_->tray());
}

TEST_F(Einrichten, WithoutACredentialStoreTheAccountIsLoggedOut) {
    Einrichtung e = einrichtung();
    e.schluesselbund = nullptr;
    const auto lauf = einrichten(app_, e);
    ASSERT_TRUE(lauf) << lauf.error();
    ASSERT_NE(app_.zustand<Konto>(), nullptr);
    EXPECT_FALSE(app_.zustand<Konto>()->ist_angemeldet());
    EXPECT_EQ(rufen("konto_abmelden"), "=null");
    EXPECT_FALSE(app_.zustand<Konto>()->ist_angemeldet());
}

// The settings page's update section and the main window reach the updater through the handle the setup
// registers, which reads the last search from the setup's application folder; the built-in key is empty.
TEST_F(Einrichten, TheUpdateCommandsReachTheUpdaterThroughTheSetupsHandle) {
    ordner_.datei("konfig/aktualisierung", "1700000000");
    ASSERT_TRUE(einrichten(app_, einrichtung()));
    struct Fall {
        std::string_view befehl;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"aktualisierung_sicht", R"(={"stand":"aus","version":null,"gesucht":1700000000})"},
        {"aktualisierung_suchen", R"(={"stand":"aus","version":null,"gesucht":null})"},
        {"aktualisierung_installieren", "=false"},
        {"aktualisierung_bereit", "=null"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.befehl);
        EXPECT_EQ(rufen(std::string(fall.befehl)), fall.erwartet);
    }
}

TEST_F(Einrichten, TrayClicksClosingAndSecondLaunches) {
    einstellungen("{}");
    ASSERT_TRUE(einrichten(app_, einrichtung()));
    huelle_->schliesshandler_setzen([this](const std::string& label) { return schliessen_abfangen(app_, label); });
    huelle_->zweitstarthandler_setzen(
        [this](const std::vector<std::string>& a, const std::string& o) { haupt_zeigen(app_, a, o); });

    // Before the first start is done a second launch shows the welcome window, afterwards the main window.
    huelle_->zweitstart({"--umschreiben", "a", "b"}, "/");
    EXPECT_EQ(gebaut(), std::vector<std::string>{"erster-start"});
    auto werte = app_.kern()->einstellungen();
    werte.erster_start_erledigt = true;
    ASSERT_TRUE(app_.kern()->einstellungen_anwenden(werte));
    huelle_->zweitstart({}, "/");
    EXPECT_EQ(gebaut(), (std::vector<std::string>{"erster-start", "haupt"}));

    for (const std::string id : {"oeffnen", "einstellungen", "ueber", "unbekannt", ""}) huelle_->tray_klicken(id);
    huelle_->pumpen();
    EXPECT_EQ(gebaut(), (std::vector<std::string>{"erster-start", "haupt", "einstellungen", "ueber"}));

    // Pausing twice returns to the start, the check mark in step.
    for (const bool erwartet : {true, false}) {
        huelle_->tray_klicken("pause");
        huelle_->pumpen();
        EXPECT_EQ(app_.kern()->pausiert(), erwartet);
        EXPECT_EQ(huelle_->tray()->eintraege[4].haken, erwartet);
    }

    // haupt and suche only hide, with their page; the others go.
    huelle_->tray_klicken("suche");
    huelle_->pumpen();
    for (const std::string label : {"haupt", "suche", "einstellungen", "ueber"}) {
        SCOPED_TRACE(label);
        const bool geschlossen = huelle_->schliessen_anfragen(label);
        const bool bleibt = label == "haupt" || label == "suche";
        EXPECT_EQ(geschlossen, !bleibt);
        EXPECT_EQ(huelle_->fenster_existiert(label), bleibt);
        if (bleibt) {
            EXPECT_FALSE(huelle_->fenster_lage(label)->sichtbar);
        }
    }

    // The hotkey's press opens the search; its release does nothing.
    huelle_->schliessen_anfragen("suche");
    huelle_->tastenhandler_setzen(
        [this](const std::string& k, Tastenzustand z) { tastenkombination_gedrueckt(app_, k, z); });
    huelle_->taste(Tastenzustand::losgelassen);
    huelle_->pumpen();
    EXPECT_FALSE(huelle_->fenster_lage("suche")->sichtbar);
    huelle_->taste(Tastenzustand::gedrueckt);
    huelle_->pumpen();
    EXPECT_TRUE(huelle_->fenster_lage("suche")->sichtbar);

    huelle_->tray_klicken("beenden");
    huelle_->pumpen();
    EXPECT_EQ(huelle_->beendet(), std::vector<int>{0});
    EXPECT_TRUE(huelle_->verstoesse().empty());
}

}  // namespace
}  // namespace kerbo::app

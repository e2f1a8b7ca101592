// The status record and its text, the pause switch, and the monitor run pass by pass: reloads when the base folder
// comes or goes, one status-geaendert per change, the hint lines, tray and tooltip.
#include "app/befehle/status.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/huelle/traymenue.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/json_voll.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/kernumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using test::Kernumgebung;

// With the log switched on.
constexpr std::string_view mit_protokoll = R"({"log":true})";

class StatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kern::sprache_setzen("de");
        // The tray as the setup builds it, with its record registered.
        Trayplan plan{std::string(tray_kennung), "kerbo 0.2.0", {}};
        plan.eintraege.push_back({Trayeintrag::Art::text, "status", "startet", false, false});
        plan.eintraege.push_back({Trayeintrag::Art::haken, "pause", "Pause", true, false});
        ASSERT_TRUE(u_.huelle->tray_bauen(plan, [](const std::string&) {}));
        u_.app.registrieren(std::make_shared<TrayMenue>());
    }

    std::string trayzeile() const { return u_.huelle->tray()->eintraege[0].text; }
    bool pausehaken() const { return u_.huelle->tray()->eintraege[1].haken; }
    std::string tooltip() const { return u_.huelle->tray()->tooltip; }
    std::vector<std::string> protokollzeilen() const { return u_.protokollzeilen(); }

    Kernumgebung u_{std::string(mit_protokoll)};
};

TEST(StatusText, FirstRuleThatAppliesWins) {
    kern::sprache_setzen("de");
    const auto mit = [](auto aendern) {
        Systemstatus status;
        aendern(status);
        return status;
    };
    struct Fall {
        std::string name;
        Systemstatus status;
        std::string text;
    };
    const SichereEingabeInfo terminal{"Terminal", "Fenster schliessen"};
    const SichereEingabeInfo unbekannt{"unbekannt", "irgendwo"};
    const Fall faelle[] = {
        {"active", mit([](Systemstatus&) {}), kern::uebersetzen("status.active")},
        {"paused", mit([](Systemstatus& s) { s.pause = true; }), kern::uebersetzen("status.paused")},
        {"secure input by a named program before pause", mit([&](Systemstatus& s) {
             s.pause = true;
             s.sichere_eingabe = terminal;
         }),
         kern::uebersetzen("status.secure_by", {{"app", "Terminal"}, {"hint", "Fenster schliessen"}})},
        {"secure input by an unknown program", mit([&](Systemstatus& s) { s.sichere_eingabe = unbekannt; }),
         kern::uebersetzen("status.secure_unknown", {{"hint", "irgendwo"}})},
        {"accessibility before secure input", mit([&](Systemstatus& s) {
             s.bedienungshilfen = false;
             s.sichere_eingabe = terminal;
         }),
         kern::uebersetzen("status.no_accessibility")},
        {"input monitoring before accessibility", mit([](Systemstatus& s) {
             s.bedienungshilfen = false;
             s.eingabeueberwachung = false;
         }),
         kern::uebersetzen("status.no_input_monitoring")},
        {"base-folder error itself before the permissions", mit([](Systemstatus& s) {
             s.eingabeueberwachung = false;
             s.pause = true;
             s.basis_fehler = "Basisordner fehlt: /x";
         }),
         "Basisordner fehlt: /x"},
        {"unsupported before everything", mit([](Systemstatus& s) {
             s.plattform_unterstuetzt = false;
             s.basis_fehler = "x";
         }),
         kern::uebersetzen("status.unsupported")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(status_text(fall.status), fall.text);
    }
}

TEST(StatusHinweise, LinesForWhatIsNew) {
    test::Kernumgebung u{std::string(mit_protokoll)};
    Systemstatus gut;
    Systemstatus fehlt = gut;
    fehlt.basis_fehler = "Basisordner fehlt: /a b";
    Systemstatus anderer_fehler = gut;
    anderer_fehler.basis_fehler = "Basisordner fehlt: /c";
    Systemstatus gesperrt = gut;
    gesperrt.sichere_eingabe = SichereEingabeInfo{"Terminal 2", "x"};
    Systemstatus ohne_freigabe = gut;
    ohne_freigabe.bedienungshilfen = false;
    struct Fall {
        std::string name;
        std::optional<Systemstatus> vorher;
        Systemstatus neu;
        std::vector<std::string> zeilen;
    };
    const std::string freigaben = "hinweis freigaben bedienungshilfen=true eingabeueberwachung=true";
    const Fall faelle[] = {
        {"first pass", std::nullopt, gut, {freigaben}},
        {"first pass with an error and secure input",
         std::nullopt,
         [&] {
             Systemstatus s = fehlt;
             s.sichere_eingabe = gesperrt.sichere_eingabe;
             return s;
         }(),
         {R"(hinweis basisordner="Basisordner fehlt: /a b")", freigaben,
          R"(hinweis sichere_eingabe programm="Terminal 2")"}},
        {"nothing new", gut, gut, {}},
        {"error appears", gut, fehlt, {R"(hinweis basisordner="Basisordner fehlt: /a b")"}},
        {"error changes", fehlt, anderer_fehler, {R"(hinweis basisordner="Basisordner fehlt: /c")"}},
        {"error goes away", fehlt, gut, {}},
        {"permission changes",
         gut,
         ohne_freigabe,
         {"hinweis freigaben bedienungshilfen=false eingabeueberwachung=true"}},
        {"secure input ends", gesperrt, gut, {"hinweis sichere_eingabe frei"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        fs::remove(u.protokoll);
        freigaben_protokollieren(fall.vorher, fall.neu);
        EXPECT_EQ(u.protokollzeilen(), fall.zeilen);
    }
}

TEST_F(StatusTest, RecordNamesTheBaseFolderFromTheEnvironmentAndTheLogFile) {
    const std::string antwort = u_.rufen("status");
    ASSERT_TRUE(antwort.starts_with("=")) << antwort;
    const std::string basis = u_.basis.native();
    EXPECT_EQ(antwort, R"(={"version":"0.2.0","pilot":false,"protokoll":true,"protokoll_datei":")" +
                           u_.protokoll.native() + R"(","pause":false,"basis":")" + basis +
                           R"(","basis_aus_umgebung":true,"basis_fehler":")" +
                           kern::uebersetzen("base.missing", {{"path", basis}}) +
                           R"(","bedienungshilfen":true,"eingabeueberwachung":true,"sichere_eingabe":null,)"
                           R"("plattform_unterstuetzt":true})");
}

TEST_F(StatusTest, PauseSwitchLogsRenewsTheTrayAndTellsEveryTime) {
    fs::create_directories(u_.basis);
    u_.kern->neu_laden();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(u_.rufen("pause_setzen", R"({"pause":true})"), "=null");
    EXPECT_TRUE(u_.kern->pausiert());
    EXPECT_TRUE(pausehaken());
    EXPECT_EQ(trayzeile(), kern::uebersetzen("status.paused"));
    EXPECT_EQ(u_.rufen("pause_setzen", R"({"pause":false})"), "=null");
    EXPECT_FALSE(pausehaken());
    EXPECT_EQ(trayzeile(), kern::uebersetzen("status.active"));
    EXPECT_EQ(protokollzeilen(),
              (std::vector<std::string>{"hinweis pause an", "hinweis pause an", "hinweis pause aus"}));

    const auto ereignisse = u_.huelle->ereignisse();
    ASSERT_EQ(ereignisse.size(), 3U);
    for (const auto& ereignis : ereignisse) EXPECT_EQ(ereignis.name, "status-geaendert");
    EXPECT_EQ(ereignisse[0].nutzlast, kern::json_kompakt(systemstatus_json([&] {
                  Systemstatus s = status_erheben(*u_.kern);
                  s.pause = true;
                  return s;
              }())));
    EXPECT_EQ(ereignisse[2].nutzlast, kern::json_kompakt(systemstatus_json(status_erheben(*u_.kern))));
}

TEST_F(StatusTest, PauseSwitchWithoutATrayStillTells) {
    u_.app.registrieren<TrayMenue>(nullptr);
    EXPECT_EQ(u_.rufen("pause_setzen", R"({"pause":true})"), "=null");
    EXPECT_EQ(trayzeile(), "startet");
    EXPECT_EQ(u_.ereignisnamen(), std::vector<std::string>{"status-geaendert"});
}

TEST_F(StatusTest, MonitorPassesFollowTheBaseFolder) {
    fs::create_directories(u_.basis / "G");
    u_.ordner.datei("basis/G/a.md", "---\ntitle: A\n---\nx\n");
    u_.kern->neu_laden();
    fs::remove(u_.protokoll);
    Statuswaechter waechter(u_.app);
    const std::string aktiv = kern::uebersetzen("status.active");
    const std::string fehlt = kern::uebersetzen("base.missing", {{"path", u_.basis.native()}});
    const std::string freigaben = "hinweis freigaben bedienungshilfen=true eingabeueberwachung=true";
    struct Schritt {
        std::string name;
        std::function<void()> vorher;
        std::vector<std::string> ereignisse;  // sent by this pass
        std::vector<std::string> zeilen;      // logged by this pass
        std::string trayzeile;
    };
    const Schritt schritte[] = {
        {"first pass always counts as a change", [] {}, {"status-geaendert"}, {freigaben}, aktiv},
        {"nothing changed", [] {}, {}, {}, aktiv},
        {"base folder removed",
         [&] { fs::remove_all(u_.basis); },
         {"bausteine-geaendert", "status-geaendert"},
         {"hinweis basisordner=" + protokollfeld(fehlt)},
         fehlt},
        {"still removed", [] {}, {}, {}, fehlt},
        {"made again",
         [&] { fs::create_directories(u_.basis); },
         {"bausteine-geaendert", "status-geaendert"},
         {},
         aktiv},
        {"paused from elsewhere",
         [&] { u_.kern->pause_setzen(true); },
         {"status-geaendert"},
         {},
         kern::uebersetzen("status.paused")},
    };
    for (const Schritt& schritt : schritte) {
        SCOPED_TRACE(schritt.name);
        schritt.vorher();
        const std::size_t ereignisse_vorher = u_.ereignisnamen().size();
        const std::size_t zeilen_vorher = protokollzeilen().size();
        waechter.durchgang();
        const auto namen = u_.ereignisnamen();
        EXPECT_EQ(std::vector<std::string>(namen.begin() + static_cast<std::ptrdiff_t>(ereignisse_vorher), namen.end()),
                  schritt.ereignisse);
        const auto zeilen = protokollzeilen();
        EXPECT_EQ(std::vector<std::string>(zeilen.begin() + static_cast<std::ptrdiff_t>(zeilen_vorher), zeilen.end()),
                  schritt.zeilen);
        EXPECT_EQ(trayzeile(), schritt.trayzeile);
        EXPECT_EQ(tooltip(), "kerbo 0.2.0: " + schritt.trayzeile);
        EXPECT_EQ(pausehaken(), u_.kern->pausiert());
    }
    // The last reload saw the folder made again, empty.
    EXPECT_TRUE(u_.kern->bestand()->inhalt.bausteine.empty());
    EXPECT_FALSE(u_.kern->bestand()->inhalt.fehler);
}

TEST_F(StatusTest, MonitorEventCarriesTheRecord) {
    Statuswaechter waechter(u_.app);
    waechter.durchgang();
    const auto ereignisse = u_.huelle->ereignisse();
    ASSERT_EQ(ereignisse.size(), 1U);
    EXPECT_EQ(ereignisse[0].nutzlast, kern::json_kompakt(systemstatus_json(status_erheben(*u_.kern))));
}

TEST_F(StatusTest, MonitorLoopWaitsBetweenPassesAndKeepsItsMemory) {
    int wartezeiten = 0;
    status_waechter(u_.app, [&] {
        ++wartezeiten;
        if (wartezeiten == 2) u_.kern->pause_setzen(true);
        return wartezeiten < 4;
    });
    // Four passes: the first and the one after the pause sent a status each.
    EXPECT_EQ(wartezeiten, 4);
    EXPECT_EQ(u_.ereignisnamen(), (std::vector<std::string>{"status-geaendert", "status-geaendert"}));
}

// The monitor thread never ends, so it runs in a child process, which ends with it.
TEST_F(StatusTest, MonitorThreadTellsThroughTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto starten = [&] {
        status_waechter_starten(u_.app);
        const bool gemeldet =
            u_.huelle->pumpen_bis([&] { return !u_.ereignisnamen().empty(); }, std::chrono::seconds(5));
        const bool tray = trayzeile() == u_.kern->bestand()->inhalt.fehler.value_or("");
        std::_Exit(gemeldet && tray && u_.huelle->verstoesse().empty() ? 0 : 1);
    };
    EXPECT_EXIT(starten(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kerbo::app

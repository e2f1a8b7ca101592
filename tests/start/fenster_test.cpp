// The program's windows from a cold start, as a user meets them beside a text program on a desktop with a tray
// host: what is typed right after the hotkey or a fill-in snippet's abbreviation reaches the window being opened,
// Esc closes the search at any moment, closed windows give their web processes back, and the pages are an
// application's windows (no browser menu, the program's dark theme around them).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kern/sprache.hpp"
#include "tests/gemeinsam/prozessbaum.hpp"
#include "tests/start/benutzung.hpp"

namespace kerbo::x11test {
namespace {

using Uhr = std::chrono::steady_clock;

// Every part of this text is the title of a snippet whose text is that part between "=", and the shorter titles
// come first: the first hit of a search, which Enter inserts, names the text in the search field exactly.
constexpr std::string_view suchtext = "01234";

// A plain snippet that shows when the program reads the keys, and a fill-in snippet.
constexpr std::string_view probe = "qjx";
constexpr std::string_view formular = "qjf";

std::string treffer(std::string_view text) {
    return "=" + std::string(text) + "=";
}

class Fenster : public Programmumfeld {
  protected:
    explicit Fenster(const std::string& thema = "system")
        : Programmumfeld(R"({"log": true, "first_run_done": true, "language": "de", "theme": ")" + thema + R"("})") {
        baustein("Leer/leer.md", "title: leer\n", treffer("leer"));
        for (std::size_t laenge = 1; laenge <= suchtext.size(); ++laenge) {
            for (std::size_t von = 0; von + laenge <= suchtext.size(); ++von) {
                const std::string teil(suchtext.substr(von, laenge));
                baustein("Suche/" + std::to_string(laenge) + "-" + teil + ".md", "title: \"" + teil + "\"\n",
                         treffer(teil));
            }
        }
        baustein("Texte/probe.md", "title: Probe\nshortcut: \"" + std::string(probe) + "\"\nexpand: immediate\n", "ok");
        baustein("Texte/gruss.md", "title: Gruss\nshortcut: \"" + std::string(formular) + "\"\nexpand: immediate\n",
                 "Hallo {input:Name}!");
        kern::sprache_setzen("de");
    }

    // The program from a cold start with its tray icon shown, the text program in front, and the keys read: no
    // window of the program was ever built.
    void starten() {
        host_.emplace("/usr/bin/trayer", std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype",
                                                                  "pixel", "--width", "200", "--height", "22"});
        const auto tray = test::warten_bis([&] { return trayfenster(host_->pid()); }, grenze, takt);
        ASSERT_TRUE(tray) << "the tray host did not start";
        programm_.emplace(KERBO_PROGRAMM, std::vector<std::string>{}, umgebung());
        icon_ = test::warten_bis([&] { return symbol(*tray, pid()); }, 4 * grenze, takt);
        ASSERT_TRUE(icon_) << "no tray icon";
        tipper_ = Tipper::verbinden();
        ASSERT_NE(tipper_, nullptr);
        ziel_.emplace();
        ASSERT_TRUE(ziel_->bereit());
        // The key hook may start a moment after the tray: the plain snippet shows when it reads.
        bool liest = false;
        for (auto warte = 500ms; !liest && warte <= grenze; warte *= 2) {
            ziel_->leeren();
            tipper_->tippen(probe, {20ms, 10ms});
            liest = ziel_->warten_auf("ok", warte);
        }
        ASSERT_TRUE(liest) << ziel_->text();
        ziel_->leeren();
        ASSERT_FALSE(fenster(pid(), "suche", true)) << "a window was built before the test";
    }

    pid_t pid() const { return programm_->pid(); }

    void tastenkombination() {
        tipper_->druecken("Control_L");
        tipper_->druecken("Shift_L");
        taste(*tipper_, "space");
        tipper_->loslassen("Shift_L");
        tipper_->loslassen("Control_L");
    }

    // A second launch, which asks the running program for its main window.
    void zweitstart() {
        Kind zweiter(KERBO_PROGRAMM, {}, umgebung());
        EXPECT_EQ(zweiter.beenden(), 0);
    }

    ~Fenster() {
        ziel_.reset();
        if (programm_) programm_->beenden(false);
    }

    std::optional<Kind> host_;
    std::optional<Kind> programm_;
    std::optional<Window> icon_;
    std::unique_ptr<Tipper> tipper_;
    std::optional<Zielfenster> ziel_;
};

// The pause between the hotkey (or the abbreviation) and the first key typed, in milliseconds.
class Tasten : public Fenster, public testing::TestWithParam<int> {};

TEST_P(Tasten, KeysTypedRightAfterTheHotkeyReachTheSearchFieldInOrder) {
    starten();
    tastenkombination();
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    ASSERT_TRUE(tipper_->tippen(std::string(suchtext) + "\n", {100ms, 40ms}));
    // Nothing reached the text program but the snippet the whole text finds.
    EXPECT_TRUE(ziel_->warten_auf(treffer(suchtext))) << ziel_->text();
    EXPECT_EQ(befehlsfehler(), "");
}

INSTANTIATE_TEST_SUITE_P(Pausen, Tasten, testing::Values(0, 100, 300));

// The moment of Esc after the hotkey, in milliseconds.
class Esc : public Fenster, public testing::TestWithParam<int> {};

TEST_P(Esc, ClosesTheSearchAndGivesTheKeyboardBack) {
    starten();
    tastenkombination();
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    taste(*tipper_, "Escape");
    // The search was built and is not shown; nor does it show while its page gets ready and has the Esc.
    EXPECT_TRUE(
        test::warten_bis([&] { return fenster(pid(), "suche", true) && !fenster(pid(), "suche"); }, grenze, takt))
        << "the search stays open";
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(fenster(pid(), "suche")) << "the search came back";
    // What is typed now goes to the text program again.
    ASSERT_TRUE(tipper_->tippen("ab", {100ms, 40ms}));
    EXPECT_TRUE(ziel_->warten_auf("ab")) << ziel_->text();
    // The search opens again, with an empty field, once its page has had the Esc.
    tastenkombination();
    ASSERT_TRUE(tipper_->tippen("0\n", {100ms, 40ms}));
    EXPECT_TRUE(ziel_->warten_auf("ab" + treffer("0"))) << ziel_->text();
}

INSTANTIATE_TEST_SUITE_P(Momente, Esc, testing::Values(0, 200, 500, 1000));

class Programmfenster : public Fenster, public testing::Test {};

// The main window and the search, hidden when closed, go with the web processes a while after; shown again, each is
// built anew.
TEST_F(Programmfenster, AMinuteAfterTheLastWindowClosedItsWebProcessesHaveEnded) {
    starten();
    tastenkombination();
    gezeigt(pid(), "suche", kern::uebersetzen("window.search"));
    zweitstart();
    gezeigt(pid(), "haupt", "kerbo");
    ASSERT_GT(test::webprozesse(pid()), 0);
    schliessen_bitten(pid(), "suche");
    schliessen_bitten(pid(), "haupt");
    const auto geschlossen = Uhr::now();

    const auto ende = test::warten_bis(
        [&]() -> std::optional<Uhr::time_point> {
            if (test::webprozesse(pid()) > 0 || fenster(pid(), "haupt", true) || fenster(pid(), "suche", true))
                return std::nullopt;
            return Uhr::now();
        },
        90s, takt);
    ASSERT_TRUE(ende) << test::webprozesse(pid()) << " web processes left";
    EXPECT_LE(*ende - geschlossen, 60s);

    // The search from the main window inserts into the text program the search was first opened over.
    zweitstart();
    gezeigt(pid(), "haupt", "kerbo");
    tastenkombination();
    ASSERT_TRUE(tipper_->tippen("0\n", {100ms, 40ms}));
    EXPECT_TRUE(ziel_->warten_auf(treffer("0"))) << ziel_->text();
    EXPECT_EQ(befehlsfehler(), "");
}

// A name typed while the form is being built goes into its first field. The abbreviation is erased before the
// form's window can take the keys: what is typed before that (within the moment the program needs to see the
// abbreviation) still goes to the text program.
TEST_F(Programmfenster, ANameTypedRightAfterAFillInAbbreviationFillsTheForm) {
    starten();
    tipper_->tippen(formular, {20ms, 10ms});
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(tipper_->tippen("Anna\n", {100ms, 40ms}));
    EXPECT_TRUE(ziel_->warten_auf("Hallo Anna!")) << ziel_->text();
    EXPECT_EQ(befehlsfehler(), "");
}

// A right click opens no browser menu (back, reload): only a text field has its menu.
TEST_F(Programmfenster, ARightClickOpensNoBrowserMenu) {
    starten();
    tastenkombination();
    gezeigt(pid(), "suche", kern::uebersetzen("window.search"));
    const auto suche = fenster(pid(), "suche");
    ASSERT_TRUE(suche);
    // The middle of the search lies on its list of hits.
    tipper_->zeiger_auf(*suche);
    tipper_->klicken(3);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(menue(pid())) << "a menu opened on the list";
    // The field with the focus has its menu.
    taste(*tipper_, "Menu");
    EXPECT_TRUE(test::warten_bis([&] { return menue(pid()); }, grenze, takt)) << "no menu in the text field";
    taste(*tipper_, "Escape");
}

class DunklesThema : public Fenster, public testing::Test {
  protected:
    DunklesThema() : Fenster("dark") {}
};

// What the shell draws itself follows the program's theme, as the lists the pages open do: the tray menu is dark.
TEST_F(DunklesThema, TheTrayMenuIsDark) {
    starten();
    const auto geoeffnet = test::warten_bis(
        [&]() -> std::optional<Window> {
            tipper_->zeiger_auf(*icon_);
            tipper_->klicken(1);
            return test::warten_bis([&] { return menue(pid()); }, 2s, takt);
        },
        grenze, takt);
    ASSERT_TRUE(geoeffnet) << "the menu did not open";
    // Drawn: its texts show in more than one colour.
    ASSERT_TRUE(test::warten_bis([&] { return anzeige_.farben(*geoeffnet, 8) >= 8; }, grenze, takt));
    EXPECT_LT(anzeige_.helligkeit(*geoeffnet), 100.0);
    taste(*tipper_, "Escape");
}

}  // namespace
}  // namespace kerbo::x11test

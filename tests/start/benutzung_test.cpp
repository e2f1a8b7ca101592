// The program as a user meets it: the real kerbo binary with its real setup on a desktop of its own with a tray
// host, on temporary folders, in each of the four languages: the tray icon at the host's size, its menu inside the
// screen, each window opened from the tray drawn with no failed command in the log, the hotkey opening the search,
// an abbreviation expanded in a GTK text program, and "quit" ending the process.
#include "tests/start/benutzung.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kern/sprache.hpp"

namespace kerbo::x11test {
namespace {

namespace fs = std::filesystem;

// A snippet whose abbreviation types on every layout without Shift or AltGr.
constexpr std::string_view kuerzel = "qjx";
constexpr std::string_view text = "ok";

// The tray menu's entries below its status line, as the keyboard reaches them from the top.
enum class Eintrag { oeffnen = 1, suche, pause, basis, einstellungen, ueber, beenden };

class Benutzung : public testing::TestWithParam<std::string>, protected Programmumfeld {
  protected:
    Benutzung() : Programmumfeld(R"({"log": true, "first_run_done": true, "language": ")" + GetParam() + R"("})") {
        baustein("Texte/probe.md", "title: Probe\nshortcut: \"" + std::string(kuerzel) + "\"\nexpand: immediate\n",
                 std::string(text));
        kern::sprache_setzen(GetParam());
    }
    ~Benutzung() override { kern::sprache_setzen("de"); }

    // Clicks the icon until the menu is there; its place.
    std::optional<Lage> menue_oeffnen(Tipper& tipper, Window icon, pid_t programm) {
        const auto gefunden = bis([&]() -> std::optional<Window> {
            tipper.zeiger_auf(icon);
            tipper.klicken(1);
            return bis([&] { return menue(programm); }, 2s);
        });
        if (!gefunden) return std::nullopt;
        return anzeige_.lage(*gefunden);
    }

    void waehlen(Tipper& tipper, Eintrag eintrag) {
        for (int i = 0; i < static_cast<int>(eintrag); ++i) taste(tipper, "Down");
        taste(tipper, "Return");
    }
};

TEST_P(Benutzung, TrayWindowsHotkeyTypingAndQuit) {
    ASSERT_TRUE(anzeige_.offen());
    const auto tipper = Tipper::verbinden();
    ASSERT_NE(tipper, nullptr);
    const Lage schirm = anzeige_.bildschirm();

    // An XEmbed tray at the top right, as on a desktop panel.
    Kind host("/usr/bin/trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                                  "--height", "22", "--transparent", "false"});
    const auto tray = bis([&] { return trayfenster(host.pid()); });
    ASSERT_TRUE(tray) << "the tray host did not start";

    Kind programm(KERBO_PROGRAMM, {}, umgebung());
    const pid_t pid = programm.pid();

    // The icon takes a slot of the host's icon size, not a sliver. The setup asks the credential store before it
    // builds the tray; on a busy machine its service takes a while to start on the session bus.
    const auto icon = bis([&] { return symbol(*tray, pid); }, 4 * grenze);
    ASSERT_TRUE(icon) << "no tray icon";
    const Lage traylage = anzeige_.lage(*tray);
    const auto voll = bis([&]() -> std::optional<Lage> {
        const Lage l = anzeige_.lage(*icon);
        if (l.breite >= 16 && l.hoehe >= 16) return l;
        return std::nullopt;
    });
    EXPECT_TRUE(voll) << "icon " << anzeige_.lage(*icon).breite << "x" << anzeige_.lage(*icon).hoehe << " in a tray "
                      << traylage.hoehe << " high";

    // The hotkey opens the search before anything else has opened it; a close request hides it again.
    tipper->druecken("Control_L");
    tipper->druecken("Shift_L");
    taste(*tipper, "space");
    tipper->loslassen("Shift_L");
    tipper->loslassen("Control_L");
    gezeigt(pid, "suche", kern::uebersetzen("window.search"));
    schliessen_bitten(pid, "suche");

    // Each window the tray opens, from a menu that lies inside the screen.
    const std::pair<Eintrag, std::pair<std::string, std::string>> fenster_vom_tray[] = {
        {Eintrag::oeffnen, {"haupt", "kerbo"}},
        {Eintrag::einstellungen, {"einstellungen", kern::uebersetzen("window.settings")}},
        {Eintrag::ueber, {"ueber", kern::uebersetzen("window.about")}},
        {Eintrag::suche, {"suche", kern::uebersetzen("window.search")}},
    };
    for (const auto& [eintrag, fenster] : fenster_vom_tray) {
        const auto lage = menue_oeffnen(*tipper, *icon, pid);
        ASSERT_TRUE(lage) << "the menu did not open for " << fenster.first;
        EXPECT_GE(lage->x, schirm.x);
        EXPECT_LE(lage->x + lage->breite, schirm.x + schirm.breite) << "the menu runs off the right edge";
        EXPECT_LE(lage->y + lage->hoehe, schirm.y + schirm.hoehe);
        waehlen(*tipper, eintrag);
        gezeigt(pid, fenster.first, fenster.second);
    }
    schliessen_bitten(pid, "suche");

    // Pausing and resuming from the menu changes its status line while its click is handled; it still opens.
    for (int mal = 0; mal < 2; ++mal) {
        ASSERT_TRUE(menue_oeffnen(*tipper, *icon, pid)) << "the menu did not open to pause";
        waehlen(*tipper, Eintrag::pause);
        ASSERT_TRUE(bis([&] { return menue(pid) ? std::nullopt : std::optional<bool>(true); }));
    }

    // An abbreviation typed in a GTK text program is expanded there.
    {
        Zielfenster ziel;
        ASSERT_TRUE(ziel.bereit());
        bool erweitert = false;
        for (auto warte = 500ms; !erweitert && warte <= grenze; warte *= 2) {
            ziel.leeren();
            tipper->tippen(kuerzel, {20ms, 10ms});
            erweitert = ziel.warten_auf(std::string(text), warte);
        }
        EXPECT_TRUE(erweitert) << ziel.text();
    }

    // "Quit" ends the process with 0.
    const auto lage = menue_oeffnen(*tipper, *icon, pid);
    ASSERT_TRUE(lage) << "the menu did not open to quit";
    waehlen(*tipper, Eintrag::beenden);
    EXPECT_EQ(programm.beenden(true), 0);

    // No page command failed while the windows loaded and ran.
    EXPECT_EQ(befehlsfehler(), "");
    // The two clicks on the pause item switched it on and off again.
    std::string pausen;
    for (const std::string& zeile : protokoll()) {
        if (zeile.find("hinweis pause") != std::string::npos) pausen += zeile.substr(zeile.find("hinweis")) + "\n";
    }
    EXPECT_EQ(pausen, "hinweis pause an\nhinweis pause aus\n");
}

INSTANTIATE_TEST_SUITE_P(Sprachen, Benutzung, testing::Values("de", "fr", "it", "en"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace kerbo::x11test

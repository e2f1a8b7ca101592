// The program as a user meets it: the real kerbo binary with its real setup on a desktop of its own with a tray
// host, on temporary folders, in each of the four languages: the tray icon at the host's size, its menu inside the
// screen, each window opened from the tray drawn with no failed command in the log, the hotkey opening the search,
// an abbreviation expanded in a GTK text program as soon as the icon shows and again after pausing, and "quit"
// ending the process.
#include "tests/start/benutzung.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kern/sprache.hpp"
#include "tests/gemeinsam/warten.hpp"

namespace kerbo::x11test {
namespace {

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
        const auto gefunden = test::warten_bis(
            [&]() -> std::optional<Window> {
                tipper.zeiger_auf(icon);
                tipper.klicken(1);
                // A busy program opens its menu late; a second click too soon would close it again.
                return test::warten_bis([&] { return menue(programm); }, 5s, takt);
            },
            grenze, takt);
        if (!gefunden) return std::nullopt;
        // A moment for the menu to take the keyboard after it maps.
        std::this_thread::sleep_for(200ms);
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
    const auto tray = test::warten_bis([&] { return trayfenster(host.pid()); }, grenze, takt);
    ASSERT_TRUE(tray) << "the tray host did not start";

    // A GTK text program in front, where the user types as soon as the icon shows that the program is ready.
    auto ziel = std::make_unique<Zielfenster>();
    ASSERT_TRUE(ziel->bereit());

    Kind programm(KERBO_PROGRAMM, {}, umgebung());
    const pid_t pid = programm.pid();

    // The icon takes a slot of the host's icon size, not a sliver. The setup asks the credential store before it
    // builds the tray; on a busy machine its service takes a while to start on the session bus.
    const auto icon = test::warten_bis([&] { return symbol(*tray, pid); }, 4 * grenze, takt);
    ASSERT_TRUE(icon) << "no tray icon";
    // The first abbreviation, typed once right away, is expanded.
    tipper->tippen(kuerzel, {20ms, 10ms});
    EXPECT_TRUE(ziel->warten_auf(std::string(text))) << ziel->text() << "\n" << protokolltext();
    const Lage traylage = anzeige_.lage(*tray);
    const auto voll = test::warten_bis(
        [&]() -> std::optional<Lage> {
            const Lage l = anzeige_.lage(*icon);
            if (l.breite >= 16 && l.hoehe >= 16) return l;
            return std::nullopt;
        },
        grenze, takt);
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
    // The text program stays until here: when its window goes, no window has the keyboard until the window manager
    // gives it to another, and the server drops what is typed meanwhile, the hotkey too.
    ziel.reset();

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
    // Each switch is awaited in the log before the menu opens again, so the next opening finds the menu as that
    // click left it.
    for (const std::string_view zustand : {"hinweis pause an", "hinweis pause aus"}) {
        ASSERT_TRUE(menue_oeffnen(*tipper, *icon, pid)) << "the menu did not open to pause";
        waehlen(*tipper, Eintrag::pause);
        ASSERT_TRUE(test::warten_bis([&] { return !menue(pid); }, grenze, takt));
        ASSERT_TRUE(test::warten_bis(
            [&] {
                for (const std::string& zeile : protokoll())
                    if (zeile.find(zustand) != std::string::npos) return true;
                return false;
            },
            grenze, takt))
            << zustand << "\n"
            << protokolltext();
    }

    // Resumed, an abbreviation typed once in a GTK text program is expanded there.
    {
        Zielfenster ziel;
        ASSERT_TRUE(ziel.bereit());
        tipper->tippen(kuerzel, {20ms, 10ms});
        EXPECT_TRUE(ziel.warten_auf(std::string(text))) << ziel.text() << "\n" << protokolltext();
    }

    // "Quit" ends the process with 0.
    const auto lage = menue_oeffnen(*tipper, *icon, pid);
    ASSERT_TRUE(lage) << "the menu did not open to quit";
    waehlen(*tipper, Eintrag::beenden);
    EXPECT_EQ(programm.beenden(true), 0);

    // No page command failed while the windows loaded and ran.
    std::string fehler;
    for (const std::string& zeile : protokoll()) {
        if (zeile.find("befehl_fehler") != std::string::npos) fehler += zeile + "\n";
    }
    EXPECT_EQ(fehler, "");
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

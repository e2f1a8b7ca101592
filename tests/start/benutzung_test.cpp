// The program as a user meets it: the real kerbo binary with its real setup on a desktop of its own with a tray
// host, on temporary folders, in each of the four languages: the tray icon at the host's size, its menu inside the
// screen, each window opened from the tray drawn with no failed command in the log, the hotkey opening the search,
// an abbreviation expanded in a GTK text program as soon as the icon shows and again after pausing, and "quit"
// ending the process.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kern/sprache.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/x11/desktop.hpp"

// Last: it brings the X11 headers.
#include "tests/x11/anzeige.hpp"

namespace kerbo::x11test {
namespace {

namespace fs = std::filesystem;

// Each look asks the X server for windows or pixels: not more often than this.
constexpr auto takt = 50ms;

void taste(Tipper& tipper, std::string_view name) {
    tipper.druecken(name);
    tipper.loslassen(name);
}

// A snippet whose abbreviation types on every layout without Shift or AltGr.
constexpr std::string_view kuerzel = "qjx";
constexpr std::string_view text = "ok";

// The tray menu's entries below its status line, as the keyboard reaches them from the top.
enum class Eintrag { oeffnen = 1, suche, pause, basis, einstellungen, ueber, beenden };

class Benutzung : public testing::TestWithParam<std::string> {
  protected:
    Benutzung() {
        ordner_.datei("konfig/ch.kerbo.app/einstellungen.json",
                      R"({"log": true, "first_run_done": true, "language": ")" + GetParam() + R"("})");
        ordner_.datei("basis/Texte/probe.md", "---\ntitle: Probe\nshortcut: \"" + std::string(kuerzel) +
                                                  "\"\nexpand: immediate\n---\n" + std::string(text));
        fs::create_directories(ordner_ / "heim");
        fs::create_directories(ordner_ / "laufzeit");
        fs::permissions(ordner_ / "laufzeit", fs::perms::owner_all);
        kern::sprache_setzen(GetParam());
    }
    ~Benutzung() override { kern::sprache_setzen("de"); }

    std::map<std::string, std::string> umgebung() const {
        return {{"HOME", (ordner_ / "heim").string()},
                {"XDG_CONFIG_HOME", (ordner_ / "konfig").string()},
                {"XDG_STATE_HOME", (ordner_ / "zustand").string()},
                {"XDG_DATA_HOME", (ordner_ / "daten").string()},
                {"XDG_CACHE_HOME", (ordner_ / "cache").string()},
                {"XDG_RUNTIME_DIR", (ordner_ / "laufzeit").string()},
                {"LOCALAPPDATA", (ordner_ / "lokal").string()},
                {"KERBO_BASIS", (ordner_ / "basis").string()}};
    }

    std::vector<std::string> protokoll() const {
        std::ifstream ein(ordner_ / "lokal" / "kerbo" / "logs" / "kerbo.log");
        std::vector<std::string> zeilen;
        for (std::string zeile; std::getline(ein, zeile);) zeilen.push_back(zeile);
        return zeilen;
    }
    std::string protokolltext() const {
        std::string text;
        for (const std::string& zeile : protokoll()) text += zeile + "\n";
        return text;
    }

    // The tray host's window, found by its process.
    std::optional<Window> trayfenster(pid_t host) const {
        for (const Window w : anzeige_.baum(anzeige_.wurzel())) {
            if (anzeige_.pid(w) == host && anzeige_.text(w, "WM_NAME") == "panel" && anzeige_.sichtbar(w)) return w;
        }
        return std::nullopt;
    }

    // The program's icon embedded in the tray host.
    std::optional<Window> symbol(Window tray, pid_t programm) const {
        for (const Window w : anzeige_.baum(tray)) {
            if (anzeige_.pid(w) == programm && anzeige_.sichtbar(w)) return w;
        }
        return std::nullopt;
    }

    // A window of the program by its label, shown.
    std::optional<Window> fenster(pid_t programm, const std::string& label) const {
        for (const Window w : anzeige_.baum(anzeige_.wurzel())) {
            if (anzeige_.text(w, "WM_WINDOW_ROLE") == label && anzeige_.pid(w) == programm && anzeige_.sichtbar(w))
                return w;
        }
        return std::nullopt;
    }

    // The open menu: a shown pop-up menu of the program (not the icon's tooltip).
    std::optional<Window> menue(pid_t programm) const {
        for (const Window w : anzeige_.kinder(anzeige_.wurzel())) {
            if (anzeige_.pid(w) == programm && anzeige_.sichtbar(w) && anzeige_.ueber_allem(w) &&
                anzeige_.art(w) == "_NET_WM_WINDOW_TYPE_POPUP_MENU")
                return w;
        }
        return std::nullopt;
    }

    // Clicks the icon until the menu is there; its place.
    std::optional<Lage> menue_oeffnen(Tipper& tipper, Window icon, pid_t programm) {
        const auto gefunden = test::warten_bis(
            [&]() -> std::optional<Window> {
                tipper.zeiger_auf(icon);
                tipper.klicken(1);
                return test::warten_bis([&] { return menue(programm); }, 2s, takt);
            },
            grenze, takt);
        if (!gefunden) return std::nullopt;
        return anzeige_.lage(*gefunden);
    }

    void waehlen(Tipper& tipper, Eintrag eintrag) {
        for (int i = 0; i < static_cast<int>(eintrag); ++i) taste(tipper, "Down");
        taste(tipper, "Return");
    }

    // Waits until the program shows the window with its page drawn; its title in the language is checked.
    void gezeigt(pid_t programm, const std::string& label, const std::string& titel) {
        SCOPED_TRACE(label);
        // The first window also starts the web process.
        const auto w = test::warten_bis([&] { return fenster(programm, label); }, 3 * grenze, takt);
        ASSERT_TRUE(w) << "not shown";
        EXPECT_TRUE(test::warten_bis([&] { return anzeige_.farben(*w, 8) >= 8; }, 3 * grenze, takt))
            << "no page drawn: " << anzeige_.farben(*w, 100) << " colours";
        EXPECT_EQ(anzeige_.text(*w, "_NET_WM_NAME"), titel);
    }

    // Asks the window to close, as its frame's close button would, and waits until it is no longer shown.
    void schliessen_bitten(pid_t programm, const std::string& label) {
        const auto w = fenster(programm, label);
        ASSERT_TRUE(w) << label;
        anzeige_.schliessen_bitten(*w);
        EXPECT_TRUE(test::warten_bis([&] { return !fenster(programm, label); }, grenze, takt))
            << label << " still shown";
    }

    test::TempOrdner ordner_;
    Anzeige anzeige_;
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
    ziel.reset();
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
        ASSERT_TRUE(test::warten_bis([&] { return !menue(pid); }, grenze, takt));
    }

    // Resumed, an abbreviation typed once in a GTK text program is expanded there.
    ASSERT_TRUE(test::warten_bis(
        [&] {
            for (const std::string& zeile : protokoll())
                if (zeile.find("hinweis pause aus") != std::string::npos) return true;
            return false;
        },
        grenze, takt));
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

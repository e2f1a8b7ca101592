// What the tests of the assembled program share: its folders in a temporary folder, its log, and its windows, tray
// icon and menus as the X server shows them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/x11/desktop.hpp"

// Last: it brings the X11 headers.
#include "tests/x11/anzeige.hpp"

namespace kerbo::x11test {

// Each look asks the X server for windows or pixels: not more often than this.
constexpr auto takt = 50ms;

inline void taste(Tipper& tipper, std::string_view name) {
    tipper.druecken(name);
    tipper.loslassen(name);
}

// The program's folders with its settings file, and the desktop seen through the X server.
class Programmumfeld {
  public:
    // The settings file's content, in its file form.
    explicit Programmumfeld(const std::string& einstellungen) {
        ordner_.datei("konfig/ch.kerbo.app/einstellungen.json", einstellungen);
        std::filesystem::create_directories(ordner_ / "basis");
        std::filesystem::create_directories(ordner_ / "heim");
        std::filesystem::create_directories(ordner_ / "laufzeit");
        std::filesystem::permissions(ordner_ / "laufzeit", std::filesystem::perms::owner_all);
    }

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

    // A snippet file in the base folder: GROUP/NAME.md.
    void baustein(const std::string& datei, const std::string& kopf, const std::string& text) {
        ordner_.datei("basis/" + datei, "---\n" + kopf + "---\n" + text);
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

    // The log lines of failed page commands, one text.
    std::string befehlsfehler() const {
        std::string fehler;
        for (const std::string& zeile : protokoll()) {
            if (zeile.find("befehl_fehler") != std::string::npos) fehler += zeile + "\n";
        }
        return fehler;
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

    // A window of the program by its label, shown; or, with `auch_verborgen`, one that exists at all.
    std::optional<Window> fenster(pid_t programm, const std::string& label, bool auch_verborgen = false) const {
        return anzeige_.fenster(programm, label, auch_verborgen);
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

    // Waits until the program shows the window with its page drawn; its title in the language is checked.
    void gezeigt(pid_t programm, const std::string& label, const std::string& titel) {
        SCOPED_TRACE(label);
        // The first window also starts the web process.
        const auto w = test::warten_bis([&] { return fenster(programm, label); }, 3 * grenze, takt);
        ASSERT_TRUE(w) << "not shown\n" << protokolltext();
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

  protected:
    test::TempOrdner ordner_;
    Anzeige anzeige_;
};

}  // namespace kerbo::x11test

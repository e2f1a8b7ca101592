// The resting program on a virtual desktop: until its first window nothing of the web view or a GL driver is in the
// process, the window module comes with the first window, and a missing or foreign module opens no window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/oberflaeche/gtk_huelle.hpp"
#include "app/speicher/programm.hpp"
#include "tests/gemeinsam/prozess.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/oberflaeche/traywaechter.hpp"

namespace kerbo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough never to be reached when the desktop behaves; only a failing test waits that long.
constexpr auto grenze = 30s;

// The files mapped into the process, one per line of its maps.
std::string abbildungen(pid_t pid) {
    std::ifstream ein("/proc/" + std::to_string(pid) + "/maps");
    return std::string(std::istreambuf_iterator<char>(ein), {});
}

// What only a web view or a GL driver brings into a process.
constexpr std::string_view nicht_in_ruhe[] = {
    "libwebkit2gtk", "libjavascriptcoregtk", "libEGL", "libGLX", "libGL.so", "_dri.so", "libLLVM", "kerbo_fenster"};

TEST(Ruhe, NoWebViewNorGLIsMappedUntilTheFirstWindowWhichBringsTheModule) {
    test::TempOrdner ordner;
    ordner.datei("config/" + std::string(app::anwendungskennung) + "/einstellungen.json",
                 R"({"erster_start_erledigt": true})");
    fs::create_directories(ordner / "Texte");
    fs::create_directories(ordner / "laufzeit");
    fs::permissions(ordner / "laufzeit", fs::perms::owner_all);
    const std::map<std::string, std::string> umgebung{{"HOME", ordner.pfad().string()},
                                                      {"XDG_CONFIG_HOME", (ordner / "config").string()},
                                                      {"XDG_STATE_HOME", (ordner / "state").string()},
                                                      {"XDG_DATA_HOME", (ordner / "data").string()},
                                                      {"XDG_CACHE_HOME", (ordner / "cache").string()},
                                                      {"XDG_RUNTIME_DIR", (ordner / "laufzeit").string()},
                                                      {"KERBO_BASIS", (ordner / "Texte").string()}};
    test::Traywaechter waechter;
    ASSERT_TRUE(waechter.bereit());
    // Without the desktop's cached answer of the GL probe, a GTK program would probe GL at its start.
    test::befehl_ausgabe("xprop -root -remove GDK_VISUALS");

    const pid_t pid = test::programm_starten(KERBO_PROGRAMM, {}, umgebung, ordner / "ausgabe.txt");
    struct Ende {
        pid_t pid;
        ~Ende() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } ende{pid};
    ASSERT_TRUE(waechter.warten_auf(pid, grenze)) << test::datei_inhalt(ordner / "ausgabe.txt");
    const std::string in_ruhe = abbildungen(pid);
    ASSERT_FALSE(in_ruhe.empty());
    for (const std::string_view teil : nicht_in_ruhe) {
        EXPECT_EQ(in_ruhe.find(teil), std::string::npos) << teil << " is mapped at rest";
    }

    // A second launch shows the main window, built by the module the program loads for it.
    auto ohne_anzeige = umgebung;
    ohne_anzeige["DISPLAY"] = "";
    const test::Lauf zweiter = test::programm_ausfuehren(KERBO_PROGRAMM, {}, ohne_anzeige);
    EXPECT_EQ(zweiter.code, 0) << zweiter.fehler;
    EXPECT_TRUE(test::warten_bis(
        [] {
            return test::befehl_ausgabe("xdotool search --onlyvisible --name '^kerbo$' 2>/dev/null")
                       .find_first_not_of(" \n") != std::string::npos;
        },
        grenze))
        << test::datei_inhalt(ordner / "ausgabe.txt");
    const std::string offen = abbildungen(pid);
    EXPECT_NE(offen.find("/kerbo_fenster.so"), std::string::npos);
    EXPECT_NE(offen.find("libwebkit2gtk"), std::string::npos);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
}

// A library of this process other than the module, by its path.
fs::path fremde_bibliothek() {
    std::ifstream ein("/proc/self/maps");
    for (std::string zeile; std::getline(ein, zeile);) {
        const auto pfad = zeile.find('/');
        if (pfad != std::string::npos && zeile.find("/libm.so") != std::string::npos) return zeile.substr(pfad);
    }
    return {};
}

class Modulfehler : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        gdk_set_allowed_backends("x11");
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }
    test::TempOrdner ordner_;
};

TEST_F(Modulfehler, AMissingOrForeignModuleIsReportedAndOpensNoWindow) {
    const fs::path kein_modul = ordner_.datei("kein_modul.so", "kein ELF");
    const fs::path fremd = fremde_bibliothek();
    ASSERT_FALSE(fremd.empty());
    struct Fall {
        fs::path modul;
        std::string grund;
    };
    const Fall faelle[] = {
        {ordner_ / "fehlt" / "kerbo_fenster.so", "is missing"},
        {"kerbo_fenster.so", "is not a path to a file"},
        {kein_modul, "cannot be loaded"},
        {fremd, "has no entry kerbo_fensterwerk"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.modul.string());
        std::vector<std::string> gemeldet;
        app::GtkEinstellungen einstellungen;
        einstellungen.fenstermodul = fall.modul;
        einstellungen.melden = [&](const std::string& grund) { gemeldet.push_back(grund); };
        app::GtkHuelle huelle(einstellungen);
        const auto gebaut = huelle.fenster_bauen(app::Fensterplan{
            .label = "haupt", .seite = "index.html", .titel = "kerbo", .groesse = {400, 300}, .mindestgroesse = {}});
        ASSERT_FALSE(gebaut);
        EXPECT_NE(gebaut.error().find(fall.modul.string()), std::string::npos) << gebaut.error();
        EXPECT_NE(gebaut.error().find(fall.grund), std::string::npos) << gebaut.error();
        EXPECT_EQ(gemeldet, std::vector<std::string>{gebaut.error()});
        EXPECT_TRUE(huelle.fenster_labels().empty());
        EXPECT_FALSE(huelle.fenster_existiert("haupt"));
        // The other window calls find no window and do nothing.
        huelle.fenster_einblenden("haupt");
        huelle.ereignis_an_alle("status-geaendert", "{}");
        GList* fenster = gtk_window_list_toplevels();
        EXPECT_EQ(g_list_length(fenster), 0u);
        g_list_free(fenster);
    }
}

}  // namespace
}  // namespace kerbo

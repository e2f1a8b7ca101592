// The pickers, opening windows and finishing the first start, through the dispatcher on the recording shell with a
// store on temporary folders.
#include "app/befehle/fenster_befehle.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/huelle/fenster.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/waechter.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/befehlsumgebung.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

using test::Befehlsumgebung;
using test::TempOrdner;

// A store whose environment the test sets: KERBO_BASIS and the home folder, both optional.
struct Erststart {
    explicit Erststart(std::optional<std::string> einstellungen = std::nullopt,
                       std::optional<std::filesystem::path> umgebungsbasis = std::nullopt,
                       std::optional<std::filesystem::path> heim = std::nullopt,
                       std::optional<std::filesystem::path> konfiguration = std::nullopt) {
        kern::sprache_setzen("de");
        konfig = konfiguration.value_or(ordner / "konfig");
        if (einstellungen) ordner.datei(konfig / "einstellungen.json", *einstellungen);
        std::map<std::string, std::string, std::less<>> werte;
        if (umgebungsbasis) werte["KERBO_BASIS"] = umgebungsbasis->native();
        werte["USERPROFILE"] = heim.value_or(ordner / "heim").native();
        werte["LANGUAGE"] = "de";
        kern = Kern::kern_anlegen(konfig, [werte](std::string_view name) -> std::optional<std::string> {
            const auto treffer = werte.find(name);
            if (treffer == werte.end()) return std::nullopt;
            return treffer->second;
        });
        umgebung.app.registrieren(kern);
    }

    TempOrdner ordner;
    std::filesystem::path konfig;
    std::shared_ptr<Kern> kern;
    Befehlsumgebung umgebung;
};

TEST(Fenster, FolderPickerAnswersTheChoiceOrNull) {
    struct Fall {
        std::optional<std::filesystem::path> gewaehlt;
        std::string antwort;
    };
    const Fall faelle[] = {
        {std::nullopt, "=null"},
        {"/home/anna/Bausteine", R"(="/home/anna/Bausteine")"},
        {"/home/anna/Gr\xFC\xDF", "=\"/home/anna/Gr\uFFFD\uFFFD\""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.antwort);
        Erststart e;
        if (fall.gewaehlt) e.umgebung.huelle->ordnerdialog_antwortet(*fall.gewaehlt);
        EXPECT_EQ(e.umgebung.rufen("ordner_waehlen"), fall.antwort);
        EXPECT_EQ(e.umgebung.huelle->dialogjournal(),
                  std::vector<HuelleAttrappe::Dialog>{Ordnerdialog{"Wähle den Basisordner für kerbo"}});
        EXPECT_TRUE(e.umgebung.huelle->verstoesse().empty()) << "the dialog waits on the task's thread";
    }
}

TEST(Fenster, FilePickerAnswersEveryChosenFile) {
    struct Fall {
        std::optional<std::vector<std::filesystem::path>> gewaehlt;
        std::string antwort;
    };
    const Fall faelle[] = {
        {std::nullopt, "=[]"},
        {std::vector<std::filesystem::path>{"/a/eins.csv", "/b/zwei.CSV", "/c/drei.csv"},
         R"(=["/a/eins.csv","/b/zwei.CSV","/c/drei.csv"])"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.antwort);
        Erststart e;
        if (fall.gewaehlt) e.umgebung.huelle->dateidialog_antwortet(*fall.gewaehlt);
        EXPECT_EQ(e.umgebung.rufen("csv_waehlen"), fall.antwort);
        const Dateidialog erwartet{"Wähle den CSV-Export aus TextExpander", {Dateifilter{"CSV", {"csv"}}}, true};
        EXPECT_EQ(e.umgebung.huelle->dialogjournal(), std::vector<HuelleAttrappe::Dialog>{erwartet});
        EXPECT_TRUE(e.umgebung.huelle->verstoesse().empty());
    }
}

TEST(Fenster, AnOpenDialogLeavesTheMainThreadFree) {
    Erststart e;
    e.umgebung.huelle->dialoge_anhalten();
    e.umgebung.huelle->ordnerdialog_antwortet("/x");
    const auto gewaehlt = e.umgebung.senden("ordner_waehlen", std::string("{}"));
    ASSERT_TRUE(e.umgebung.huelle->warten_auf_offene_dialoge(1, test::antwortgrenze));
    EXPECT_EQ(e.umgebung.abwarten(e.umgebung.senden("sprache_wirksam", std::string("{}"))), R"(="de")");
    EXPECT_EQ(gewaehlt->anzahl(), 0u);
    e.umgebung.huelle->dialoge_freigeben();
    EXPECT_EQ(e.umgebung.abwarten(gewaehlt), R"(="/x")");
}

TEST(Fenster, OpenWindowByLabel) {
    struct Fall {
        std::string nutzlast;
        std::string antwort;
        std::vector<std::string> fenster;
    };
    const Fall faelle[] = {
        {R"({"name":"einstellungen"})", "=null", {"einstellungen"}},
        {R"({"name":"ueber"})", "=null", {"ueber"}},
        {R"({"name":"xyz"})", "=null", {}},
        {R"({"name":""})", "=null", {}},
        {R"({"name":"Haupt"})", "=null", {}},
        {R"({"name":"suche"})", "=null", {"suche"}},
        {"{}",
         "!invalid args `name` for command `fenster_oeffnen`: command fenster_oeffnen missing required key name",
         {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.nutzlast);
        Erststart e;
        EXPECT_EQ(e.umgebung.rufen("fenster_oeffnen", fall.nutzlast), fall.antwort);
        e.umgebung.huelle->pumpen();
        EXPECT_EQ(e.umgebung.huelle->fenster_labels(), fall.fenster);
        EXPECT_TRUE(e.umgebung.huelle->ereignisse().empty()) << "a window built afresh hears no event";
        EXPECT_TRUE(e.umgebung.huelle->verstoesse().empty());
    }
}

// Two opens that race from two tasks build one window: the look-up and the build run together on the main thread.
TEST(Fenster, TwoQuickOpensBuildOneWindow) {
    Erststart e;
    const auto erste = e.umgebung.senden("fenster_oeffnen", std::string(R"({"name":"einstellungen"})"));
    const auto zweite = e.umgebung.senden("fenster_oeffnen", std::string(R"({"name":"einstellungen"})"));
    ASSERT_TRUE(e.umgebung.app.laeufer().warten_bis_leer(test::antwortgrenze));
    e.umgebung.huelle->pumpen();
    EXPECT_EQ(erste->anzahl() + zweite->anzahl(), 2u);
    std::vector<std::string> vorgaenge;
    for (const auto& v : e.umgebung.huelle->fensterjournal()) vorgaenge.push_back(v.vorgang + " " + v.label);
    EXPECT_EQ(vorgaenge,
              (std::vector<std::string>{"bauen einstellungen", "fokussieren einstellungen", "einblenden einstellungen",
                                        "wiederherstellen einstellungen", "fokussieren einstellungen"}));
}

TEST(Fenster, FinishingTheFirstStart) {
    struct Fall {
        std::string_view was;
        std::function<std::unique_ptr<Erststart>(const TempOrdner&)> bauen;
        bool gespeichert;
        // The base folder stored in the settings file, relative to the test's folder; and whether it exists now.
        std::optional<std::string> gespeicherte_basis;
        bool basis_angelegt;
    };
    const auto datei = [](const TempOrdner& o) { return o.datei("eine-datei", "x"); };
    const Fall faelle[] = {
        {"a folder the page stored stays",
         [](const TempOrdner& o) {
             return std::make_unique<Erststart>(R"({"base_folder":")" + (o / "gewaehlt").native() + R"("})");
         },
         true, "gewaehlt", true},
        {"without a stored folder the default is stored",
         [](const TempOrdner& o) { return std::make_unique<Erststart>(std::nullopt, std::nullopt, o / "heim"); }, true,
         "heim/kerbo", true},
        {"KERBO_BASIS is the folder stored",
         [](const TempOrdner& o) { return std::make_unique<Erststart>(std::nullopt, o / "umgebung", o / "heim"); },
         true, "umgebung", true},
        {"a folder that cannot be made changes nothing of the answer",
         [&](const TempOrdner& o) { return std::make_unique<Erststart>(std::nullopt, std::nullopt, datei(o)); }, true,
         "eine-datei/kerbo", false},
        {"a settings file that cannot be written is the answer",
         [&](const TempOrdner& o) {
             return std::make_unique<Erststart>(std::nullopt, std::nullopt, o / "heim", datei(o) / "konfig");
         },
         false, std::nullopt, false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.was));
        TempOrdner o;
        const auto e = fall.bauen(o);
        Befehlsumgebung& u = e->umgebung;
        BeobachterPlatz beobachter(waechteraufgaben(e->kern, [] {}, {}));
        u.app.registrieren(std::shared_ptr<BeobachterPlatz>(&beobachter, [](BeobachterPlatz*) {}));
        fenster_zeigen(u.app, "erster-start");

        const std::string antwort = u.rufen("erster_start_abschliessen");
        u.huelle->pumpen();
        const Einstellungen nachher = e->kern->einstellungen();
        EXPECT_EQ(nachher.erster_start_erledigt, fall.gespeichert);
        if (fall.gespeichert) {
            EXPECT_EQ(antwort, "=null");
            EXPECT_EQ(u.huelle->fenster_labels(), std::vector<std::string>{"haupt"});
            const auto datei_text = test::datei_inhalt(e->konfig / "einstellungen.json");
            EXPECT_NE(datei_text.find(R"("first_run_done": true)"), std::string::npos) << datei_text;
            ASSERT_TRUE(nachher.basisordner);
            EXPECT_EQ(*nachher.basisordner, o / *fall.gespeicherte_basis);
            EXPECT_EQ(std::filesystem::is_directory(o / *fall.gespeicherte_basis), fall.basis_angelegt);
            EXPECT_EQ(beobachter.beobachtet(), fall.basis_angelegt) << "the watcher restarted on the folder";
            // The reload saw the folder, or reports it missing.
            EXPECT_EQ(e->kern->bestand()->inhalt.fehler.has_value(), !fall.basis_angelegt);
        } else {
            EXPECT_TRUE(antwort.starts_with("!") && antwort.find("(os error 20)") != std::string::npos) << antwort;
            EXPECT_EQ(u.huelle->fenster_labels(), std::vector<std::string>{"erster-start"});
            EXPECT_FALSE(beobachter.beobachtet());
        }
        EXPECT_TRUE(u.huelle->ereignisse().empty());
        EXPECT_TRUE(u.huelle->verstoesse().empty());
    }
}

// A NUL in a hand-edited base folder would cut the path short and make a folder somewhere else.
TEST(Fenster, FirstStartMakesNoFolderForABaseFolderWithANul) {
    TempOrdner o;
    Erststart e(R"({"base_folder":")" + (o / "a").native() + R"(\u0000b"})");
    EXPECT_EQ(e.umgebung.rufen("erster_start_abschliessen"), "=null");
    EXPECT_FALSE(std::filesystem::exists(o / "a"));
}

}  // namespace
}  // namespace kerbo::app

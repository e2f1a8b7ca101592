// Folder, file, link and other commands through the dispatcher: what reaches the desktop through the shell, what
// is refused before it, the base folder made and watched, the held rewrite report and the version record.
#include "app/befehle/ordner_befehle.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/speicher/programm.hpp"
#include "app/speicher/waechter.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/json.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/kernumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using Dienst = HuelleAttrappe::Dienst;
using kern::Json;
using test::Kernumgebung;

std::string fehler(std::string_view schluessel, kern::Paare paare = {}) {
    return "!" + kern::uebersetzen(schluessel, paare);
}

std::string mit(std::string_view name, std::string_view wert) {
    Json objekt = Json::object();
    objekt[std::string(name)] = wert;
    return kern::json_kompakt(objekt);
}

class OrdnerBefehle : public ::testing::Test {
  protected:
    void SetUp() override { kern::sprache_setzen("de"); }
    Kernumgebung u_;
};

TEST_F(OrdnerBefehle, LinksOpenOnlyWhenTheyAreOnTheListExactly) {
    const std::string dienst(dienst_basis_url);
    const std::vector<std::string> erlaubt = {
        std::string(macher_webseite),
        std::string(macher_webseite) + "/",
        std::string(macher_mail),
        dienst + "/geraet",
        dienst + "/geraete",
        dienst + "/umfang",
        dienst + "/konto",
        dienst + "/registrieren",
    };
    for (const std::string& url : erlaubt) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(link_erlaubt(url));
        EXPECT_EQ(u_.rufen("link_oeffnen", mit("url", url)), "=null");
    }
    const std::vector<std::string> verweigert = {
        dienst + "/konto/",
        "HTTPS://kerbo.ch/konto",
        dienst + "/konto ",
        " " + dienst + "/konto",
        dienst + "/Konto",
        dienst + "/konto?x=1",
        dienst + "/konto#oben",
        dienst + "//konto",
        dienst + "/geraet/../x",
        dienst + ".example/konto",
        std::string(macher_webseite) + "//",
        std::string(macher_mail) + "?subject=x",
        "file:///etc/passwd",
        "",
    };
    for (const std::string& url : verweigert) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(link_erlaubt(url));
        EXPECT_EQ(u_.rufen("link_oeffnen", mit("url", url)), fehler("error.link"));
    }
    EXPECT_EQ(u_.huelle->dienstjournal(Dienst::link_oeffnen), erlaubt);

    u_.huelle->dienst_fehlschlagen_lassen(Dienst::link_oeffnen, "kein Browser");
    EXPECT_EQ(u_.rufen("link_oeffnen", mit("url", dienst + "/konto")), "!kein Browser");
}

TEST_F(OrdnerBefehle, BaseFolderOpensOnlyWhenItIsAFolder) {
    const std::string basis = u_.basis.native();
    // Missing: the error of a load, and nothing is opened.
    EXPECT_EQ(u_.rufen("basisordner_oeffnen"), fehler("base.missing", {{"path", basis}}));
    // A file would be opened with its default program.
    u_.ordner.datei("basis", "#!/bin/sh\n");
    EXPECT_EQ(u_.rufen("basisordner_oeffnen"),
              fehler("base.unreadable", {{"path", basis}, {"error", kern::betriebsfehler_text(ENOTDIR)}}));
    EXPECT_TRUE(u_.huelle->dienstjournal(Dienst::ordner_oeffnen).empty());
    fs::remove(u_.basis);
    fs::create_directories(u_.basis);
    EXPECT_EQ(u_.rufen("basisordner_oeffnen"), "=null");
    EXPECT_EQ(u_.huelle->dienstjournal(Dienst::ordner_oeffnen), std::vector<std::string>{basis});
    u_.huelle->dienst_fehlschlagen_lassen(Dienst::ordner_oeffnen, "kein Dateimanager");
    EXPECT_EQ(u_.rufen("basisordner_oeffnen"), "!kein Dateimanager");
}

TEST(OrdnerBefehleOhneUmgebung, BaseFolderBelowAFileOrWithANulIsNotOpened) {
    kern::sprache_setzen("de");
    struct Fall {
        std::string name;
        std::string basisordner;  // JSON text of the setting
        std::string fehler;
    };
    test::TempOrdner platz;
    const std::string datei = platz.datei("datei", "x").native();
    const Fall faelle[] = {
        // As a load sees it: missing.
        {"below a file", "\"" + datei + "/unter\"", fehler("base.missing", {{"path", datei + "/unter"}})},
        // The NUL would cut the path to an existing folder.
        {"with a NUL", "\"" + platz.pfad().native() + "\\u0000x\"",
         fehler("base.unreadable", {{"path", platz.pfad().native() + std::string(1, '\0') + "x"},
                                    {"error", kern::betriebsfehler_text(EINVAL)}})},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Kernumgebung u(R"({"base_folder":)" + fall.basisordner + "}", false);
        EXPECT_EQ(u.rufen("basisordner_oeffnen"), fall.fehler);
        EXPECT_EQ(u.rufen("datei_zeigen", mit("id", "G/x.md")),
                  fall.name == "with a NUL" ? "!" + kern::betriebsfehler_text(EINVAL) : "=null");
        EXPECT_TRUE(u.huelle->dienstjournal(Dienst::ordner_oeffnen).empty());
    }
}

TEST_F(OrdnerBefehle, ShowFileNeedsAnIdOfASnippetFile) {
    u_.ordner.datei("basis/G/da.md", "x");
    EXPECT_EQ(u_.rufen("datei_zeigen", mit("id", "G/da.md")), "=null");
    EXPECT_EQ(u_.rufen("datei_zeigen", mit("id", "G/weg.md")), "=null");
    EXPECT_EQ(u_.rufen("datei_zeigen", mit("id", "G")), fehler("error.id"));
    EXPECT_EQ(u_.rufen("datei_zeigen", mit("id", "G/../../etc/passwd.md")), fehler("error.id"));
    EXPECT_EQ(u_.huelle->dienstjournal(Dienst::datei_zeigen),
              (std::vector<std::string>{(u_.basis / "G" / "da.md").native(), (u_.basis / "G" / "weg.md").native()}));
    u_.huelle->dienst_fehlschlagen_lassen(Dienst::datei_zeigen, "kein Dateimanager");
    EXPECT_EQ(u_.rufen("datei_zeigen", mit("id", "G/da.md")), "!kein Dateimanager");
}

TEST_F(OrdnerBefehle, MakingTheBaseFolderReloadsRestartsTheWatcherAndTells) {
    auto platz = std::make_shared<BeobachterPlatz>(
        waechteraufgaben(
            u_.kern, [app = u_.app] { ereignis_senden(app, ereignis_bausteine_geaendert); }, nullptr),
        std::chrono::milliseconds(20));
    u_.app.registrieren(platz);
    platz->beobachter_starten();
    ASSERT_FALSE(platz->beobachtet());
    ASSERT_TRUE(u_.kern->bestand()->inhalt.fehler);

    EXPECT_EQ(u_.rufen("basisordner_anlegen"), "=null");
    EXPECT_TRUE(fs::is_directory(u_.basis));
    EXPECT_FALSE(u_.kern->bestand()->inhalt.fehler);
    EXPECT_TRUE(platz->beobachtet());
    EXPECT_EQ(u_.ereignisnamen(), std::vector<std::string>{"bausteine-geaendert"});

    // The new watcher sees a file written from outside and its consumer reloads.
    u_.ordner.datei("basis/G/neu.md", "---\ntitle: Neu\n---\nx\n");
    EXPECT_TRUE(u_.huelle->pumpen_bis([&] { return u_.kern->bestand()->inhalt.bausteine.size() == 1; },
                                      std::chrono::seconds(5)));
    EXPECT_TRUE(u_.huelle->pumpen_bis([&] { return u_.ereignisnamen().size() == 2; }, std::chrono::seconds(5)));

    // Existing already: no error, and still the reload and the event.
    EXPECT_EQ(u_.rufen("basisordner_anlegen"), "=null");
    EXPECT_EQ(u_.ereignisnamen().size(), 3U);
    u_.app.registrieren<BeobachterPlatz>(nullptr);
}

TEST_F(OrdnerBefehle, BaseFolderThatCannotBeMadeAnswersTheSystemsText) {
    u_.ordner.datei("basis", "x");
    EXPECT_EQ(u_.rufen("basisordner_anlegen"), "!" + kern::betriebsfehler_text(ENOTDIR));
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

TEST_F(OrdnerBefehle, RewriteReportIsHeldUntilAcknowledged) {
    EXPECT_EQ(u_.rufen("umschreibung_bericht"), "=null");
    u_.ordner.datei("basis/G/alt.md", "---\ntitel: Alt\nkuerzel: alt\n---\nx\n");
    u_.kern->basis_umschreiben();
    const auto bericht = u_.kern->umschreibung_bericht();
    ASSERT_TRUE(bericht);
    const std::string erwartet = "=" + kern::json_kompakt(kern::umschreibbericht_json(*bericht));
    EXPECT_NE(erwartet.find(R"("datei":"G/alt.md","status":"umgeschrieben")"), std::string::npos) << erwartet;
    EXPECT_EQ(u_.rufen("umschreibung_bericht"), erwartet);
    EXPECT_EQ(u_.rufen("umschreibung_bericht"), erwartet);
    EXPECT_EQ(u_.rufen("umschreibung_quittieren"), "=null");
    EXPECT_EQ(u_.rufen("umschreibung_bericht"), "=null");
    EXPECT_EQ(u_.rufen("umschreibung_quittieren"), "=null");
}

TEST_F(OrdnerBefehle, SystemSettingsExistOnlyElsewhere) {
    for (const std::string bereich : {"bedienungshilfen", "eingabeueberwachung", ""}) {
        EXPECT_EQ(u_.rufen("systemeinstellungen_oeffnen", mit("bereich", bereich)), fehler("error.mac_only"));
    }
}

TEST_F(OrdnerBefehle, VersionNamesTheBuildPlatform) {
    EXPECT_EQ(u_.rufen("version"),
              R"(={"architektur":"x86_64","build":"Download","pilot":false,"plattform":"linux","version":"0.2.0"})");
}

// A relative base folder would name a folder below wherever the program was started. From whichever source it
// comes, the status shows why it cannot be used, no command writes below the working folder, and the first start
// does not store it.
TEST(RelativerBasisordner, FromAnySourceItIsUnusableAndNothingIsWrittenBelowTheWorkingFolder) {
    struct Fall {
        std::string_view name;
        std::optional<std::string> einstellungen;
        std::optional<std::string> umgebung;
        std::string pfad;  // the effective base folder
        Json gespeichert;  // base_folder in the settings file after the first start: none stored, one kept
    };
    const Fall faelle[] = {
        {"KERBO_BASIS", std::nullopt, "rel-basis", "rel-basis", nullptr},
        {"the settings file", R"({"base_folder": "rel-basis"})", std::nullopt, "rel-basis", "rel-basis"},
        {"the settings file, below the working folder", R"({"base_folder": "./rel-basis"})", std::nullopt,
         "./rel-basis", "./rel-basis"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        kern::sprache_setzen("de");
        const test::TempOrdner arbeit;
        const test::Arbeitsordner hier(arbeit.pfad());
        Kernumgebung u(fall.einstellungen, false);
        const test::Umgebungswerte umgebung({{"KERBO_BASIS", fall.umgebung}});
        u.kern->neu_laden();
        const std::string unbrauchbar = kern::uebersetzen("base.relative", {{"path", fall.pfad}});

        const Json status = *kern::json_lesen(u.rufen("status").substr(1));
        EXPECT_EQ(status["basis"], fall.pfad);
        EXPECT_EQ(status["basis_fehler"], unbrauchbar);
        EXPECT_EQ(u.rufen("basisordner_anlegen"), "!" + unbrauchbar);
        EXPECT_EQ(u.rufen("gruppe_anlegen", mit("name", "Briefe")), "!" + unbrauchbar);
        Json eingabe = {{"id", nullptr},    {"gruppe", "Briefe"}, {"titel", "Gruss"},
                        {"kuerzel", "mfg"}, {"aktiv", true},      {"inhalt", "Hallo"}};
        EXPECT_EQ(u.rufen("baustein_speichern", kern::json_kompakt(Json{{"eingabe", eingabe}})), "!" + unbrauchbar);
        EXPECT_EQ(u.rufen("basisordner_oeffnen"), "!" + unbrauchbar);
        EXPECT_EQ(u.rufen("erster_start_abschliessen"), "=null");

        const Json datei = *kern::json_lesen(test::datei_inhalt(u.konfiguration / "einstellungen.json"));
        EXPECT_EQ(datei["first_run_done"], true);
        EXPECT_EQ(datei["base_folder"], fall.gespeichert);
        EXPECT_EQ(u.kern->bestand()->inhalt.fehler, unbrauchbar);
        EXPECT_TRUE(fs::is_empty(arbeit.pfad())) << "written below the working folder";
        EXPECT_TRUE(u.huelle->dienstjournal(Dienst::ordner_oeffnen).empty());
    }
}

}  // namespace
}  // namespace kerbo::app

// The import commands through the dispatcher: the preview writes nothing, the run computes the names again
// against the disk, logs its counts, reloads and tells, also when every file failed.
#include "app/befehle/import_befehle.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kern/betriebsfehler.hpp"
#include "kern/json_voll.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/kernumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using kern::Json;

std::string dateien(const std::vector<fs::path>& pfade) {
    Json liste = Json::array();
    for (const fs::path& pfad : pfade) liste.push_back(pfad.native());
    Json objekt = Json::object();
    objekt["dateien"] = liste;
    return kern::json_kompakt(objekt);
}

class ImportBefehle : public ::testing::Test {
  protected:
    void SetUp() override { kern::sprache_setzen("de"); }
    test::Kernumgebung u_{std::string(R"({"log":true})")};
};

TEST_F(ImportBefehle, PreviewChoosesNamesAcrossFilesAndWritesNothing) {
    const fs::path eins = u_.ordner.datei("eins/Kunden.csv", "a,Hallo %clipboard,Gruss\n");
    const fs::path zwei = u_.ordner.datei("zwei/Kunden.csv", "b,50% off,Gruss\n");
    const std::string prozent = kern::uebersetzen("import.percent");
    EXPECT_EQ(u_.rufen("import_vorschau", dateien({eins, zwei})),
              R"(=[{"datei":")" + eins.native() +
                  R"(","gruppe":"Kunden","eintraege":[{"kuerzel":"a","titel":"Gruss","inhalt":"Hallo {clipboard}",)"
                  R"("ziel":"Kunden/gruss.md","status":"neu","hinweis":null}],"fehler":null},{"datei":")" +
                  zwei.native() +
                  R"(","gruppe":"Kunden","eintraege":[{"kuerzel":"b","titel":"Gruss","inhalt":"50% off",)"
                  R"("ziel":"Kunden/gruss-2.md","status":"umbenannt","hinweis":")" +
                  prozent + R"("}],"fehler":null}])");
    EXPECT_FALSE(fs::exists(u_.basis));
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

TEST_F(ImportBefehle, RunCreatesTheBaseFolderWritesLogsReloadsAndTells) {
    const fs::path csv = u_.ordner.datei("Briefe.csv", "g1,Hallo,Gruss\ng2,Tschau,Gruss\n");
    // Written between the preview and the run: the run chooses against the disk as it is then.
    EXPECT_NE(u_.rufen("import_vorschau", dateien({csv})).find("Briefe/gruss.md"), std::string::npos);
    u_.ordner.datei("basis/Briefe/gruss.md", "---\ntitle: Eigen\n---\nx\n");
    EXPECT_EQ(u_.rufen("import_ausfuehren", dateien({csv, u_.ordner / "fehlt.csv"})),
              R"(={"angelegt":2,"umbenannt":2,"fehler":[")" + (u_.ordner / "fehlt.csv").native() + ": " +
                  kern::uebersetzen("import.unreadable", {{"error", kern::betriebsfehler_text(ENOENT)}}) + R"("]})");
    EXPECT_EQ(test::datei_inhalt(u_.basis / "Briefe" / "gruss.md"), "---\ntitle: Eigen\n---\nx\n");
    EXPECT_TRUE(fs::exists(u_.basis / "Briefe" / "gruss-3.md"));
    EXPECT_EQ(u_.kern->bestand()->inhalt.bausteine.size(), 3U);
    EXPECT_EQ(u_.ereignisnamen(), std::vector<std::string>{"bausteine-geaendert"});
    EXPECT_EQ(u_.protokollzeilen(), std::vector<std::string>{"hinweis import angelegt=2 umbenannt=2 fehler=1"});
}

TEST_F(ImportBefehle, RunWhoseFilesAllFailStillReloadsAndTells) {
    const fs::path offen = u_.ordner.datei("offen.csv", "a,\"nie zu");
    const std::string antwort = u_.rufen("import_ausfuehren", dateien({offen, u_.ordner.pfad()}));
    const Json ergebnis = Json::parse(antwort.substr(1));
    EXPECT_EQ(ergebnis["angelegt"], 0);
    EXPECT_EQ(ergebnis["umbenannt"], 0);
    ASSERT_EQ(ergebnis["fehler"].size(), 2U);
    EXPECT_EQ(ergebnis["fehler"][0],
              offen.native() + ": " +
                  kern::uebersetzen("import.csv", {{"error", "quoted field opened in line 1 is never closed"}}));
    EXPECT_EQ(u_.ereignisnamen(), std::vector<std::string>{"bausteine-geaendert"});
    EXPECT_EQ(u_.protokollzeilen(), std::vector<std::string>{"hinweis import angelegt=0 umbenannt=0 fehler=2"});
    // The base folder was made, and the reload sees it.
    EXPECT_FALSE(u_.kern->bestand()->inhalt.fehler);
}

}  // namespace
}  // namespace kerbo::app

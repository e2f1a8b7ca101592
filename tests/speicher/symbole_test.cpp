// The symbol group and group switching on real folders.
#include "app/speicher/symbole.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "kern/basis.hpp"
#include "kern/bausteindateien.hpp"
#include "kern/bausteine.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

std::vector<std::filesystem::path> dateien_von(const std::filesystem::path& gruppe) {
    std::vector<std::filesystem::path> pfade;
    for (const auto& datei : kern::gruppendateien_finden(gruppe)) pfade.push_back(datei.pfad);
    return pfade;
}

class SymboleTest : public ::testing::Test {
  protected:
    void SetUp() override { kern::sprache_setzen("de"); }
    void TearDown() override { kern::sprache_setzen("en"); }

    test::TempOrdner basis_;
};

TEST_F(SymboleTest, CreatesFortyInactiveSnippetsOnce) {
    ASSERT_TRUE(symbolgruppe_anlegen(basis_.pfad()));
    const auto dateien = dateien_von(basis_ / "Symbole");
    ASSERT_EQ(dateien.size(), 40u);
    EXPECT_EQ(test::datei_inhalt(basis_ / "Symbole" / "schweizer-franken.md"),
              "---\ntitle: Schweizer Franken\nshortcut: \";chf\"\nactive: false\nexpand: delimiter-keep\n---\nCHF\n");
    for (const auto& pfad : dateien) {
        const auto text = kern::baustein_aus_text(test::datei_inhalt(pfad));
        EXPECT_FALSE(text.kopf.aktiv) << pfad;
        EXPECT_EQ(text.kopf.ausloesung, kern::Ausloesung::delimiter_keep) << pfad;
    }
    EXPECT_EQ(kern::baustein_aus_text(test::datei_inhalt(basis_ / "Symbole" / "guillemets.md")).inhalt, "«»");

    // Again: nothing new. After the user deleted the euro snippet, only that one comes back.
    ASSERT_TRUE(symbolgruppe_anlegen(basis_.pfad()));
    EXPECT_EQ(dateien_von(basis_ / "Symbole").size(), 40u);
    std::filesystem::remove(basis_ / "Symbole" / "euro.md");
    std::filesystem::rename(basis_ / "Symbole" / "pfund.md", basis_ / "Symbole" / "umbenannt.md");
    ASSERT_TRUE(symbolgruppe_anlegen(basis_.pfad()));
    EXPECT_EQ(dateien_von(basis_ / "Symbole").size(), 40u);
    EXPECT_TRUE(std::filesystem::exists(basis_ / "Symbole" / "euro.md"));
    EXPECT_FALSE(std::filesystem::exists(basis_ / "Symbole" / "pfund.md"));

    kern::sprache_setzen("en");
    ASSERT_TRUE(symbolgruppe_anlegen(basis_.pfad()));
    EXPECT_EQ(dateien_von(basis_ / "Symbols").size(), 40u);
    EXPECT_TRUE(std::filesystem::exists(basis_ / "Symbols" / "swiss-franc.md"));
}

TEST_F(SymboleTest, AFileInTheWayIsTheOperatingSystemsError) {
    basis_.datei("Symbole", "kein Ordner");
    const auto ergebnis = symbolgruppe_anlegen(basis_.pfad());
    ASSERT_FALSE(ergebnis);
    EXPECT_NE(ergebnis.error().find("(os error"), std::string::npos);
}

TEST_F(SymboleTest, SwitchingAGroupRewritesOnlyWhatDiffers) {
    ASSERT_TRUE(symbolgruppe_anlegen(basis_.pfad()));
    basis_.datei("Symbole/gross.MD", "---\nactive: false\n---\nx");
    basis_.datei("Symbole/kaputt.md", "\xFF\xFE");

    ASSERT_TRUE(gruppe_aktiv_setzen(basis_.pfad(), "Symbole", true));
    for (const auto& pfad : dateien_von(basis_ / "Symbole")) {
        if (pfad.filename() == "kaputt.md") continue;
        EXPECT_TRUE(kern::baustein_aus_text(test::datei_inhalt(pfad)).kopf.aktiv) << pfad;
    }
    EXPECT_EQ(test::datei_inhalt(basis_ / "Symbole" / "gross.MD"), "---\nactive: false\n---\nx");
    EXPECT_EQ(test::datei_inhalt(basis_ / "Symbole" / "kaputt.md"), "\xFF\xFE");
    EXPECT_FALSE(std::filesystem::exists(basis_ / "Symbole" / "euro.md.neu"));

    // A second switch to the same flag touches no file.
    const auto vorher = std::filesystem::last_write_time(basis_ / "Symbole" / "euro.md");
    std::filesystem::last_write_time(basis_ / "Symbole" / "euro.md", vorher - std::chrono::hours(1));
    ASSERT_TRUE(gruppe_aktiv_setzen(basis_.pfad(), "Symbole", true));
    EXPECT_EQ(std::filesystem::last_write_time(basis_ / "Symbole" / "euro.md"), vorher - std::chrono::hours(1));

    EXPECT_TRUE(gruppe_aktiv_setzen(basis_.pfad(), "Fehlt", false));

    // A failure stops the loop: the files before it stay switched, the rest stays as it was.
    std::filesystem::create_directory(basis_ / "Symbole" / "euro.md.neu");
    const auto ergebnis = gruppe_aktiv_setzen(basis_.pfad(), "Symbole", false);
    ASSERT_FALSE(ergebnis);
    EXPECT_NE(ergebnis.error().find("(os error 21)"), std::string::npos) << ergebnis.error();
    const auto aktiv = [&](const char* name) {
        return kern::baustein_aus_text(test::datei_inhalt(basis_ / "Symbole" / name)).kopf.aktiv;
    };
    EXPECT_FALSE(aktiv("dollar.md"));
    EXPECT_TRUE(aktiv("euro.md"));
    EXPECT_TRUE(aktiv("pfund.md"));
}

// The switch touches exactly the files the loader loads: hidden files, other endings, folders named like snippets
// and files deeper down stay as they are.
TEST_F(SymboleTest, SwitchingTouchesExactlyTheLoadedSnippets) {
    const std::string inaktiv = "---\nactive: false\n---\nx";
    for (const char* name : {"b.md", "B.md", ".versteckt.md", "x.MD", "y.md.neu", "z.txt", "md", "tief/t.md"}) {
        basis_.datei(std::filesystem::path("G") / name, inaktiv);
    }
    std::filesystem::create_directory(basis_ / "G" / "ordner.md");
    test::TempOrdner draussen;
    draussen.datei("ziel.md", inaktiv);
    std::filesystem::create_symlink(draussen / "ziel.md", basis_ / "G" / "verweis.md");

    ASSERT_TRUE(gruppe_aktiv_setzen(basis_.pfad(), "G", true));
    std::vector<std::string> umgeschaltet;
    for (const auto& eintrag : std::filesystem::recursive_directory_iterator(basis_ / "G")) {
        if (!eintrag.is_regular_file() || test::datei_inhalt(eintrag.path()) == inaktiv) continue;
        umgeschaltet.push_back(eintrag.path().lexically_relative(basis_.pfad()).generic_string());
    }
    std::sort(umgeschaltet.begin(), umgeschaltet.end());
    EXPECT_EQ(umgeschaltet, (std::vector<std::string>{"G/B.md", "G/b.md", "G/verweis.md"}));

    std::vector<std::string> geladen;
    for (const auto& baustein : kern::basisordner_laden(basis_.pfad()).bausteine) geladen.push_back(baustein.id);
    std::sort(geladen.begin(), geladen.end());
    EXPECT_EQ(umgeschaltet, geladen);
}

TEST_F(SymboleTest, ASwitchedSnippetStaysPrivate) {
    const auto pfad = basis_.datei("G/privat.md", "---\nactive: false\n---\ngeheim");
    std::filesystem::permissions(pfad, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(gruppe_aktiv_setzen(basis_.pfad(), "G", true));
    EXPECT_EQ(test::datei_inhalt(pfad), "---\ntitle: \"\"\n---\ngeheim\n");
    EXPECT_EQ(std::filesystem::status(pfad).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace kerbo::app

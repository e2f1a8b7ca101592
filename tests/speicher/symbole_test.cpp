// The symbol group and group switching on real folders.
#include "app/speicher/symbole.hpp"

#include <gtest/gtest.h>

#include "kern/bausteine.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

class SymboleTest : public ::testing::Test {
  protected:
    void SetUp() override { kern::sprache_setzen("de"); }
    void TearDown() override { kern::sprache_setzen("en"); }

    test::TempOrdner basis_;
};

TEST_F(SymboleTest, CreatesFortyInactiveSnippetsOnce) {
    ASSERT_TRUE(symbolgruppe_anlegen(basis_.pfad()));
    const auto dateien = md_dateien_auflisten(basis_ / "Symbole");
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
    EXPECT_EQ(md_dateien_auflisten(basis_ / "Symbole").size(), 40u);
    std::filesystem::remove(basis_ / "Symbole" / "euro.md");
    std::filesystem::rename(basis_ / "Symbole" / "pfund.md", basis_ / "Symbole" / "umbenannt.md");
    ASSERT_TRUE(symbolgruppe_anlegen(basis_.pfad()));
    EXPECT_EQ(md_dateien_auflisten(basis_ / "Symbole").size(), 40u);
    EXPECT_TRUE(std::filesystem::exists(basis_ / "Symbole" / "euro.md"));
    EXPECT_FALSE(std::filesystem::exists(basis_ / "Symbole" / "pfund.md"));

    kern::sprache_setzen("en");
    ASSERT_TRUE(symbolgruppe_anlegen(basis_.pfad()));
    EXPECT_EQ(md_dateien_auflisten(basis_ / "Symbols").size(), 40u);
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
    for (const auto& pfad : md_dateien_auflisten(basis_ / "Symbole")) {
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

TEST(MdDateien, ListingAndFilter) {
    test::TempOrdner ordner;
    for (const char* name : {"b.md", "B.md", "a.md", ".versteckt.md", "x.MD", "y.md.neu", "z.txt", "md"}) {
        ordner.datei(name, "x");
    }
    std::filesystem::create_directory(ordner / "ordner.md");
    std::vector<std::string> namen;
    for (const auto& pfad : md_dateien_auflisten(ordner.pfad())) namen.push_back(pfad.filename().string());
    EXPECT_EQ(namen, (std::vector<std::string>{".versteckt.md", "B.md", "a.md", "b.md", "ordner.md"}));
    EXPECT_TRUE(md_dateien_auflisten(ordner / "fehlt").empty());
}

}  // namespace
}  // namespace kerbo::app

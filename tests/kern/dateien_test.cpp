// Whole-file reads and writes: exclusive creation, replacement through a temporary file, the error texts.
#include "kern/dateien.hpp"

#include <gtest/gtest.h>

#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::kern {
namespace {

TEST(Dateien, ExclusiveCreationRefusesAnyExistingEntry) {
    test::TempOrdner ordner;
    ASSERT_TRUE(datei_anlegen(ordner / "neu", "eins", Anlegen::exklusiv));
    EXPECT_EQ(test::datei_inhalt(ordner / "neu"), "eins");

    std::filesystem::create_symlink(ordner / "fehlt", ordner / "verwaist");
    for (const char* name : {"neu", "verwaist"}) {
        SCOPED_TRACE(name);
        const auto ergebnis = datei_anlegen(ordner / name, "zwei", Anlegen::exklusiv);
        ASSERT_FALSE(ergebnis);
        EXPECT_EQ(ergebnis.error(), std::errc::file_exists);
    }
    EXPECT_EQ(test::datei_inhalt(ordner / "neu"), "eins");
    EXPECT_FALSE(std::filesystem::exists(ordner / "fehlt"));

    // Replacing truncates what was there.
    ASSERT_TRUE(datei_schreiben(ordner / "neu", "3"));
    EXPECT_EQ(test::datei_inhalt(ordner / "neu"), "3");
}

TEST(Dateien, ReplacementGoesThroughTheTemporaryFile) {
    test::TempOrdner ordner;
    ordner.datei("ziel", "alt");
    ordner.datei("ziel.neu", "ein längerer Rest von früher");
    ASSERT_TRUE(datei_ersetzen(ordner / "ziel", ordner / "ziel.neu", "neu"));
    EXPECT_EQ(test::datei_inhalt(ordner / "ziel"), "neu");
    EXPECT_FALSE(std::filesystem::exists(ordner / "ziel.neu"));

    // A rename that fails (a folder with content in the way) leaves the temporary file and says why.
    ordner.datei("belegt/inhalt", "x");
    const auto ergebnis = datei_ersetzen(ordner / "belegt", ordner / "belegt.neu", "text");
    ASSERT_FALSE(ergebnis);
    EXPECT_NE(ergebnis.error().find("(os error 21)"), std::string::npos) << ergebnis.error();
    EXPECT_EQ(test::datei_inhalt(ordner / "belegt.neu"), "text");
}

TEST(Dateien, ReadErrorsCarryTheOperatingSystemsText) {
    test::TempOrdner ordner;
    EXPECT_EQ(datei_lesen(ordner / "fehlt").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(datei_lesen(ordner.pfad()).error(), "Is a directory (os error 21)");
    const std::string binaer("a\0b\xFF", 4);
    ordner.datei("binaer", binaer);
    EXPECT_EQ(datei_lesen(ordner / "binaer"), binaer);
}

}  // namespace
}  // namespace kerbo::kern

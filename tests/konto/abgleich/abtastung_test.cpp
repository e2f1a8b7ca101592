// One look at the base folder: which entries are group folders, which entries of a group folder are looked at,
// their kinds, names that are not UTF-8, and links followed only where asked.
#include "app/konto/abgleich/abtastung.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;

std::string text(const std::expected<std::vector<Gruppenordner>, AbgleichFehler>& abtastung) {
    if (!abtastung) return "fehler " + abgleich_fehler_code(abtastung.error());
    std::string ergebnis;
    for (const Gruppenordner& gruppe : *abtastung) {
        ergebnis += (ergebnis.empty() ? "" : " | ") + gruppe.name + (gruppe.ist_text ? "" : "?") + ":";
        for (const Ordnereintrag& eintrag : gruppe.eintraege) {
            static constexpr const char* arten[] = {"", "/", "@", "!"};
            ergebnis += " " + eintrag.name + arten[static_cast<int>(eintrag.art)] + (eintrag.ist_text ? "" : "?");
        }
    }
    return ergebnis;
}

TEST(AbtastungTest, GroupFoldersAndTheirSnippetEntries) {
    test::TempOrdner ordner;
    const fs::path basis = ordner / "Basis";
    ordner.datei("Basis/B/z.md", "z");
    ordner.datei("Basis/B/a.md", "a");
    ordner.datei("Basis/B/A.md", "A");
    ordner.datei("Basis/B/gross.MD", "");
    ordner.datei("Basis/B/.versteckt.md", "");
    ordner.datei("Basis/B/notiz.txt", "");
    ordner.datei("Basis/B/unter/tief.md", "");
    fs::create_directories(basis / "B" / "ordner.md");
    fs::create_symlink(basis / "B" / "a.md", basis / "B" / "link.md");
    ASSERT_EQ(::mkfifo((basis / "B" / "rohr.md").c_str(), 0600), 0);
    ordner.datei("Basis/B/\xFF.md", "");
    ordner.datei("Basis/A leer/.keep", "");
    ordner.datei("Basis/.versteckt/a.md", "");
    ordner.datei("Basis/lose.md", "");
    ordner.datei("Basis/\xFE/x.md", "");
    fs::create_directories(ordner / "woanders");
    ordner.datei("woanders/w.md", "");
    fs::create_directory_symlink(ordner / "woanders", basis / "Verknuepft");

    EXPECT_EQ(text(basisordner_abtasten(basis)),
              "A leer: | B: A.md a.md link.md@ ordner.md/ rohr.md! z.md \xFF.md? | \xFE?: x.md");
    EXPECT_EQ(text(basisordner_abtasten(basis, Ordnerlinks::folgen)),
              "A leer: | B: A.md a.md link.md@ ordner.md/ rohr.md! z.md \xFF.md? | Verknuepft: w.md | \xFE?: x.md");
}

TEST(AbtastungTest, AFolderThatCannotBeListedIsAFileError) {
    test::TempOrdner ordner;
    EXPECT_EQ(text(basisordner_abtasten(ordner / "fehlt")), "fehler datei");
    ordner.datei("datei", "");
    EXPECT_EQ(text(basisordner_abtasten(ordner / "datei")), "fehler datei");
    EXPECT_EQ(text(basisordner_abtasten(ordner.pfad())), "");
}

}  // namespace
}  // namespace kerbo::app

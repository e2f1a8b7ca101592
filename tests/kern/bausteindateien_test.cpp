// Which entries of a base folder are groups and snippet files, in which order; the loader and the rewrite agree.
#include "kern/bausteindateien.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kern/basis.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namen_von(const std::vector<Ordnereintrag>& eintraege) {
    std::vector<std::string> namen;
    for (const Ordnereintrag& eintrag : eintraege) namen.push_back(eintrag.name);
    return namen;
}

TEST(BausteinDateienFinden, GroupFilesSortedByBytes) {
    test::TempOrdner ordner;
    const fs::path basis = ordner / "Texte";
    ordner.datei("Texte/b/z.md");
    ordner.datei("Texte/b/Y.md");
    ordner.datei("Texte/b/a.MD");
    ordner.datei("Texte/b/notiz.txt");
    ordner.datei("Texte/b/.versteckt.md");
    ordner.datei("Texte/b/tief/x.md");
    fs::create_directories(basis / "b" / "ordner.md");
    ordner.datei("Texte/B/a.md");
    ordner.datei("Texte/.git/a.md");
    ordner.datei("Texte/oben.md");
    ordner.datei("aussen/v.md");
    fs::create_directory_symlink(ordner / "aussen", basis / "c");
    fs::create_symlink(ordner / "aussen" / "v.md", basis / "b" / "link.md");

    const std::vector<fs::path> erwartet{basis / "B" / "a.md", basis / "b" / "Y.md", basis / "b" / "link.md",
                                         basis / "b" / "z.md", basis / "c" / "v.md"};
    EXPECT_EQ(baustein_dateien_finden(basis), erwartet);
    EXPECT_TRUE(baustein_dateien_finden(ordner / "fehlt").empty());
}

TEST(GruppenFinden, TwoOrdersOfTheSameGroups) {
    test::TempOrdner basis;
    for (const char* name : {"beta", "Alpha", "alpha", ".git", "\xC3\x84rzte", "Zebra"})
        fs::create_directory(basis / name);
    basis.datei("notes.md");
    basis.datei("Gruppe", "eine Datei");
    test::TempOrdner draussen;
    fs::create_directory_symlink(draussen.pfad(), basis / "Link");
    fs::create_directory_symlink(draussen / "fehlt", basis / "Tot");

    const auto ohne = gruppen_finden(basis.pfad(), Gruppenfolge::ohne_gross_klein);
    ASSERT_TRUE(ohne);
    // "Alpha" and "alpha" compare equal lower-cased and keep the listing's order between them.
    std::vector<std::string> namen = namen_von(*ohne);
    ASSERT_EQ(namen.size(), 6u);
    EXPECT_TRUE((namen[0] == "Alpha" && namen[1] == "alpha") || (namen[0] == "alpha" && namen[1] == "Alpha"));
    EXPECT_EQ(std::vector<std::string>(namen.begin() + 2, namen.end()),
              (std::vector<std::string>{"beta", "Link", "Zebra", "\xC3\x84rzte"}));

    const auto bytes = gruppen_finden(basis.pfad(), Gruppenfolge::nach_bytes);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(namen_von(*bytes), (std::vector<std::string>{"Alpha", "Link", "Zebra", "alpha", "beta", "\xC3\x84rzte"}));
    EXPECT_EQ(bytes->front().pfad, basis / "Alpha");

    const auto fehlt = gruppen_finden(basis / "fehlt", Gruppenfolge::nach_bytes);
    ASSERT_FALSE(fehlt);
    EXPECT_EQ(fehlt.error(), std::errc::no_such_file_or_directory);
}

// A name that is not UTF-8 is left out: as text it would stand for another name. The group switch and the rewrite
// list their files here, so they never touch a file that no snippet shows.
TEST(GruppendateienFinden, NamesThatAreNotUtf8) {
    test::TempOrdner gruppe;
    gruppe.datei("n\xFF.md");
    gruppe.datei("gut.md");
    const std::vector<Ordnereintrag> dateien = gruppendateien_finden(gruppe.pfad());
    ASSERT_EQ(dateien.size(), 1u);
    EXPECT_EQ(dateien[0].name, "gut.md");
    EXPECT_EQ(Gruppendateien(gruppe.pfad()).nicht_utf8(),
              (std::vector<std::string>{(gruppe / "n\xEF\xBF\xBD.md").string()}));
    EXPECT_TRUE(gruppendateien_finden(gruppe / "fehlt").empty());
}

// The loader reads exactly the files that the rewrite examines.
TEST(BausteinDateienFinden, TheLoaderLoadsTheSameFiles) {
    test::TempOrdner basis;
    for (const char* name : {"b/z.md", "b/Y.md", "b/a.MD", "b/.x.md", "b/tief/x.md", "B/a.md", ".git/a.md", "oben.md",
                             "c/x.md.md", "c/.md", "c/md", "c/leer.md"}) {
        basis.datei(name, "x");
    }
    fs::create_directories(basis / "c" / "ordner.md");
    std::vector<fs::path> geladen;
    for (const Baustein& baustein : basisordner_laden(basis.pfad()).bausteine) geladen.push_back(baustein.pfad);
    std::vector<fs::path> gefunden = baustein_dateien_finden(basis.pfad());
    std::sort(geladen.begin(), geladen.end());
    std::sort(gefunden.begin(), gefunden.end());
    EXPECT_EQ(geladen, gefunden);
    EXPECT_EQ(gefunden.size(), 5u);
}

}  // namespace
}  // namespace kerbo::kern

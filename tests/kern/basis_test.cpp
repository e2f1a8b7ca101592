// Loading real folder trees into groups and snippets, and the ranking of snippets for a query.
#include "kern/basis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kern/sprache.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;
using test::TempOrdner;

std::vector<std::string> ids_von(const Basisinhalt& inhalt) {
    std::vector<std::string> ids;
    for (const Baustein& b : inhalt.bausteine) ids.push_back(b.id);
    return ids;
}

TEST(BasisordnerLaden, OrderAndSkippedEntries) {
    TempOrdner basis;
    fs::create_directories(basis / "beta");
    fs::create_directories(basis / ".git");
    basis.datei(".git/x.md", "versteckt");
    basis.datei("notes.md", "liegt direkt im Basisordner");
    basis.datei("Alpha/B.md", "gross");
    basis.datei("Alpha/a.md", "klein");
    basis.datei("Alpha/.x.md", "versteckt");
    basis.datei("Alpha/c.MD", "falsche Endung");
    basis.datei("Alpha/e.markdown", "falsche Endung");
    basis.datei("Alpha/sub/d.md", "zu tief");
    fs::create_directories(basis / "Alpha/x.md");
    basis.datei("beta/Z.md");
    basis.datei("beta/\xC3\xA4.md");  // ä sorts after every ASCII letter
    basis.datei("beta/z.md");

    const Basisinhalt inhalt = basisordner_laden(basis.pfad());
    EXPECT_EQ(inhalt.fehler, std::nullopt);
    EXPECT_EQ(inhalt.gruppen, (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_EQ(ids_von(inhalt),
              (std::vector<std::string>{"Alpha/B.md", "Alpha/a.md", "beta/Z.md", "beta/z.md", "beta/\xC3\xA4.md"}));
}

// A few groups are all listed before any file is read, many are read one after the other: both give the groups in
// order with their files, the folders that are no group and the files that fail left out.
TEST(BasisordnerLaden, FewAndManyGroupsLoadAlike) {
    for (const int anzahl : {3, 64, 65, 130}) {
        SCOPED_TRACE(anzahl);
        TempOrdner basis;
        std::vector<std::string> gruppen;
        std::vector<std::string> ids;
        for (int g = anzahl - 1; g >= 0; --g) {
            const std::string gruppe = "g" + std::string(g < 10 ? "00" : g < 100 ? "0" : "") + std::to_string(g);
            basis.datei(gruppe + "/b.md", "---\ntitle: B\n---\nText " + gruppe);
            basis.datei(gruppe + "/a.md", "A");
            basis.datei(gruppe + "/kaputt.md", "\xFF");
        }
        for (int g = 0; g < anzahl; ++g) {
            const std::string gruppe = "g" + std::string(g < 10 ? "00" : g < 100 ? "0" : "") + std::to_string(g);
            gruppen.push_back(gruppe);
            ids.push_back(gruppe + "/a.md");
            ids.push_back(gruppe + "/b.md");
        }
        basis.datei("keine_gruppe.md", "liegt direkt im Basisordner");

        const Basisinhalt inhalt = basisordner_laden(basis.pfad());
        EXPECT_EQ(inhalt.gruppen, gruppen);
        EXPECT_EQ(ids_von(inhalt), ids);
        ASSERT_EQ(inhalt.bausteine.size(), ids.size());
        EXPECT_EQ(inhalt.bausteine.back().titel, "B");
        EXPECT_EQ(inhalt.bausteine.back().inhalt, "Text " + gruppen.back());
        EXPECT_EQ(inhalt.bausteine.back().pfad, basis.pfad() / gruppen.back() / "b.md");
    }
}

TEST(BasisordnerLaden, GroupsSortByWholeLowerCasedName) {
    TempOrdner basis;
    // Lower-cased as a whole, "ΑΣ" ends in a final sigma (CF 82) and sorts before "ας0"; lower-cased letter by
    // letter it would end in σ (CF 83) and sort after it.
    for (const char* name : {"\xCE\xB1\xCF\x82"
                             "0",
                             "Zebra", "\xCE\x91\xCE\xA3", "apfel", "\xC3\x84rzte", "Beta"}) {
        fs::create_directories(basis / name);
    }
    const Basisinhalt inhalt = basisordner_laden(basis.pfad());
    EXPECT_EQ(inhalt.gruppen, (std::vector<std::string>{"apfel", "Beta", "Zebra", "\xC3\x84rzte", "\xCE\x91\xCE\xA3",
                                                        "\xCE\xB1\xCF\x82"
                                                        "0"}));
}

TEST(BasisordnerLaden, BuildsTheSnippet) {
    TempOrdner basis;
    const fs::path datei = basis.datei(
        "Briefe/gruss.md",
        "---\ntitle: Gruss\nshortcut: mfg\nactive: false\ncase: adaptive\ntype: html\nexpand: delimiter-keep\n---\n"
        "Mit freundlichen Gr\xC3\xBC\xC3\x9F"
        "en\n");
    basis.datei("Briefe/ohne.md", "nur Text");
    basis.datei("Briefe/leer.md", "---\ntitle:\n---\nx\n");
    basis.datei("Briefe/x.md.md", "doppelte Endung");

    const Basisinhalt inhalt = basisordner_laden(basis.pfad());
    ASSERT_EQ(inhalt.bausteine.size(), 4u);
    const Baustein erwartet{.id = "Briefe/gruss.md",
                            .gruppe = "Briefe",
                            .titel = "Gruss",
                            .kuerzel = "mfg",
                            .aktiv = false,
                            .schreibung = Schreibung::adaptive,
                            .typ = "html",
                            .ausloesung = Ausloesung::delimiter_keep,
                            .inhalt =
                                "Mit freundlichen Gr\xC3\xBC\xC3\x9F"
                                "en",
                            .pfad = datei};
    EXPECT_EQ(inhalt.bausteine[0], erwartet);
    EXPECT_EQ(inhalt.bausteine[1].id, "Briefe/leer.md");
    EXPECT_EQ(inhalt.bausteine[1].titel, "leer");
    EXPECT_EQ(inhalt.bausteine[2].titel, "ohne");
    EXPECT_EQ(inhalt.bausteine[2].inhalt, "nur Text");
    EXPECT_TRUE(inhalt.bausteine[2].aktiv);
    EXPECT_EQ(inhalt.bausteine[2].kuerzel, std::nullopt);
    EXPECT_EQ(inhalt.bausteine[3].titel, "x");
}

TEST(BasisordnerLaden, AwkwardEntries) {
    TempOrdner basis;
    TempOrdner draussen;
    basis.datei("Gruppe", "eine Datei, wo eine Gruppe stehen koennte");
    fs::create_directories(basis / "Leer");
    basis.datei("Text/kaputt.md", "ung\xFCltig");
    basis.datei("Text/gut.md", "g\xC3\xBCltig");
    basis.datei("Text/n\xFF.md", "Name ohne UTF-8");
    basis.datei("G\xFE/a.md", "Gruppe ohne UTF-8");
    draussen.datei("Fremd/f.md", "ueber einen Link");
    draussen.datei("ziel.md", "Ziel eines Links");
    fs::create_directory_symlink(draussen / "Fremd", basis / "Link");
    fs::create_symlink(draussen / "ziel.md", basis / "Text/verweis.md");
    fs::create_symlink(draussen / "fehlt.md", basis / "Text/tot.md");
    fs::create_symlink(draussen / "fehlt", basis / "Toter Link");

    const Basisinhalt inhalt = basisordner_laden(basis.pfad());
    EXPECT_EQ(inhalt.fehler, std::nullopt);
    EXPECT_EQ(inhalt.gruppen, (std::vector<std::string>{"Leer", "Link", "Text"}));
    EXPECT_EQ(ids_von(inhalt), (std::vector<std::string>{"Link/f.md", "Text/gut.md", "Text/verweis.md"}));
    EXPECT_EQ(inhalt.bausteine[0].pfad, basis / "Link/f.md");
}

// A name that is not UTF-8 cannot stand in an id or a path made from text: such a group or file is left out and
// told to the caller, and the rest loads as if it were not there.
TEST(BasisordnerLaden, NamesThatAreNotUtf8AreLeftOut) {
    struct Fall {
        std::string_view name;
        std::vector<std::string> dateien;
        std::vector<std::string> ids;
        std::vector<std::string> nicht_utf8;  // relative to the base folder, in display form
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Fall faelle[] = {
        {"a Latin-1 file among others",
         {"Text/Gr\xFC\xDF"
          "e.md",
          "Text/gut.md", "Zweite/a.md"},
         {"Text/gut.md", "Zweite/a.md"},
         {"Text/Gr" + fffd + fffd + "e.md"}},
        {"two such names in one group",
         {"Text/a\xFC.md", "Text/a\xF6.md"},
         {},
         {"Text/a" + fffd + ".md", "Text/a" + fffd + ".md"}},
        {"a file that really carries U+FFFD keeps its own id",
         {"Text/a" + fffd + ".md", "Text/a\xFC.md"},
         {"Text/a" + fffd + ".md"},
         {"Text/a" + fffd + ".md"}},
        {"a group folder",
         {"Gr\xFC\xDF"
          "e/x.md",
          "Text/gut.md"},
         {"Text/gut.md"},
         {"Gr" + fffd + fffd + "e"}},
        {"only snippet files are told of", {"Text/.v\xFF.md", "Text/n\xFF.txt", "Text/gut.md"}, {"Text/gut.md"}, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        TempOrdner basis;
        for (const std::string& datei : fall.dateien) basis.datei(datei, "---\ntitle: T\n---\nx");
        const Basisinhalt inhalt = basisordner_laden(basis.pfad());
        EXPECT_EQ(ids_von(inhalt), fall.ids);
        for (const Baustein& b : inhalt.bausteine) EXPECT_EQ(fs::path(b.pfad), basis / pfad_aus_utf8(b.id));
        std::vector<std::string> erwartet;
        for (const std::string& relativ : fall.nicht_utf8) erwartet.push_back(basis.pfad().string() + "/" + relativ);
        std::vector<std::string> gemeldet = inhalt.nicht_utf8;
        std::sort(gemeldet.begin(), gemeldet.end());
        EXPECT_EQ(gemeldet, erwartet);
    }
}

TEST(BasisordnerLaden, BaseFolderErrors) {
    TempOrdner ordner;
    const fs::path datei = ordner.datei("datei", "kein Ordner");
    fs::create_symlink(datei, ordner / "verweis");
    struct Fall {
        std::string_view name;
        std::string_view sprache;
        fs::path basis;
        std::string fehler;
    };
    const Fall faelle[] = {
        {"missing", "en", ordner / "fehlt", "Base folder missing: " + (ordner / "fehlt").string()},
        {"missing parent", "en", ordner / "fehlt/auch", "Base folder missing: " + (ordner / "fehlt/auch").string()},
        {"missing, in German", "de", ordner / "fehlt", "Basisordner fehlt: " + (ordner / "fehlt").string()},
        {"a file", "en", datei, "Base folder not readable: " + datei.string() + " (Not a directory (os error 20))"},
        {"a path through a file", "en", datei / "unter", "Base folder missing: " + (datei / "unter").string()},
        {"a link to a file", "en", ordner / "verweis",
         "Base folder not readable: " + (ordner / "verweis").string() + " (Not a directory (os error 20))"},
        {"a name that is not UTF-8", "en", ordner / "x\xFF",
         "Base folder missing: " + ordner.pfad().string() + "/x\xEF\xBF\xBD"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        sprache_setzen(fall.sprache);
        const Basisinhalt inhalt = basisordner_laden(fall.basis);
        sprache_setzen("en");
        EXPECT_EQ(inhalt.fehler, fall.fehler);
        EXPECT_TRUE(inhalt.gruppen.empty());
        EXPECT_TRUE(inhalt.bausteine.empty());
    }
}

Baustein baustein(std::string id, std::string titel, std::optional<std::string> kuerzel, std::string inhalt = "") {
    Baustein b;
    b.id = std::move(id);
    b.titel = std::move(titel);
    b.kuerzel = std::move(kuerzel);
    b.inhalt = std::move(inhalt);
    return b;
}

TEST(BausteineSuchen, RanksAndOrder) {
    const std::vector<Baustein> liste = {
        baustein("A", "Alpha", "gr"),
        baustein("B", "Beta", "grx"),
        baustein("C", "Gr\xC3\xBCsse", std::nullopt, "Hallo"),
        baustein("D", "Delta", "ogr"),
        baustein("E", "Echo", std::nullopt, "ein Gruss"),
        baustein("F", "Foxtrot", "GRX"),
        baustein("G", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\x9A\xCE\x91\xCE\x99", "\xCE\x9F\xCE\x94"),  // ΟΔΟΣ ΚΑΙ, ΟΔ
    };
    struct Fall {
        std::string_view anfrage;
        std::vector<std::string> ids;
    };
    const Fall faelle[] = {
        {"GR", {"A", "B", "F", "C", "D", "E"}},
        {" \t gr\xE2\x80\x83", {"A", "B", "F", "C", "D", "E"}},  // trimmed, also the em space
        {"", {"A", "B", "C", "D", "E", "F", "G"}},
        {"   ", {"A", "B", "C", "D", "E", "F", "G"}},
        {"grx", {"B", "F"}},
        {"x", {"F", "B"}},  // title before abbreviation containment
        {"GR\xC3\x9C", {"C"}},
        {"grusse", {}},                               // no accent folding
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", {"G"}},  // ΟΔΟΣ becomes οδος with a final sigma
        {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83 ", {}},    // οδοσ with the other sigma is not in "οδος και"
        {"\xCE\xBF\xCE\xB4", {"G"}},                  // equal to the abbreviation
        {"zz", {}},
    };
    const Suchindex index(liste);
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.anfrage);
        std::vector<std::string> ids;
        for (const Baustein* treffer : bausteine_suchen(liste, fall.anfrage)) ids.push_back(treffer->id);
        EXPECT_EQ(ids, fall.ids);
        std::vector<std::string> aus_index;
        for (const std::size_t i : index.suchen(fall.anfrage)) aus_index.push_back(liste.at(i).id);
        EXPECT_EQ(aus_index, fall.ids);
    }
}

TEST(Suchrang, EachRank) {
    const Baustein b = baustein("X", "Titel mit ABC", "Kurz", "Inhalt mit xyz");
    struct Fall {
        std::string_view vorbereitet;
        std::optional<int> rang;
    };
    const Fall faelle[] = {
        {"kurz", 0}, {"ku", 1}, {"abc", 2}, {"urz", 3}, {"xyz", 4}, {"XYZ", std::nullopt}, {"nichts", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.vorbereitet);
        EXPECT_EQ(suchrang(fall.vorbereitet, b), fall.rang);
    }
}

// The text search compares 16 positions at a time; hits and near misses at every position and across the
// block borders must come out as a plain find says.
TEST(Suchrang, TextContainmentAtEveryPosition) {
    for (const std::size_t laenge : {2u, 3u, 8u, 16u, 17u, 40u}) {
        const std::string teil = "g" + std::string(laenge - 2, 'r') + "u";
        std::string beinahe = teil;
        if (laenge > 2) beinahe[laenge / 2] = 's';
        for (const std::string& eingesetzt : {teil, beinahe}) {
            for (std::size_t pos = 0; pos + laenge <= 40; ++pos) {
                std::string inhalt(40, 'g');
                inhalt.replace(pos, laenge, eingesetzt);
                SCOPED_TRACE(inhalt + " / " + teil);
                const Baustein b = baustein("X", "", std::nullopt, inhalt);
                const bool gefunden = inhalt.find(teil) != std::string::npos;
                EXPECT_EQ(suchrang(teil, b), gefunden ? std::optional<int>(4) : std::nullopt);
            }
        }
        const Baustein kurz = baustein("X", "", std::nullopt, teil.substr(1));
        EXPECT_EQ(suchrang(teil, kurz), std::nullopt);
    }
}

}  // namespace
}  // namespace kerbo::kern

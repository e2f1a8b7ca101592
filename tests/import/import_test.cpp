// The CSV import: CSV texts to rows, contents to converted contents, files to previews, and the writing of new
// snippet files that never replaces one.
#include "app/import/import.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kern/bausteine.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/rohr.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {

// Readable failures: the records as their texts.
void PrintTo(const CsvZeile& zeile, std::ostream* aus) {
    *aus << "{" << ::testing::PrintToString(zeile.kuerzel) << ", " << ::testing::PrintToString(zeile.inhalt) << ", "
         << ::testing::PrintToString(zeile.bezeichnung) << "}";
}
void PrintTo(const ImportEintrag& eintrag, std::ostream* aus) {
    *aus << "{" << ::testing::PrintToString(eintrag.kuerzel) << ", " << ::testing::PrintToString(eintrag.titel) << ", "
         << ::testing::PrintToString(eintrag.inhalt) << ", " << eintrag.ziel << ", " << eintrag.status << ", "
         << ::testing::PrintToString(eintrag.hinweis) << "}";
}
void PrintTo(const ImportDatei& datei, std::ostream* aus) {
    *aus << "{" << datei.datei << ", " << datei.gruppe << ", " << ::testing::PrintToString(datei.eintraege) << ", "
         << ::testing::PrintToString(datei.fehler) << "}";
}
void PrintTo(const ImportErgebnis& ergebnis, std::ostream* aus) {
    *aus << "{" << ergebnis.angelegt << ", " << ergebnis.umbenannt << ", " << ::testing::PrintToString(ergebnis.fehler)
         << "}";
}

namespace {

namespace fs = std::filesystem;

class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override { kern::sprache_setzen("de"); }
};

std::string csv_fehler(std::string_view grund) {
    return kern::uebersetzen("import.csv", {{"error", grund}});
}

TEST_F(ImportTest, CsvTextsGiveRows) {
    struct Fall {
        std::string_view name;
        std::string text;
        std::vector<CsvZeile> zeilen;
    };
    const Fall faelle[] = {
        {"plain", "a,b,c\nd,e,f\n", {{"a", "b", "c"}, {"d", "e", "f"}}},
        {"no final line end", "a,b", {{"a", "b", ""}}},
        {"one column gives empty content", "x\n", {{"x", "", ""}}},
        {"further columns ignored", "a,b,c,d,e\n", {{"a", "b", "c"}}},
        {"fields not trimmed", "sig,Best regards,  Signature \n", {{"sig", "Best regards", "  Signature "}}},
        {"CR, LF and CRLF end records",
         "a,1\rb,2\r\nc,3\nd,4",
         {{"a", "1", ""}, {"b", "2", ""}, {"c", "3", ""}, {"d", "4", ""}}},
        {"empty lines hold no record", "\n\r\n\ra,1\n\n", {{"a", "1", ""}}},
        {"quotes hold commas and line breaks as they are", "a,\"x, y\r\nz\nw\",\"l\"\n", {{"a", "x, y\r\nz\nw", "l"}}},
        {"doubled quote inside quotes", R"(a,"say ""hi""",b)", {{"a", R"(say "hi")", "b"}}},
        {"empty quoted fields", R"("","x","")", {{"", "x", ""}}},
        {"quote inside an unquoted field is literal", R"(a,5" disk,x"y)", {{"a", R"(5" disk)", R"(x"y)"}}},
        {"text after a closing quote is literal, quotes too", "a,\"b\"c\"d,e\n", {{"a", R"(bc"d)", "e"}}},
        {"header skipped in any case", "Abbreviation,SNIPPET,Label\na,b\n", {{"a", "b", ""}}},
        {"header needs both fields",
         "abbreviation\nabbreviation,x\n",
         {{"abbreviation", "", ""}, {"abbreviation", "x", ""}}},
        {"header only as the first record",
         "a,b\nabbreviation,snippet\n",
         {{"a", "b", ""}, {"abbreviation", "snippet", ""}}},
        {"header after empty lines is the first record", "\n\nabbreviation,snippet\na,b\n", {{"a", "b", ""}}},
        {"quoted header is a header", "\"abbreviation\",\"snippet\"\na,b\n", {{"a", "b", ""}}},
        {"rows without abbreviation and content skipped", ",\n,,Label\n\"\"\n,Hello\n", {{"", "Hello", ""}}},
        {"abbreviation without content kept", "x,\n", {{"x", "", ""}}},
        {"ragged records", "a\nb,c,d,e\nf,g\n", {{"a", "", ""}, {"b", "c", "d"}, {"f", "g", ""}}},
        {"empty text", "", {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto zeilen = csv_einlesen(fall.text);
        ASSERT_TRUE(zeilen) << zeilen.error();
        EXPECT_EQ(*zeilen, fall.zeilen);
    }
}

TEST_F(ImportTest, UnterminatedQuoteFailsTheWholeText) {
    struct Fall {
        std::string text;
        std::string grund;
    };
    const Fall faelle[] = {
        {"a,b\nc,\"open\nstill open", "quoted field opened in line 2 is never closed"},
        {"a,1\r\nb,2\r\n\"x", "quoted field opened in line 3 is never closed"},
        {"a,\"x\"\"", "quoted field opened in line 1 is never closed"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(csv_einlesen(fall.text), std::unexpected(csv_fehler(fall.grund)));
    }
}

TEST_F(ImportTest, ContentsAreConverted) {
    const std::string prozent = kern::uebersetzen("import.percent");
    struct Fall {
        std::string_view quelle;
        std::string_view inhalt;
        bool hinweis;
    };
    const Fall faelle[] = {
        {"Hi %clipboard, bye%|", "Hi {clipboard}, bye{cursor}", false},
        {"%pasteboard", "{clipboard}", false},
        {"a%key:enter%b%key:return%c%key:tab%d%key:esc%e%key:escape%", "a{enter}b{enter}c{tab}d{esc}e{esc}", false},
        {"{x}", "{{x}}", false},
        {"{clipboard}%clipboard", "{{clipboard}}{clipboard}", false},
        {"%snippet:sig%", "{snippet:sig}", false},
        {"%snippet:a% und %snippet:b%!", "{snippet:a} und {snippet:b}!", false},
        {"%snippet:%", "{snippet:}", false},
        {"%snippet:sig", "%snippet:sig", true},
        {"%snippet:a% %snippet:b", "{snippet:a} %snippet:b", true},
        {"50% off", "50% off", true},
        {"%Y-%m-%d", "%Y-%m-%d", true},
        // The clipboard macro is replaced before the snippet references are looked for.
        {"%snippet:%clipboard%", "{snippet:{clipboard}}", false},
        {"<b>Hallo</b><br>Welt", "Hallo\nWelt", false},
        {"a &amp; b", "a & b", false},
        {"", "", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.quelle);
        const Umwandlung umgewandelt = makros_umwandeln(fall.quelle);
        EXPECT_EQ(umgewandelt.inhalt, fall.inhalt);
        EXPECT_EQ(umgewandelt.hinweis, fall.hinweis ? std::optional<std::string>(prozent) : std::nullopt);
    }
}

TEST_F(ImportTest, FileNamesGiveGroups) {
    test::TempOrdner ordner;
    struct Fall {
        std::string datei;
        std::string gruppe;
    };
    const Fall faelle[] = {
        {"Kunden 2024.CSV", "Kunden 2024"},
        {"..CSV", "Import"},
        {"...Team.csv", "Team"},
        {"  Briefe .csv", "Briefe"},
        {"a.b.csv", "a.b"},
        {"a\\b.csv", "a-b"},
        {"ohne", "ohne"},
        {"bad\xFF.csv", "bad\xEF\xBF\xBD"},
        {"x:y.csv", "Import"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.datei);
        const fs::path datei = ordner.datei(fs::path("quelle") / fall.datei, "a,b\n");
        BelegtePfade belegt;
        const ImportDatei vorschau = import_lesen(ordner / "basis", datei.native(), belegt);
        EXPECT_EQ(vorschau.gruppe, fall.gruppe);
        EXPECT_EQ(vorschau.datei, datei.native());
        EXPECT_EQ(vorschau.fehler, std::nullopt);
    }
}

TEST_F(ImportTest, PreviewNamesTitlesAndTargets) {
    test::TempOrdner ordner;
    const fs::path basis = ordner / "basis";
    ordner.datei("basis/Kunden/vorhanden.md", "x");
    const fs::path datei = ordner.datei("Kunden.csv",
                                        "\xEF\xBB\xBF"
                                        "abbreviation,snippet,label\n"
                                        "sig,Best regards,  Signature \n"
                                        ",Hello\n"
                                        "gr,Hi,   \n"
                                        "a1,eins,Gruss\n"
                                        "a2,zwei,Gruss\n"
                                        "v,{x},vorhanden\n"
                                        "p,50% off,Rabatt\n");
    BelegtePfade belegt;
    const ImportDatei vorschau = import_lesen(basis, datei.native(), belegt);
    const std::string prozent = kern::uebersetzen("import.percent");
    const std::vector<ImportEintrag> erwartet = {
        {"sig", "Signature", "Best regards", "Kunden/signature.md", "neu", std::nullopt},
        {"", "", "Hello", "Kunden/baustein.md", "neu", std::nullopt},
        {"gr", "gr", "Hi", "Kunden/gr.md", "neu", std::nullopt},
        {"a1", "Gruss", "eins", "Kunden/gruss.md", "neu", std::nullopt},
        {"a2", "Gruss", "zwei", "Kunden/gruss-2.md", "umbenannt", std::nullopt},
        {"v", "vorhanden", "{{x}}", "Kunden/vorhanden-2.md", "umbenannt", std::nullopt},
        {"p", "Rabatt", "50% off", "Kunden/rabatt.md", "neu", prozent},
    };
    EXPECT_EQ(vorschau.gruppe, "Kunden");
    EXPECT_EQ(vorschau.fehler, std::nullopt);
    EXPECT_EQ(vorschau.eintraege, erwartet);

    // A second file of the same stem in the same run continues the numbering; nothing was written.
    const fs::path zweite = ordner.datei("andere/Kunden.csv", "b,x,Gruss\n");
    const ImportDatei weiter = import_lesen(basis, zweite.native(), belegt);
    ASSERT_EQ(weiter.eintraege.size(), 1U);
    EXPECT_EQ(weiter.eintraege[0].ziel, "Kunden/gruss-3.md");
    EXPECT_EQ(weiter.eintraege[0].status, "umbenannt");
    EXPECT_FALSE(fs::exists(basis / "Kunden" / "gruss.md"));
}

TEST_F(ImportTest, UnreadableFilesGiveTheirError) {
    test::TempOrdner ordner;
    const fs::path datei = ordner.datei("liste.csv", "a,b");
    const fs::path offen = ordner.datei("offen.csv", "a,\"b");
    struct Fall {
        std::string pfad;
        std::string gruppe;
        std::string fehler;
    };
    const Fall faelle[] = {
        {(ordner / "fehlt.csv").native(), "fehlt",
         kern::uebersetzen("import.unreadable", {{"error", kern::betriebsfehler_text(ENOENT)}})},
        {ordner.pfad().native() + "/", "Import",
         kern::uebersetzen("import.unreadable", {{"error", kern::betriebsfehler_text(EISDIR)}})},
        {(datei / "x.csv").native(), "x",
         kern::uebersetzen("import.unreadable", {{"error", kern::betriebsfehler_text(ENOTDIR)}})},
        // The NUL would cut the path to the readable liste.csv.
        {datei.native() + std::string("\0.txt", 5), "Import",
         kern::uebersetzen("import.unreadable", {{"error", kern::betriebsfehler_text(EINVAL)}})},
        {offen.native(), "offen", csv_fehler("quoted field opened in line 1 is never closed")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.pfad);
        BelegtePfade belegt;
        const ImportDatei vorschau = import_lesen(ordner / "basis", fall.pfad, belegt);
        EXPECT_EQ(vorschau, (ImportDatei{fall.pfad, fall.gruppe, {}, fall.fehler}));
    }
}

// A pipe picked as the CSV file would hold the import until someone wrote to it.
TEST_F(ImportTest, APipeIsUnreadableWithoutWaiting) {
    test::TempOrdner ordner;
    const fs::path rohr = ordner / "rohr.csv";
    ASSERT_TRUE(test::rohr_anlegen(rohr));
    ImportDatei vorschau;
    EXPECT_TRUE(test::ohne_warten(rohr, [&] {
        BelegtePfade belegt;
        vorschau = import_lesen(ordner / "basis", rohr.native(), belegt);
    }));
    EXPECT_EQ(vorschau.fehler, kern::uebersetzen("import.unreadable", {{"error", kern::betriebsfehler_text(ENXIO)}}));
    EXPECT_TRUE(vorschau.eintraege.empty());
}

TEST_F(ImportTest, InvalidUtf8BecomesReplacementCharacters) {
    test::TempOrdner ordner;
    const fs::path datei = ordner.datei("x.csv",
                                        "\xEF\xBB\xBF\xEF\xBB\xBF"
                                        "k\xFF,a\xC3(,T\xE9tel\n");
    BelegtePfade belegt;
    const ImportDatei vorschau = import_lesen(ordner / "basis", datei.native(), belegt);
    ASSERT_EQ(vorschau.eintraege.size(), 1U);
    EXPECT_EQ(vorschau.eintraege[0].kuerzel, "k\xEF\xBF\xBD");
    EXPECT_EQ(vorschau.eintraege[0].inhalt, "a\xEF\xBF\xBD(");
    EXPECT_EQ(vorschau.eintraege[0].titel, "T\xEF\xBF\xBDtel");
}

TEST_F(ImportTest, WritingCreatesNewFilesAndListsFailures) {
    test::TempOrdner ordner;
    const fs::path basis = ordner / "basis";
    ordner.datei("basis/Briefe/gruss.md", "alt");
    // A group folder that cannot be made: a file stands where it would go.
    ordner.datei("basis/Blockiert", "eine Datei");
    const fs::path briefe = ordner.datei("Briefe.csv", "g1,Hallo %clipboard,Gruss\ng2,Tschuess,Gruss\n,\n");
    const fs::path blockiert = ordner.datei("Blockiert.csv", "a,b\n");
    const std::vector<std::string> dateien = {briefe.native(), (ordner / "fehlt.csv").native(), blockiert.native()};

    const ImportErgebnis ergebnis = import_schreiben(basis, dateien);
    const std::string fehlt = (ordner / "fehlt.csv").native() + ": " +
                              kern::uebersetzen("import.unreadable", {{"error", kern::betriebsfehler_text(ENOENT)}});
    EXPECT_EQ(ergebnis, (ImportErgebnis{2, 2, {fehlt, "Gruppe Blockiert: " + kern::betriebsfehler_text(ENOTDIR)}}));
    EXPECT_EQ(test::datei_inhalt(basis / "Briefe" / "gruss.md"), "alt");
    EXPECT_EQ(test::datei_inhalt(basis / "Briefe" / "gruss-2.md"),
              kern::neuer_baustein_text("Gruss", "g1", true, "Hallo {clipboard}"));
    EXPECT_EQ(test::datei_inhalt(basis / "Briefe" / "gruss-3.md"),
              kern::neuer_baustein_text("Gruss", "g2", true, "Tschuess"));

    // The same import again finds the names taken now and goes on numbering.
    const ImportErgebnis nochmal = import_schreiben(basis, std::vector<std::string>{briefe.native()});
    EXPECT_EQ(nochmal, (ImportErgebnis{2, 2, {}}));
    EXPECT_TRUE(fs::exists(basis / "Briefe" / "gruss-5.md"));
}

TEST_F(ImportTest, ImportedFileWithoutAbbreviationHasNone) {
    test::TempOrdner ordner;
    const fs::path basis = ordner / "basis";
    const fs::path datei = ordner.datei("G.csv", ",Hallo,Titel\n");
    EXPECT_EQ(import_schreiben(basis, std::vector<std::string>{datei.native()}), (ImportErgebnis{1, 0, {}}));
    const auto gelesen = kern::baustein_aus_text(test::datei_inhalt(basis / "G" / "titel.md"));
    EXPECT_EQ(gelesen.kopf.kuerzel, std::nullopt);
    EXPECT_EQ(gelesen.kopf.titel, "Titel");
    EXPECT_TRUE(gelesen.kopf.aktiv);
}

TEST_F(ImportTest, DanglingLinkCountsAsTakenSoNothingIsWrittenThroughIt) {
    test::TempOrdner ordner;
    const fs::path basis = ordner / "basis";
    const fs::path datei = ordner.datei("G.csv", "a,b,Titel\n");
    fs::create_directories(basis / "G");
    fs::create_symlink(ordner / "ziel.md", basis / "G" / "titel.md");
    EXPECT_EQ(import_schreiben(basis, std::vector<std::string>{datei.native()}), (ImportErgebnis{1, 1, {}}));
    EXPECT_FALSE(fs::exists(ordner / "ziel.md"));
    EXPECT_TRUE(fs::exists(basis / "G" / "titel-2.md"));
}

TEST_F(ImportTest, ManyEqualTitlesAreNumberedInOrder) {
    test::TempOrdner ordner;
    std::string text;
    for (int i = 0; i < 300; ++i) text += "k" + std::to_string(i) + ",x,Gleich\n";
    const fs::path datei = ordner.datei("G.csv", text);
    BelegtePfade belegt;
    const ImportDatei vorschau = import_lesen(ordner / "basis", datei.native(), belegt);
    ASSERT_EQ(vorschau.eintraege.size(), 300U);
    EXPECT_EQ(vorschau.eintraege[0].ziel, "G/gleich.md");
    EXPECT_EQ(vorschau.eintraege[1].ziel, "G/gleich-2.md");
    EXPECT_EQ(vorschau.eintraege[299].ziel, "G/gleich-300.md");
}

}  // namespace
}  // namespace kerbo::app

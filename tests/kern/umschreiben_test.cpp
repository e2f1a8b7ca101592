// The front-matter rewrite in-process: key renames, paths, the copy and the report's cases.
#include "kern/umschreiben.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kern/json_voll.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;
using test::datei_inhalt;

TEST(Sicherungsstempel, LocalTimeInItsFixedForm) {
    using namespace std::chrono;
    struct Fall {
        Datumzeit zeit;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {local_days{2025y / March / 14} + 9h + 30min, "20250314-093000"},
        {local_days{1999y / December / 31} + 23h + 59min + 59s, "19991231-235959"},
        {local_days{2024y / February / 29}, "20240229-000000"},
    };
    for (const Fall& fall : faelle) {
        EXPECT_EQ(sicherungsstempel(fall.zeit), fall.erwartet);
    }
}

TEST(KopfUmschreiben, RenamesOnlyTheKeyPart) {
    struct Fall {
        std::string_view name;
        std::string_view text;
        std::optional<std::string_view> neu;  // none: nothing changes
        std::vector<std::string> umbenennungen;
    };
    const Fall faelle[] = {
        {"all three, values and body kept",
         "---\ntitel: Gruss\nkuerzel: mfg\naktiv: false\n---\ntitel: bleibt\n",
         "---\ntitle: Gruss\nshortcut: mfg\nactive: false\n---\ntitel: bleibt\n",
         {"titel→title", "kuerzel→shortcut", "aktiv→active"}},
        {"blanks around the key kept",
         "---\n  titel  :  A b \nx\n---\n",
         "---\n  title  :  A b \nx\n---\n",
         {"titel→title"}},
        {"colon in the value", "---\nkuerzel: a:b\n---\n", "---\nshortcut: a:b\n---\n", {"kuerzel→shortcut"}},
        {"new key present blocks only its rename",
         "---\ntitel: A\ntitle: B\nkuerzel: k\n---\n",
         "---\ntitel: A\ntitle: B\nshortcut: k\n---\n",
         {"kuerzel→shortcut"}},
        {"two lines with the same old key",
         "---\ntitel: A\ntitel: B\n---\n",
         "---\ntitle: A\ntitle: B\n---\n",
         {"titel→title", "titel→title"}},
        {"byte-order mark and CR LF stay",
         "\xEF\xBB\xBF---\r\ntitel: A\r\n---\r\nText",
         "\xEF\xBB\xBF---\r\ntitle: A\r\n---\r\nText",
         {"titel→title"}},
        {"closing line without LF", "---\naktiv: true\n---", "---\nactive: true\n---", {"aktiv→active"}},
        {"opening and closing lines with trailing white space",
         "---  \ntitel: A\n---\t\nB",
         "---  \ntitle: A\n---\t\nB",
         {"titel→title"}},
        {"capital Titel", "---\nTitel: A\n---\n", std::nullopt, {}},
        {"already new keys", "---\ntitle: A\nshortcut: b\n---\n", std::nullopt, {}},
        {"no front matter", "titel: A\n", std::nullopt, {}},
        {"blank before the opening line", " ---\ntitel: A\n---\n", std::nullopt, {}},
        {"unclosed front matter", "---\ntitel: A\n", std::nullopt, {}},
        {"no LF at all", "---", std::nullopt, {}},
        {"old key only in the body", "---\ntitle: A\n---\ntitel: x\n", std::nullopt, {}},
        {"line without colon", "---\ntitel\n---\n", std::nullopt, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto ergebnis = kopf_umschreiben(fall.text);
        ASSERT_EQ(ergebnis.has_value(), fall.neu.has_value());
        if (!ergebnis) continue;
        EXPECT_EQ(ergebnis->text, *fall.neu);
        EXPECT_EQ(ergebnis->umbenennungen, fall.umbenennungen);
    }
}

TEST(RelativerPfad, PartsJoinedWithSlash) {
    struct Fall {
        fs::path basis;
        fs::path pfad;
        std::string_view erwartet;
    };
    const Fall faelle[] = {
        {"/t/Texte", "/t/Texte/Briefe/gruss.md", "Briefe/gruss.md"},
        {"/t/Texte/", "/t/Texte/Briefe/gruss.md", "Briefe/gruss.md"},
        {"/t/./Texte//", "/t/Texte/./Briefe//gruss.md", "Briefe/gruss.md"},
        {"Texte", "Texte/a b/x.md", "a b/x.md"},
        {"/t/Texte", "/t/Texte/Fa\xFFl/y.md", "Fa\uFFFDl/y.md"},
        {"/t/Texte", "/t/Anderes/x.md", "//t/Anderes/x.md"},
        {"/t/Texte", "../x/./y.md", "../x/y.md"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.pfad.string());
        EXPECT_EQ(relativer_pfad(fall.basis, fall.pfad), fall.erwartet);
    }
}

TEST(OrdnerKopieren, WholeTreeWithoutLinks) {
    test::TempOrdner ordner;
    ordner.datei("quelle/a.md", "A");
    ordner.datei("quelle/.versteckt/b.txt", "B");
    ordner.datei("quelle/g/h/c", "C");
    fs::create_directory(ordner / "quelle" / "leer");
    fs::create_symlink(ordner / "quelle" / "a.md", ordner / "quelle" / "link.md");
    fs::create_directory_symlink(ordner / "quelle" / "g", ordner / "quelle" / "glink");

    ASSERT_TRUE(ordner_kopieren(ordner / "quelle", ordner / "neu" / "tief" / "ziel"));
    const fs::path ziel = ordner / "neu" / "tief" / "ziel";
    EXPECT_EQ(datei_inhalt(ziel / "a.md"), "A");
    EXPECT_EQ(datei_inhalt(ziel / ".versteckt" / "b.txt"), "B");
    EXPECT_EQ(datei_inhalt(ziel / "g" / "h" / "c"), "C");
    EXPECT_TRUE(fs::is_directory(ziel / "leer"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(ziel / "link.md")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(ziel / "glink")));
}

TEST(OrdnerKopieren, FirstFailureReturned) {
    test::TempOrdner ordner;
    ordner.datei("quelle/a.md", "A");
    ordner.datei("datei", "x");
    const auto ergebnis = ordner_kopieren(ordner / "quelle", ordner / "datei" / "ziel");
    ASSERT_FALSE(ergebnis);
    EXPECT_EQ(ergebnis.error(), std::errc::not_a_directory);
    EXPECT_FALSE(ordner_kopieren(ordner / "fehlt", ordner / "ziel2"));
}

class Umschreiben : public ::testing::Test {
  protected:
    void TearDown() override { sprache_setzen("en"); }

    test::TempOrdner ordner_;
    fs::path basis_ = ordner_ / "Texte";
    fs::path sicherungen_ = ordner_ / "Sicherungen";
};

TEST_F(Umschreiben, SortsEntriesAfterARewriteAndKeepsOtherFiles) {
    ordner_.datei("Texte/a/w.md", "---\ntitle: W\n---\n");
    ordner_.datei("Texte/a b/x.md", "---\nkuerzel: x\n---\nText");
    ordner_.datei("Texte/a b/y.md", "kein Kopf");

    const Umschreibbericht bericht = umschreiben_mit_sicherung(basis_, sicherungen_, "20240102-030405");
    const Umschreibbericht erwartet{.sicherung = (sicherungen_ / "Texte-20240102-030405").string(),
                                    .dateien = {{"a b/x.md", "umgeschrieben", "kuerzel→shortcut"},
                                                {"a b/y.md", "unverändert", ""},
                                                {"a/w.md", "unverändert", ""}},
                                    .fehler = std::nullopt};
    EXPECT_EQ(bericht, erwartet);
    EXPECT_EQ(umgeschriebene_zaehlen(bericht), 1u);
    EXPECT_EQ(datei_inhalt(basis_ / "a b" / "x.md"), "---\nshortcut: x\n---\nText");
    EXPECT_EQ(datei_inhalt(sicherungen_ / "Texte-20240102-030405" / "a b" / "x.md"), "---\nkuerzel: x\n---\nText");

    // A second run with the same stamp finds nothing to do, so the existing backup is no error.
    const Umschreibbericht zweiter = umschreiben_mit_sicherung(basis_, sicherungen_, "20240102-030405");
    EXPECT_FALSE(zweiter.sicherung);
    EXPECT_FALSE(zweiter.fehler);
    EXPECT_EQ(umgeschriebene_zaehlen(zweiter), 0u);
}

TEST_F(Umschreiben, ExistingBackupChangesNothing) {
    ordner_.datei("Texte/a/gruss.md", "---\ntitel: Gruss\n---\n");
    ordner_.datei("Texte/a/neu.md", "---\ntitle: Neu\n---\n");
    ordner_.datei("Sicherungen/Texte-20240102-030405/alt", "alt");
    sprache_setzen("de");

    const Umschreibbericht bericht = umschreiben_mit_sicherung(basis_, sicherungen_, "20240102-030405");
    EXPECT_EQ(bericht, (Umschreibbericht{
                           .sicherung = std::nullopt,
                           .dateien = {{"a/neu.md", "unverändert", ""}},
                           .fehler = "Sicherung besteht schon: " + (sicherungen_ / "Texte-20240102-030405").string()}));
    EXPECT_EQ(datei_inhalt(basis_ / "a" / "gruss.md"), "---\ntitel: Gruss\n---\n");
    EXPECT_FALSE(fs::exists(sicherungen_ / "Texte-20240102-030405" / "a"));
}

// The disk fills while the backup is copied: the part copied so far goes, and nothing else.
TEST_F(Umschreiben, AFailedBackupRemovesItsPartialCopy) {
    ordner_.datei("Texte/a/gruss.md", "---\ntitel: Gruss\n---\n");
    ordner_.datei("Texte/b/dank.md", "---\ntitel: Dank\n---\n");
    ordner_.datei("Sicherungen/Texte-0/alt.md", "eine frühere Sicherung");
    const auto halb_kopieren = [](const fs::path& quelle,
                                  const fs::path& ziel) -> std::expected<void, std::error_code> {
        if (auto kopiert = ordner_kopieren(quelle / "a", ziel / "a"); !kopiert) return kopiert;
        return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
    };

    const Umschreibbericht bericht = umschreiben_mit_sicherung(basis_, sicherungen_, "1", halb_kopieren);
    EXPECT_EQ(bericht.fehler, "Backup failed (No space left on device (os error 28)), nothing was changed");
    EXPECT_FALSE(bericht.sicherung);
    EXPECT_FALSE(fs::exists(sicherungen_ / "Texte-1"));
    EXPECT_EQ(datei_inhalt(sicherungen_ / "Texte-0" / "alt.md"), "eine frühere Sicherung");
    EXPECT_EQ(datei_inhalt(basis_ / "a" / "gruss.md"), "---\ntitel: Gruss\n---\n");
    EXPECT_EQ(datei_inhalt(basis_ / "b" / "dank.md"), "---\ntitel: Dank\n---\n");
}

TEST_F(Umschreiben, FailedReplaceOfOneFileLeavesTheOthersRewritten) {
    ordner_.datei("Texte/a/eins.md", "---\ntitel: Eins\n---\n");
    ordner_.datei("Texte/a/zwei.md", "---\ntitel: Zwei\n---\n");
    // A folder in place of the temporary file makes its writing fail.
    fs::create_directories(basis_ / "a" / "eins.md.neu");

    const Umschreibbericht bericht = umschreiben_mit_sicherung(basis_, sicherungen_, "1");
    ASSERT_EQ(bericht.dateien.size(), 2u);
    EXPECT_EQ(bericht.dateien[0], (UmschreibEintrag{"a/eins.md", "fehler", "Is a directory (os error 21)"}));
    EXPECT_EQ(bericht.dateien[1], (UmschreibEintrag{"a/zwei.md", "umgeschrieben", "titel→title"}));
    EXPECT_EQ(bericht.sicherung, (sicherungen_ / "Texte-1").string());
    EXPECT_EQ(datei_inhalt(basis_ / "a" / "eins.md"), "---\ntitel: Eins\n---\n");
    EXPECT_EQ(datei_inhalt(basis_ / "a" / "zwei.md"), "---\ntitle: Zwei\n---\n");
}

// The user edits one file and deletes another while the backup is copied: both stay as the user left them.
TEST_F(Umschreiben, FilesChangedAfterReadingAreLeftAlone) {
    ordner_.datei("Texte/a/bearbeitet.md", "---\ntitel: Alt\n---\n");
    ordner_.datei("Texte/a/geloescht.md", "---\ntitel: Weg\n---\n");
    ordner_.datei("Texte/a/ruhig.md", "---\ntitel: Ruhig\n---\n");
    const auto kopieren_und_aendern = [&](const fs::path& quelle, const fs::path& ziel) {
        auto kopiert = ordner_kopieren(quelle, ziel);
        ordner_.datei("Texte/a/bearbeitet.md", "---\ntitel: Neu vom Benutzer\n---\n");
        fs::remove(basis_ / "a" / "geloescht.md");
        return kopiert;
    };

    const Umschreibbericht bericht = umschreiben_mit_sicherung(basis_, sicherungen_, "1", kopieren_und_aendern);
    EXPECT_EQ(bericht.dateien, (std::vector<UmschreibEintrag>{
                                   {"a/bearbeitet.md", "fehler", "nicht umgeschrieben: seit dem Lesen geändert"},
                                   {"a/geloescht.md", "fehler", "nicht umgeschrieben: seit dem Lesen gelöscht"},
                                   {"a/ruhig.md", "umgeschrieben", "titel→title"},
                               }));
    EXPECT_EQ(datei_inhalt(basis_ / "a" / "bearbeitet.md"), "---\ntitel: Neu vom Benutzer\n---\n");
    EXPECT_FALSE(fs::exists(basis_ / "a" / "geloescht.md"));
    EXPECT_EQ(datei_inhalt(basis_ / "a" / "ruhig.md"), "---\ntitle: Ruhig\n---\n");
    EXPECT_FALSE(fs::exists(basis_ / "a" / "bearbeitet.md.neu"));
    EXPECT_FALSE(fs::exists(basis_ / "a" / "geloescht.md.neu"));
}

TEST_F(Umschreiben, StaleTemporaryEntriesAreReplacedNotWrittenThrough) {
    ordner_.datei("Texte/a/eins.md", "---\ntitel: Eins\n---\n");
    ordner_.datei("Texte/a/eins.md.neu", "alt");
    ordner_.datei("Texte/a/zwei.md", "---\ntitel: Zwei\n---\n");
    // A link at the temporary name must neither change its target (outside the backup) nor end up as the file.
    ordner_.datei("aussen.txt", "draussen");
    fs::create_symlink(ordner_ / "aussen.txt", basis_ / "a" / "zwei.md.neu");

    const Umschreibbericht bericht = umschreiben_mit_sicherung(basis_, sicherungen_, "1");
    EXPECT_EQ(bericht.dateien, (std::vector<UmschreibEintrag>{{"a/eins.md", "umgeschrieben", "titel→title"},
                                                              {"a/zwei.md", "umgeschrieben", "titel→title"}}));
    EXPECT_EQ(datei_inhalt(ordner_ / "aussen.txt"), "draussen");
    EXPECT_FALSE(fs::is_symlink(basis_ / "a" / "zwei.md"));
    EXPECT_EQ(datei_inhalt(basis_ / "a" / "eins.md"), "---\ntitle: Eins\n---\n");
    EXPECT_EQ(datei_inhalt(basis_ / "a" / "zwei.md"), "---\ntitle: Zwei\n---\n");
}

TEST_F(Umschreiben, MissingBaseFolderGivesAnEmptyReport) {
    EXPECT_EQ(umschreiben_mit_sicherung(basis_, sicherungen_, "1"), Umschreibbericht{});
    EXPECT_FALSE(fs::exists(sicherungen_));
}

TEST(UmschreibberichtJson, MembersInOrderAndNullWhenAbsent) {
    const Umschreibbericht bericht{.sicherung = std::nullopt,
                                   .dateien = {{"a/b.md", "unverändert", ""}},
                                   .fehler = "Backup failed (x), nothing was changed"};
    EXPECT_EQ(json_kompakt(umschreibbericht_json(bericht)),
              R"({"sicherung":null,"dateien":[{"datei":"a/b.md","status":"unverändert","hinweis":""}],)"
              R"("fehler":"Backup failed (x), nothing was changed"})");
    EXPECT_EQ(json_eingerueckt(umschreibbericht_json(
                  Umschreibbericht{.sicherung = "/s/T-1", .dateien = {}, .fehler = std::nullopt})),
              "{\n  \"sicherung\": \"/s/T-1\",\n  \"dateien\": [],\n  \"fehler\": null\n}");
}

}  // namespace
}  // namespace kerbo::kern

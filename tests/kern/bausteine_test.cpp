// Snippet files: lenient reading, the one written form, file names, free paths and placing ids.
#include "kern/bausteine.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;
using test::datei_inhalt;
using Testordner = test::TempOrdner;

Kopf kopf_mit_titel(std::string titel) {
    Kopf kopf;
    kopf.titel = std::move(titel);
    return kopf;
}

TEST(BausteinAusText, FrontMatterAndText) {
    struct Fall {
        std::string_view name;
        std::string_view text;
        Kopf kopf;
        std::string_view inhalt;
    };
    const Kopf voll{.typ = "html",
                    .titel = "Gruss",
                    .kuerzel = "mfg",
                    .aktiv = false,
                    .schreibung = Schreibung::adaptive,
                    .ausloesung = Ausloesung::delimiter_drop};
    const Fall faelle[] = {
        {"every key",
         "---\ntitle: Gruss\nshortcut: mfg\nactive: FALSE\ncase:  Adaptive \ntype: HTML\nexpand: "
         "Delimiter-Drop\n---\nText\n",
         voll, "Text"},
        {"byte-order mark and CR LF", "\xEF\xBB\xBF---  \r\ntitle: A\r\n---\r\nx\r\ny\r\n", kopf_mit_titel("A"),
         "x\r\ny"},
        {"blank before the opening line", " ---\ntitle: A\n---\nx\n", Kopf{}, " ---\ntitle: A\n---\nx\n"},
        {"no closing line", "---\ntitle: A\nText\n", Kopf{}, "---\ntitle: A\nText\n"},
        {"only the opening line", "---", Kopf{}, "---"},
        {"no text, no final LF", "---\ntitle: A\n---", kopf_mit_titel("A"), ""},
        {"one trailing LF removed, a second stays", "---\ntitle: A\n---\nx\n\n", kopf_mit_titel("A"), "x\n"},
        {"closing line with trailing blanks", "---\ntitle: A\n---\t \nx", kopf_mit_titel("A"), "x"},
        {"active no and empty stay active", "---\nactive: no\nactive:\n---\n", Kopf{}, ""},
        {"unknown words fall back", "---\ncase: bogus\nexpand: later\ntype:\n---\n", Kopf{}, ""},
        {"quoted rule words trimmed after the quotes go",
         "---\ntitle: A\ncase: ' Insensitive '\nexpand: \" delimiter-keep\"\n---\n",
         Kopf{.typ = "plain",
              .titel = "A",
              .kuerzel = std::nullopt,
              .aktiv = true,
              .schreibung = Schreibung::insensitive,
              .ausloesung = Ausloesung::delimiter_keep},
         ""},
        {"second title wins, empty shortcut removes", "---\ntitle: A\nshortcut: x\ntitle: B\nshortcut:\n---\n",
         kopf_mit_titel("B"), ""},
        {"lines without colon and other keys are dropped", "---\nnur text\nTitle: X\nfoo: bar\n---\n", Kopf{}, ""},
        {"text holding another front matter", "---\n---\n---\ntitle: B\n---\n", Kopf{}, "---\ntitle: B\n---"},
        {"empty file", "", Kopf{}, ""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const Bausteintext gelesen = baustein_aus_text(fall.text);
        EXPECT_EQ(gelesen.kopf, fall.kopf);
        EXPECT_EQ(gelesen.inhalt, fall.inhalt);
        // The file's text handed over reads the same.
        EXPECT_EQ(baustein_aus_text(std::string(fall.text)), gelesen);
    }
}

TEST(BausteinAusText, QuotedValues) {
    struct Fall {
        std::string_view zeile;
        std::string_view titel;
    };
    const Fall faelle[] = {
        {"title: 'Gruss'", "Gruss"},
        {R"(title: "a \"b\" c\d")", R"(a "b" c\d)"},
        {R"(title: 'x\"y')", R"(x"y)"},
        {R"(title: "offen)", R"("offen)"},
        {R"(title: ")", R"(")"},
        {"title: a: b", "a: b"},
        {"title: \"\"", ""},
        {"title: \" \"", " "},
        {"  title  :   Gruss  ", "Gruss"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.zeile);
        const Kopf kopf = baustein_aus_text("---\n" + std::string(fall.zeile) + "\n---\n").kopf;
        if (fall.titel.empty()) {
            EXPECT_FALSE(kopf.titel.has_value());
        } else {
            EXPECT_EQ(kopf.titel, std::optional<std::string>(fall.titel));
        }
    }
}

TEST(BausteinAlsText, FixedForm) {
    EXPECT_EQ(baustein_als_text(Kopf{}, "Hallo"), "---\ntitle: \"\"\n---\nHallo\n");

    const Kopf voll{.typ = "html",
                    .titel = "a: b",
                    .kuerzel = "mfg",
                    .aktiv = false,
                    .schreibung = Schreibung::insensitive,
                    .ausloesung = Ausloesung::delimiter_keep};
    EXPECT_EQ(baustein_als_text(voll, "x\n"),
              "---\ntitle: \"a: b\"\nshortcut: mfg\nactive: false\ncase: insensitive\ntype: html\n"
              "expand: delimiter-keep\n---\nx\n\n");

    Kopf leer = kopf_mit_titel("T");
    leer.kuerzel = "";
    leer.typ = "";
    EXPECT_EQ(baustein_als_text(leer, ""), "---\ntitle: T\n---\n\n");

    EXPECT_EQ(neuer_baustein_text("", std::nullopt, true, "x"), "---\ntitle: \"\"\n---\nx\n");
    EXPECT_EQ(neuer_baustein_text("Gruss", "mfg", false, "x"),
              "---\ntitle: Gruss\nshortcut: mfg\nactive: false\n---\nx\n");
}

// A type as a file can hold it reads back the same after the snippet was written again.
TEST(BausteinAlsText, TypeReadsBackAsWritten) {
    struct Fall {
        std::string_view zeile;
        std::string_view typ;
    };
    const Fall faelle[] = {
        {"type: '\"html\"'", "\"html\""},
        {"type: \"'x'\"", "'x'"},
        {"type: \"html\r\"", "html\r"},
        {"type: ' rich '", " rich "},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.zeile);
        const Bausteintext gelesen = baustein_aus_text("---\ntitle: T\n" + std::string(fall.zeile) + "\r\n---\nx\n");
        ASSERT_EQ(gelesen.kopf.typ, fall.typ);
        EXPECT_EQ(baustein_aus_text(baustein_als_text(gelesen.kopf, gelesen.inhalt)), gelesen);
    }
    Kopf einfach = kopf_mit_titel("T");
    einfach.typ = "html";
    EXPECT_EQ(baustein_als_text(einfach, ""), "---\ntitle: T\ntype: html\n---\n\n");
}

TEST(BausteinAlsText, ReadsBackAsWritten) {
    Kopf kopf;
    kopf.titel = "\"Zitat\" mit \\ und 'x'";
    kopf.kuerzel = " ;mfg";
    kopf.schreibung = Schreibung::adaptive;
    kopf.typ = "rich";
    for (const std::string inhalt : {"", "x", "x\n", "x\r\n", "---\ny\n", "a\n\n"}) {
        SCOPED_TRACE(inhalt);
        const Bausteintext gelesen = baustein_aus_text(baustein_als_text(kopf, inhalt));
        EXPECT_EQ(gelesen.kopf, kopf);
        EXPECT_EQ(gelesen.inhalt, inhalt);
    }
}

// A title from a page or a CSV row must not plant keys or end the front matter.
TEST(BausteinAlsText, LineBreaksInTitleAndAbbreviationBecomeBlanks) {
    Kopf kopf;
    kopf.titel = "Harmlos\nshortcut: boese\n---\r\nText";
    kopf.kuerzel = "ab\r\ncd";
    kopf.aktiv = false;
    const std::string text = baustein_als_text(kopf, "Inhalt");
    EXPECT_EQ(text,
              "---\ntitle: \"Harmlos shortcut: boese ---  Text\"\nshortcut: ab  cd\nactive: false\n---\nInhalt\n");
    const Bausteintext gelesen = baustein_aus_text(text);
    EXPECT_EQ(gelesen.kopf.titel, "Harmlos shortcut: boese ---  Text");
    EXPECT_EQ(gelesen.kopf.kuerzel, "ab  cd");
    EXPECT_FALSE(gelesen.kopf.aktiv);
    EXPECT_EQ(gelesen.inhalt, "Inhalt");
}

TEST(KopfwertSchreiben, BareOrQuoted) {
    struct Fall {
        std::string_view wert;
        std::string_view geschrieben;
    };
    const Fall faelle[] = {
        {"Grüsse 2024", "Grüsse 2024"},
        {"a-b_c", "a-b_c"},
        {"日本語 Ⅻ ½", "日本語 Ⅻ ½"},  // Alphabetic and numeric beyond ASCII and decimal digits
        {"", "\"\""},
        {" a", "\" a\""},
        {"a ", "\"a \""},
        {"a:b", "\"a:b\""},
        {"a.b", "\"a.b\""},
        {"it's", "\"it's\""},
        {R"(sag "hi")", R"("sag \"hi\"")"},
        {R"(a\b)", R"("a\b")"},
        {"a\tb", "\"a\tb\""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.wert);
        EXPECT_EQ(kopfwert_schreiben(fall.wert), fall.geschrieben);
        if (!fall.wert.empty()) {
            const Kopf kopf = baustein_aus_text(baustein_als_text(kopf_mit_titel(std::string(fall.wert)), "")).kopf;
            EXPECT_EQ(kopf.titel, std::optional<std::string>(fall.wert));
        }
    }
}

TEST(Aufzaehlungen, ExactSpelling) {
    for (const Schreibung s : {Schreibung::sensitive, Schreibung::insensitive, Schreibung::adaptive}) {
        EXPECT_EQ(schreibung_aus_text(schreibung_text(s)), s);
    }
    for (const Ausloesung a : {Ausloesung::immediate, Ausloesung::delimiter_keep, Ausloesung::delimiter_drop}) {
        EXPECT_EQ(ausloesung_aus_text(ausloesung_text(a)), a);
    }
    EXPECT_EQ(ausloesung_text(Ausloesung::delimiter_keep), "delimiter-keep");
    EXPECT_FALSE(schreibung_aus_text("Adaptive").has_value());
    EXPECT_FALSE(ausloesung_aus_text("delimiter_keep").has_value());
}

TEST(DateinameAusTitel, Stems) {
    struct Fall {
        std::string titel;
        std::string stamm;
    };
    const std::string lang = std::string(59, 'a') + " bbbb";
    const Fall faelle[] = {
        {"Grüsse an Müller", "gruesse-an-mueller"},
        {"GRÜSSE", "gruesse"},
        {"Straße", "strasse"},
        {"Café", "caf"},
        {"!!!", "baustein"},
        {"", "baustein"},
        {"  --Hallo,  Welt!-- ", "hallo-welt"},
        {"İstanbul", "i-stanbul"},  // İ lower-cases to i and a combining dot
        {"a\xFF"
         "b",
         "a-b"},
        {lang, std::string(59, 'a') + "-"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.titel);
        EXPECT_EQ(dateiname_aus_titel(fall.titel), fall.stamm);
    }
}

TEST(FreierDateipfad, CountsEveryEntryAsTaken) {
    Testordner ordner;
    EXPECT_EQ(freier_dateipfad(ordner.pfad(), "gruss"), ordner.pfad() / "gruss.md");

    ordner.datei("gruss.md");
    ordner.datei("gruss-2.md");
    EXPECT_EQ(freier_dateipfad(ordner.pfad(), "gruss"), ordner.pfad() / "gruss-3.md");

    fs::create_directory(ordner.pfad() / "gruss-3.md");
    EXPECT_EQ(freier_dateipfad(ordner.pfad(), "gruss"), ordner.pfad() / "gruss-4.md");
}

// A link that cannot be followed is still an entry: renaming onto it would replace it.
TEST(FreierDateipfad, LinksThatCannotBeFollowedAreTaken) {
    Testordner ordner;
    fs::create_symlink(ordner.pfad() / "nirgends", ordner.pfad() / "a.md");
    fs::create_symlink(ordner.pfad() / "b.md", ordner.pfad() / "b.md");  // a loop
    EXPECT_EQ(freier_dateipfad(ordner.pfad(), "a"), ordner.pfad() / "a-2.md");
    EXPECT_EQ(freier_dateipfad(ordner.pfad(), "b"), ordner.pfad() / "b-2.md");
}

// Every candidate fails the same way here; counting them as taken would never end.
TEST(FreierDateipfad, FailedLookUpIsAnError) {
    Testordner ordner;
    const fs::path datei = ordner.datei("datei", "x");
    const auto pfad = freier_dateipfad(datei, "gruss");
    ASSERT_FALSE(pfad.has_value());
    EXPECT_EQ(pfad.error(), std::errc::not_a_directory);
}

TEST(NeueDatei, CreatesExclusively) {
    Testordner ordner;
    const fs::path ziel = ordner.datei("a.md", "alt");
    const auto ergebnis = datei_neu_anlegen(ziel, "neu");
    ASSERT_FALSE(ergebnis.has_value());
    EXPECT_EQ(ergebnis.error(), std::errc::file_exists);
    EXPECT_EQ(datei_inhalt(ziel), "alt");

    fs::create_symlink(ordner.pfad() / "ziel.md", ordner.pfad() / "link.md");
    EXPECT_FALSE(datei_neu_anlegen(ordner.pfad() / "link.md", "x").has_value());
    EXPECT_FALSE(fs::exists(ordner.pfad() / "ziel.md"));

    ASSERT_TRUE(datei_neu_anlegen(ordner.pfad() / "b.md", "neu").has_value());
    EXPECT_EQ(datei_inhalt(ordner.pfad() / "b.md"), "neu");

    EXPECT_EQ(datei_neu_anlegen(ordner.pfad() / "fehlt" / "c.md", "x").error(), std::errc::no_such_file_or_directory);
}

TEST(NeueDatei, TakesTheNextFreeName) {
    Testordner ordner;
    ordner.datei("gruss.md", "alt");
    const auto pfad = neue_bausteindatei(ordner.pfad(), "gruss", "neu");
    ASSERT_TRUE(pfad.has_value());
    EXPECT_EQ(*pfad, ordner.pfad() / "gruss-2.md");
    EXPECT_EQ(datei_inhalt(*pfad), "neu");
    EXPECT_EQ(datei_inhalt(ordner.pfad() / "gruss.md"), "alt");
    EXPECT_FALSE(neue_bausteindatei(ordner.pfad() / "gruss.md", "x", "").has_value());
}

TEST(NameEinfachGueltig, Names) {
    struct Fall {
        std::string_view name;
        bool gueltig;
    };
    const Fall faelle[] = {
        {"Briefe", true},      {" Briefe ", true},
        {"Grüße & Co.", true}, {"", false},
        {"   ", false},        {".intern", false},
        {" .intern", false},   {"a/b", false},
        {"a\\b", false},       {"C:", false},                         // a drive-relative path on Windows
        {"a:b", false},        {std::string_view("a\0b", 3), false},  // a NUL cuts the path short at the system call
        {"a\tb", false},       {"Briefe\n", false},
        {"a\x7F", false},      {"a\xFF", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(name_einfach_gueltig(fall.name), fall.gueltig);
    }
}

TEST(PfadAusId, PlacesOnlyInsideAGroupFolder) {
    const fs::path basis = "/basis";
    struct Fall {
        std::string_view id;
        std::optional<fs::path> pfad;
    };
    const Fall faelle[] = {
        {"Briefe/gruss.md", basis / "Briefe" / "gruss.md"},
        {"Briefe /gruss.md", basis / "Briefe " / "gruss.md"},
        {"Briefe/a.md.md", basis / "Briefe" / "a.md.md"},
        {"Briefe/.md", std::nullopt},
        {".intern/x.md", std::nullopt},
        {"Briefe/.x.md", std::nullopt},
        {"Briefe/x.txt", std::nullopt},
        {"Briefe/x.MD", std::nullopt},
        {"Briefe/sub/x.md", std::nullopt},
        {"Briefe/sub\\x.md", std::nullopt},
        {"gruss.md", std::nullopt},
        {"/gruss.md", std::nullopt},
        {"../x.md", std::nullopt},
        {"C:/x.md", std::nullopt},
        {"Briefe/C:x.md", std::nullopt},
        {std::string_view("Briefe/a\0.md", 12), std::nullopt},
        {std::string_view("a\0/x.md", 7), std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.id);
        EXPECT_EQ(pfad_aus_id(basis, fall.id), fall.pfad);
    }
}

}  // namespace
}  // namespace kerbo::kern

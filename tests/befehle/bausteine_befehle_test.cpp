// The snippet and group commands through the dispatcher, on a real store and real files: answers, files written,
// refused input that changes nothing, and the reload that comes before every bausteine-geaendert.
#include "app/befehle/bausteine_befehle.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kern/bausteindateien.hpp"
#include "kern/bausteine.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/json.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/kernumgebung.hpp"
#include "tests/gemeinsam/rohr.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using kern::Json;
using test::Kernumgebung;

std::string fehler(std::string_view schluessel, kern::Paare paare = {}) {
    return "!" + kern::uebersetzen(schluessel, paare);
}

std::string als_json(const Json& wert) {
    return "=" + kern::json_kompakt(wert);
}

Json eingabe(std::optional<std::string> id, std::string gruppe, std::string titel, std::optional<std::string> kuerzel,
             std::string inhalt = "Text") {
    Json wert = Json::object();
    wert["id"] = id ? Json(*id) : Json(nullptr);
    wert["gruppe"] = gruppe;
    wert["titel"] = titel;
    wert["kuerzel"] = kuerzel ? Json(*kuerzel) : Json(nullptr);
    wert["aktiv"] = true;
    wert["inhalt"] = inhalt;
    return wert;
}

std::string nutzlast(std::string_view name, const Json& wert) {
    Json objekt = Json::object();
    objekt[std::string(name)] = wert;
    return kern::json_kompakt(objekt);
}

std::string text_mit(std::string titel, std::optional<std::string> kuerzel, std::string inhalt,
                     std::string typ = "plain") {
    kern::Kopf kopf;
    kopf.typ = std::move(typ);
    kopf.titel = std::move(titel);
    kopf.kuerzel = std::move(kuerzel);
    return kern::baustein_als_text(kopf, inhalt);
}

class BausteinBefehle : public ::testing::Test {
  protected:
    // Every bausteine-geaendert is checked against the store at the moment it is sent.
    void beobachten() {
        u_.huelle->ereignisse_beobachten([this](const HuelleAttrappe::Ereignis& ereignis) {
            if (ereignis.name != ereignis_bausteine_geaendert) return;
            std::vector<std::string> ids;
            for (const auto& baustein : u_.kern->bestand()->inhalt.bausteine) ids.push_back(baustein.id);
            ids_beim_melden_.push_back(std::move(ids));
        });
    }
    std::size_t meldungen() const { return ids_beim_melden_.size(); }

    Kernumgebung u_;
    std::vector<std::vector<std::string>> ids_beim_melden_;
};

TEST_F(BausteinBefehle, ListOfAMissingBaseFolderCarriesItsError) {
    const std::string basis = u_.basis.native();
    EXPECT_EQ(u_.rufen("bausteine_liste"), R"(={"basis":")" + basis +
                                               R"(","gruppen":[],"bausteine":[],"konflikte":[],"fehler":")" +
                                               kern::uebersetzen("base.missing", {{"path", basis}}) + R"("})");
}

TEST_F(BausteinBefehle, ListShowsTheLoadedSnippetsAndConflictsWithoutReadingTheDisk) {
    u_.ordner.datei("basis/Briefe/a.md", text_mit("A", "mfg", "eins"));
    u_.ordner.datei("basis/Briefe/b.md", text_mit("B", "mfg", "zwei"));
    u_.ordner.datei("basis/Leer/.keep", "");
    u_.kern->neu_laden();
    // Written after the reload: the list shows the store, not the disk.
    u_.ordner.datei("basis/Briefe/c.md", text_mit("C", std::nullopt, "drei"));

    const std::string antwort = u_.rufen("bausteine_liste");
    ASSERT_TRUE(antwort.starts_with("=")) << antwort;
    const Json liste = Json::parse(antwort.substr(1));
    EXPECT_EQ(liste["gruppen"], Json::parse(R"(["Briefe","Leer"])"));
    ASSERT_EQ(liste["bausteine"].size(), 2U);
    EXPECT_EQ(liste["bausteine"][0]["id"], "Briefe/a.md");
    EXPECT_EQ(liste["bausteine"][0]["pfad"], (u_.basis / "Briefe" / "a.md").native());
    ASSERT_EQ(liste["konflikte"].size(), 1U);
    EXPECT_EQ(liste["konflikte"][0]["ids"], Json::parse(R"(["Briefe/a.md","Briefe/b.md"])"));
    EXPECT_TRUE(liste["fehler"].is_null());
}

TEST_F(BausteinBefehle, SaveWritesTheFileAndAnswersItsId) {
    u_.ordner.datei("basis/Briefe/gruss.md", "belegt");
    u_.ordner.datei("basis/Briefe/alt.md", text_mit("Alt", "alt", "x", "html"));
    const std::string ohne_titel = kern::uebersetzen("title.untitled");
    struct Fall {
        std::string name;
        Json eingabe;
        std::string antwort;
        std::string text;
    };
    const Fall faelle[] = {
        {"new: file from the title's slug", eingabe(std::nullopt, "Briefe", "Grüße an Anna", "mfg", "Hallo"),
         R"(="Briefe/gruesse-an-anna.md")", text_mit("Grüße an Anna", "mfg", "Hallo")},
        {"new: a taken name gets the next number", eingabe(std::nullopt, "Briefe", "Gruss", std::nullopt),
         R"(="Briefe/gruss-2.md")", text_mit("Gruss", std::nullopt, "Text")},
        {"new: blank title", eingabe(std::nullopt, "Briefe", "   ", "  ab "), R"(="Briefe/baustein.md")",
         text_mit(ohne_titel, "ab", "Text")},
        {"new: abbreviation of blanks is none", eingabe(std::nullopt, "Briefe", " Leer ", "   "),
         R"(="Briefe/leer.md")", text_mit("Leer", std::nullopt, "Text")},
        {"new: group folder made with its parents", eingabe(std::nullopt, "Neu", "x", std::nullopt), R"(="Neu/x.md")",
         text_mit("x", std::nullopt, "Text")},
        {"existing: changed title keeps the file and the type",
         eingabe("Briefe/alt.md", "Briefe", "Ganz neu", "alt", "y"), R"(="Briefe/alt.md")",
         text_mit("Ganz neu", "alt", "y", "html")},
        {"existing whose file is gone: written anew as plain", eingabe("Briefe/weg.md", "Briefe", "Weg", std::nullopt),
         R"(="Briefe/weg.md")", text_mit("Weg", std::nullopt, "Text")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const std::string antwort = u_.rufen("baustein_speichern", nutzlast("eingabe", fall.eingabe));
        ASSERT_EQ(antwort, fall.antwort);
        const std::string id = Json::parse(antwort.substr(1)).get<std::string>();
        EXPECT_EQ(test::datei_inhalt(u_.basis / id), fall.text);
        EXPECT_FALSE(fs::exists(u_.basis / (id + ".neu")));
    }
    EXPECT_EQ(test::datei_inhalt(u_.basis / "Briefe" / "gruss.md"), "belegt");
}

// The type of the file being saved over is read first; a pipe under the id's name must not hold the save.
TEST_F(BausteinBefehle, SaveOverAPipeDoesNotWaitOnIt) {
    const fs::path rohr = u_.basis / "Briefe" / "rohr.md";
    fs::create_directories(rohr.parent_path());
    ASSERT_TRUE(test::rohr_anlegen(rohr));
    std::string antwort;
    EXPECT_TRUE(test::ohne_warten(rohr, [&] {
        antwort = u_.rufen("baustein_speichern", nutzlast("eingabe", eingabe("Briefe/rohr.md", "Briefe", "Rohr", "r")));
    }));
    EXPECT_EQ(antwort, R"(="Briefe/rohr.md")");
    EXPECT_EQ(test::datei_inhalt(rohr), text_mit("Rohr", "r", "Text"));
}

// A name that is not UTF-8 (a Latin-1 "Grüße.md" from an old disk) is left out of the list with one log line; it
// neither spoils the list for every other snippet nor lends its id to a file that really has the name.
TEST_F(BausteinBefehle, ANameThatIsNotUtf8IsLeftOut) {
    Kernumgebung u(R"({"log": true})");
    const std::string fffd = "\xEF\xBF\xBD";
    u.ordner.datei(
        "basis/Briefe/Gr\xFC\xDF"
        "e.md",
        text_mit("Latin-1", std::nullopt, "alt"));
    u.ordner.datei(
        "basis/Briefe/Gr\xFC\xDF"
        "e-2.md",
        text_mit("Latin-1 zwei", std::nullopt, "alt"));
    u.ordner.datei("basis/Briefe/Gr" + fffd + fffd + "e.md", text_mit("Echt", std::nullopt, "echt"));
    u.ordner.datei("basis/Andere/a.md", text_mit("A", std::nullopt, "a"));
    u.kern->neu_laden();
    const std::string protokoll_vorher = test::datei_inhalt(u.protokoll);

    const std::string antwort = u.rufen("bausteine_liste");
    ASSERT_TRUE(antwort.starts_with("=")) << antwort;
    const Json liste = Json::parse(antwort.substr(1));
    std::vector<std::string> ids;
    for (const Json& b : liste["bausteine"]) ids.push_back(b["id"].get<std::string>());
    EXPECT_EQ(ids, (std::vector<std::string>{"Andere/a.md", "Briefe/Gr" + fffd + fffd + "e.md"}));
    EXPECT_EQ(liste["bausteine"][1]["titel"], "Echt");

    // Saving the listed snippet changes its own file and nothing else.
    EXPECT_EQ(
        u.rufen("baustein_speichern", nutzlast("eingabe", eingabe(ids[1], "Briefe", "Echt", std::nullopt, "neu"))),
        "=\"" + ids[1] + "\"");
    EXPECT_EQ(test::datei_inhalt(u.basis / "Briefe" / ("Gr" + fffd + fffd + "e.md")),
              text_mit("Echt", std::nullopt, "neu"));
    EXPECT_EQ(test::datei_inhalt(u.basis / "Briefe" /
                                 "Gr\xFC\xDF"
                                 "e.md"),
              text_mit("Latin-1", std::nullopt, "alt"));

    // The load told of each file left out in one line.
    std::size_t zeilen = 0;
    for (std::size_t pos = 0; (pos = protokoll_vorher.find(" hinweis laden nicht_utf8=", pos)) != std::string::npos;
         ++pos) {
        ++zeilen;
    }
    EXPECT_EQ(zeilen, 2u);
    EXPECT_NE(protokoll_vorher.find(app::protokollfeld(kern::name_als_text(u.basis.native() + "/Briefe/Gr\xFC\xDF"
                                                                                              "e.md"))),
              std::string::npos);
}

TEST_F(BausteinBefehle, SaveReloadsBeforeItTellsThePages) {
    beobachten();
    EXPECT_EQ(u_.rufen("baustein_speichern", nutzlast("eingabe", eingabe(std::nullopt, "G", "T", std::nullopt))),
              R"(="G/t.md")");
    ASSERT_EQ(ids_beim_melden_, (std::vector<std::vector<std::string>>{{"G/t.md"}}));
    EXPECT_EQ(u_.ereignisnamen(), std::vector<std::string>{"bausteine-geaendert"});
}

TEST_F(BausteinBefehle, RefusedSaveChangesNothing) {
    u_.ordner.datei("basis/Andere/x.md", text_mit("X", std::nullopt, "alt"));
    beobachten();
    struct Fall {
        std::string name;
        Json eingabe;
        std::string antwort;
    };
    const Fall faelle[] = {
        {"empty group", eingabe(std::nullopt, "", "x", std::nullopt), fehler("error.group_name")},
        {"blank group", eingabe(std::nullopt, "  ", "x", std::nullopt), fehler("error.group_name")},
        {"hidden group", eingabe(std::nullopt, ".git", "x", std::nullopt), fehler("error.group_name")},
        {"group with a separator", eingabe(std::nullopt, "a/b", "x", std::nullopt), fehler("error.group_name")},
        {"group reaching up", eingabe(std::nullopt, "..", "x", std::nullopt), fehler("error.group_name")},
        {"id without a file part", eingabe("Briefe", "Briefe", "x", std::nullopt), fehler("error.id")},
        {"id outside a group folder", eingabe("Briefe/../x.md", "Briefe", "x", std::nullopt), fehler("error.id")},
        {"id that is no snippet file", eingabe("Briefe/x.txt", "Briefe", "x", std::nullopt), fehler("error.id")},
        {"id of another group", eingabe("Andere/x.md", "Briefe", "x", std::nullopt), fehler("error.id")},
        {"id of the same group but trimmed", eingabe("Andere/x.md", " Andere", "x", std::nullopt), fehler("error.id")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(u_.rufen("baustein_speichern", nutzlast("eingabe", fall.eingabe)), fall.antwort);
    }
    EXPECT_FALSE(fs::exists(u_.basis / "Briefe"));
    EXPECT_FALSE(fs::exists(u_.basis / " Andere"));
    EXPECT_EQ(test::datei_inhalt(u_.basis / "Andere" / "x.md"), text_mit("X", std::nullopt, "alt"));
    EXPECT_EQ(meldungen(), 0U);
}

TEST_F(BausteinBefehle, SaveAnswersTheSystemsTextWhenTheFolderCannotBeMade) {
    u_.ordner.datei("basis", "eine Datei");
    EXPECT_EQ(u_.rufen("baustein_speichern", nutzlast("eingabe", eingabe(std::nullopt, "G", "T", std::nullopt))),
              "!" + kern::betriebsfehler_text(ENOTDIR));
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

TEST_F(BausteinBefehle, SaveOverAFolderAnswersTheSystemsTextAndLeavesTheTemporaryFile) {
    fs::create_directories(u_.basis / "G" / "x.md" / "drin");
    EXPECT_EQ(u_.rufen("baustein_speichern", nutzlast("eingabe", eingabe("G/x.md", "G", "T", std::nullopt))),
              "!" + kern::betriebsfehler_text(EISDIR));
    EXPECT_TRUE(fs::exists(u_.basis / "G" / "x.md.neu"));
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

TEST_F(BausteinBefehle, FileTextIsWhatASaveWouldWriteForANewSnippet) {
    u_.ordner.datei("basis/Briefe/alt.md", text_mit("Alt", std::nullopt, "x", "html"));
    Json wert = eingabe("Briefe/alt.md", "Briefe", "  Titel ", " k ", "Inhalt\n");
    wert["aktiv"] = false;
    wert["schreibung"] = "adaptive";
    wert["ausloesung"] = "delimiter-drop";
    kern::Kopf kopf;
    kopf.titel = "Titel";
    kopf.kuerzel = "k";
    kopf.aktiv = false;
    kopf.schreibung = kern::Schreibung::adaptive;
    kopf.ausloesung = kern::Ausloesung::delimiter_drop;
    EXPECT_EQ(u_.rufen("datei_text", nutzlast("eingabe", wert)), als_json(kern::baustein_als_text(kopf, "Inhalt\n")));
    EXPECT_EQ(u_.rufen("datei_text", nutzlast("eingabe", eingabe(std::nullopt, "G", "", std::nullopt, ""))),
              als_json(text_mit(kern::uebersetzen("title.untitled"), std::nullopt, "")));
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

TEST_F(BausteinBefehle, GroupCommands) {
    u_.ordner.datei("basis/Da/a.md", text_mit("A", "a", "x"));
    u_.ordner.datei("basis/Da/b.md", "---\ntitle: B\nactive: false\n---\ny\n");
    struct Fall {
        std::string befehl;
        Json argumente;
        std::string antwort;
        int meldungen;  // bausteine-geaendert sent by this call
    };
    const Fall faelle[] = {
        {"gruppe_anlegen", {{"name", "Neu"}}, "=null", 1},
        {"gruppe_anlegen", {{"name", "  Getrimmt "}}, "=null", 1},
        {"gruppe_anlegen", {{"name", "Da"}}, "=null", 1},
        {"gruppe_anlegen", {{"name", ".versteckt"}}, fehler("error.group_name"), 0},
        {"gruppe_anlegen", {{"name", " "}}, fehler("error.group_name"), 0},
        {"gruppe_anlegen", {{"name", "a\\b"}}, fehler("error.group_name"), 0},
        {"gruppe_schalten", {{"gruppe", "Da"}, {"aktiv", false}}, "=null", 1},
        {"gruppe_schalten", {{"gruppe", "Fehlt"}, {"aktiv", true}}, "=null", 1},
        {"gruppe_schalten", {{"gruppe", "../Da"}, {"aktiv", true}}, fehler("error.group_name"), 0},
    };
    std::size_t vorher = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.befehl + " " + fall.argumente.dump());
        EXPECT_EQ(u_.rufen(fall.befehl, kern::json_kompakt(fall.argumente)), fall.antwort);
        EXPECT_EQ(u_.ereignisnamen().size() - vorher, static_cast<std::size_t>(fall.meldungen));
        vorher = u_.ereignisnamen().size();
    }
    EXPECT_TRUE(fs::is_directory(u_.basis / "Neu"));
    EXPECT_TRUE(fs::is_directory(u_.basis / "Getrimmt"));
    EXPECT_FALSE(fs::exists(u_.basis / ".versteckt"));
    EXPECT_FALSE(fs::exists(u_.basis / "Fehlt"));
    for (const auto& baustein : u_.kern->bestand()->inhalt.bausteine) EXPECT_FALSE(baustein.aktiv) << baustein.id;
    EXPECT_EQ(u_.kern->bestand()->inhalt.gruppen, (std::vector<std::string>{"Da", "Getrimmt", "Neu"}));
}

TEST_F(BausteinBefehle, GroupSwitchErrorIsAnsweredAndNothingIsReloaded) {
    u_.ordner.datei("basis/Da/a.md", text_mit("A", "a", "x"));
    u_.kern->neu_laden();
    // The temporary file's name is taken by a folder, which cannot be removed to make room.
    fs::create_directories(u_.basis / "Da" / "a.md.neu" / "drin");
    const auto vorher = u_.kern->bestand();
    EXPECT_EQ(u_.rufen("gruppe_schalten", R"({"gruppe":"Da","aktiv":false})"), "!" + kern::betriebsfehler_text(EISDIR));
    EXPECT_EQ(u_.kern->bestand(), vorher);
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

TEST_F(BausteinBefehle, GroupFolderThatCannotBeMadeAnswersTheSystemsText) {
    u_.ordner.datei("basis/Datei", "x");
    EXPECT_EQ(u_.rufen("gruppe_anlegen", R"({"name":"Datei"})"), "!" + kern::betriebsfehler_text(ENOTDIR));
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

TEST_F(BausteinBefehle, AbbreviationCheckReportsTheEditedSnippetsConflicts) {
    u_.ordner.datei("basis/G/mfg.md", text_mit("MFG", "mfg", "x"));
    u_.ordner.datei("basis/G/mf.md", text_mit("MF", "mf", "x"));
    u_.ordner.datei("basis/G/aus.md", "---\ntitle: Aus\nshortcut: off\nactive: false\n---\nx\n");
    u_.ordner.datei("basis/G/ab.md", text_mit("AB", "ab", "x"));
    u_.kern->neu_laden();
    const std::string dieser(dieser_baustein);
    const auto doppelt = [](std::string kuerzel, std::vector<std::string> ids) {
        std::string dateien;
        for (const auto& id : ids) dateien += (dateien.empty() ? "" : ", ") + id;
        return kern::KuerzelKonflikt{
            kern::Konfliktart::doppelt,
            {kuerzel},
            ids,
            kern::uebersetzen("conflict.duplicate",
                              {{"shortcut", kuerzel}, {"count", std::to_string(ids.size())}, {"files", dateien}})};
    };
    const auto praefix = [](std::string kurz, std::string lang, std::string id_kurz, std::string id_lang) {
        return kern::KuerzelKonflikt{kern::Konfliktart::praefix,
                                     {kurz, lang},
                                     {id_kurz, id_lang},
                                     kern::uebersetzen("conflict.prefix", {{"short", kurz}, {"long", lang}})};
    };
    struct Fall {
        Json argumente;
        std::vector<kern::KuerzelKonflikt> konflikte;
    };
    const Fall faelle[] = {
        {{{"kuerzel", ""}}, {}},
        {{{"kuerzel", "xyz"}}, {}},
        {{{"kuerzel", "off"}}, {}},
        {{{"kuerzel", "mfg"}},
         {doppelt("mfg", {"(dieser Baustein)", "G/mfg.md"}), praefix("mf", "mfg", "G/mf.md", dieser)}},
        {{{"kuerzel", "mfg"}, {"id", "G/mfg.md"}}, {praefix("mf", "mfg", "G/mf.md", "G/mfg.md")}},
        {{{"kuerzel", "mfg"}, {"id", nullptr}},
         {doppelt("mfg", {"(dieser Baustein)", "G/mfg.md"}), praefix("mf", "mfg", "G/mf.md", dieser)}},
        {{{"kuerzel", "m"}, {"id", "G/neu.md"}},
         {praefix("m", "mf", "G/neu.md", "G/mf.md"), praefix("m", "mfg", "G/neu.md", "G/mfg.md")}},
        // Not trimmed: " mfg" begins with nothing of the others.
        {{{"kuerzel", " mfg"}}, {}},
        // A conflict between other snippets is not reported.
        {{{"kuerzel", "a"}, {"id", "G/ab.md"}}, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.argumente.dump());
        EXPECT_EQ(u_.rufen("kuerzel_pruefen", kern::json_kompakt(fall.argumente)),
                  als_json(konflikte_json(fall.konflikte)));
    }
}

TEST_F(BausteinBefehle, PreviewLooksUpActiveSnippetsOnly) {
    u_.ordner.datei("basis/G/sig.md", text_mit("Sig", "sig", "Gruss"));
    u_.ordner.datei("basis/G/aus.md", "---\ntitle: Aus\nshortcut: aus\nactive: false\n---\nnie\n");
    u_.kern->neu_laden();
    EXPECT_EQ(u_.rufen("vorschau", R"({"inhalt":"A {snippet:sig} B"})"),
              R"(=[{"art":"text","wert":"A "},{"art":"text","wert":"Gruss"},{"art":"text","wert":" B"}])");
    const std::string fehlend = u_.rufen("vorschau", R"({"inhalt":"{snippet:aus}","kuerzel":"x"})");
    EXPECT_NE(fehlend.find(R"("art":"snippet-missing")"), std::string::npos) << fehlend;
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

TEST_F(BausteinBefehle, SymbolGroupInTheCurrentLanguage) {
    kern::sprache_setzen("de");
    EXPECT_EQ(u_.rufen("symbole_sicht"), R"(={"gruppe":"Symbole","vorhanden":false})");
    EXPECT_EQ(u_.rufen("symbole_anlegen"), R"(="Symbole")");
    EXPECT_EQ(u_.ereignisnamen(), std::vector<std::string>{"bausteine-geaendert"});
    EXPECT_EQ(u_.kern->bestand()->inhalt.bausteine.size(), 40U);
    EXPECT_EQ(u_.rufen("symbole_sicht"), R"(={"gruppe":"Symbole","vorhanden":true})");
    kern::sprache_setzen("en");
    EXPECT_EQ(u_.rufen("symbole_sicht"), R"(={"gruppe":"Symbols","vorhanden":false})");
    kern::sprache_setzen("de");
}

TEST_F(BausteinBefehle, SymbolGroupErrorIsAnswered) {
    kern::sprache_setzen("de");
    u_.ordner.datei("basis/Symbole", "eine Datei");
    EXPECT_EQ(u_.rufen("symbole_anlegen"), "!" + kern::betriebsfehler_text(ENOTDIR));
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

// The trash of GIO keeps the home folder of the first call for the process, so each use runs in a child process
// that sees this test's folders; the child writes what it got into a file.
class Papierkorb : public BausteinBefehle {
  protected:
    std::string im_kind(const std::string& id) {
        GTEST_FLAG_SET(death_test_style, "fast");
        const fs::path ausgabe = u_.ordner / "antwort";
        const auto loeschen = [&] {
            const std::string antwort = u_.rufen("baustein_loeschen", nutzlast("id", id));
            std::string text = antwort + "\n";
            for (const auto& name : u_.ereignisnamen()) text += name + "\n";
            if (std::FILE* datei = std::fopen(ausgabe.c_str(), "w")) {
                std::fputs(text.c_str(), datei);
                std::fclose(datei);
            }
            std::_Exit(0);
        };
        EXPECT_EXIT(loeschen(), ::testing::ExitedWithCode(0), "");
        return test::datei_inhalt(ausgabe);
    }
};

TEST_F(Papierkorb, DeleteMovesTheFileToTheTrashThenReloadsAndTells) {
    const fs::path datei = u_.ordner.datei("basis/G/weg.md", text_mit("Weg", std::nullopt, "x"));
    EXPECT_EQ(im_kind("G/weg.md"), "=null\nbausteine-geaendert\n");
    EXPECT_FALSE(fs::exists(datei));
    EXPECT_TRUE(fs::exists(u_.ordner / "xdg-daten" / "Trash" / "files" / "weg.md"));
}

TEST_F(Papierkorb, MissingFileAnswersTheTrashErrorWithTheDesktopsTextAndTellsNothing) {
    const std::string antwort = im_kind("G/fehlt.md");
    const std::string anfang = "!" + kern::uebersetzen("error.trash", {{"error", ""}});
    EXPECT_TRUE(antwort.starts_with(anfang)) << antwort;
    // The desktop's own description, not a flattened word.
    EXPECT_NE(antwort.find("fehlt.md"), std::string::npos) << antwort;
    EXPECT_EQ(antwort.find("bausteine-geaendert"), std::string::npos) << antwort;
}

TEST_F(BausteinBefehle, DeleteOfAnInvalidIdTouchesNothing) {
    u_.ordner.datei("basis/G/x.md", "x");
    for (const std::string id : {"G", "G/x.txt", "../G/x.md", "G/.x.md", "G/sub/x.md"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(u_.rufen("baustein_loeschen", nutzlast("id", id)), fehler("error.id"));
    }
    EXPECT_TRUE(fs::exists(u_.basis / "G" / "x.md"));
    EXPECT_TRUE(u_.ereignisnamen().empty());
}

}  // namespace
}  // namespace kerbo::app

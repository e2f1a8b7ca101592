// The sync state file: the reader as one table of file texts, the writer byte for byte, and loading and saving
// with real files in a temporary folder.
#include "app/konto/abgleich/ablage.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/tiefes_json.hpp"
#include "tests/konto/ausgabe.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;

const std::string leer_text =
    R"({"konto_adresse":null,"bestaetigt":false,"folge":0,"gruppen":{},"bausteine":{},"konflikte":[],"offen":[]})";

// A linked device with something of everything, and its file text.
Ablage volle_ablage() {
    Ablage ablage;
    ablage.konto_adresse = "anna@example.org";
    ablage.bestaetigt = true;
    ablage.folge = -1;
    ablage.gruppen = {{"g2", "Briefe"}, {"g1", "Ä \"zitiert\" \\ /"}};
    ablage.bausteine = {
        {"b", BausteinStand{"g1", "gruss.md", 3, "p3", std::string(64, 'a')}},
        {"B", BausteinStand{"g2", "zeile\nneu\t\x01.md", -9223372036854775807 - 1, "", ""}},
        {"ä", BausteinStand{"g2", "x.md", 9223372036854775807, "p", "h"}},
    };
    ablage.konflikte = {Konflikt{"b", "g1", "gruss.md", 4}, Konflikt{"B", "g2", "x.md", 0}};
    ablage.offen = {Offen{"Briefe/x.md", "name_belegt"}, Offen{"", "konflikt"}};
    return ablage;
}

const std::string voller_text =
    R"({"konto_adresse":"anna@example.org","bestaetigt":true,"folge":-1,)"
    R"("gruppen":{"g1":"Ä \"zitiert\" \\ /","g2":"Briefe"},)"
    R"("bausteine":{"B":{"gruppe_id":"g2","dateiname":"zeile\nneu\t\u0001.md","nummer":-9223372036854775808,)"
    R"("pruefwert":"","hash":""},)"
    R"("b":{"gruppe_id":"g1","dateiname":"gruss.md","nummer":3,"pruefwert":"p3","hash":")" +
    std::string(64, 'a') +
    R"("},)"
    R"("ä":{"gruppe_id":"g2","dateiname":"x.md","nummer":9223372036854775807,"pruefwert":"p","hash":"h"}},)"
    R"("konflikte":[{"id":"b","gruppe_id":"g1","dateiname":"gruss.md","nummer":4},)"
    R"({"id":"B","gruppe_id":"g2","dateiname":"x.md","nummer":0}],)"
    R"("offen":[{"pfad":"Briefe/x.md","code":"name_belegt"},{"pfad":"","code":"konflikt"}]})";

TEST(Ablage, WritesCompactMembersInFixedOrder) {
    EXPECT_EQ(ablage_als_text(Ablage{}), leer_text);
    EXPECT_EQ(ablage_als_text(volle_ablage()), voller_text);

    // The base folder of the confirmed first sync follows "offen", and only when it is known.
    Ablage mit_basis;
    mit_basis.basisordner = "/home/anna/Textbausteine";
    EXPECT_EQ(ablage_als_text(mit_basis),
              leer_text.substr(0, leer_text.size() - 1) + R"(,"basisordner":"/home/anna/Textbausteine"})");
}

TEST(Ablage, ReadsFileTextsByItsRules) {
    struct Fall {
        std::string text;
        std::optional<Ablage> erwartet;  // none: not a valid sync state
    };
    const auto mit = [](auto aendern) {
        Ablage ablage;
        aendern(ablage);
        return std::optional<Ablage>(ablage);
    };
    const std::optional<Ablage> frisch = Ablage{};
    const std::optional<Ablage> ungueltig;

    const Fall faelle[] = {
        {leer_text, frisch},
        {voller_text, volle_ablage()},
        {"{}", frisch},
        {" \t\r\n{ \"folge\" : 2 ,\n\"bestaetigt\":true}\r\n ", mit([](Ablage& a) {
             a.folge = 2;
             a.bestaetigt = true;
         })},
        // Invalid as a whole.
        {"", ungueltig},
        {" \n\t", ungueltig},
        {"null", ungueltig},
        {"[]", ungueltig},
        {"{} x", ungueltig},
        {"{}{}", ungueltig},
        {"\xEF\xBB\xBF{}", ungueltig},
        {"{\"folge\":1", ungueltig},
        // Repeated names: invalid in the root object and in a record, the later one wins among the ids.
        {R"({"folge":1,"folge":2})", ungueltig},
        {R"({"bausteine":{"x":{"hash":"a","hash":"b"}}})", ungueltig},
        {R"({"konflikte":[{"id":"a","id":"b"}]})", ungueltig},
        {R"({"offen":[{"code":"a","code":"b"}]})", ungueltig},
        {R"({"gruppen":{"g":"A","h":"H","g":"B"}})", mit([](Ablage& a) {
             a.gruppen = {{"g", "B"}, {"h", "H"}};
         })},
        {R"({"bausteine":{"x":{"nummer":1},"x":{"nummer":2}}})", mit([](Ablage& a) { a.bausteine["x"].nummer = 2; })},
        // Other names are skipped, whatever they hold; names are compared exactly.
        {R"({"neu":{"a":[1,{"b":null}]},"Folge":5,"folge":3})", mit([](Ablage& a) { a.folge = 3; })},
        {R"({"bausteine":{"x":{"dateiname":"d.md","farbe":[true],"zukunft":{"a":1,"a":2}}}})",
         mit([](Ablage& a) { a.bausteine["x"].dateiname = "d.md"; })},
        {R"({"konflikte":[{"id":"k","extra":null}],"offen":[{"pfad":"p"}]})", mit([](Ablage& a) {
             a.konflikte = {Konflikt{"k", "", "", 0}};
             a.offen = {Offen{"p", ""}};
         })},
        // Types.
        {R"({"konto_adresse":null})", frisch},
        {R"({"konto_adresse":""})", mit([](Ablage& a) { a.konto_adresse = ""; })},
        {R"({"konto_adresse":5})", ungueltig},
        {R"({"bestaetigt":null})", ungueltig},
        {R"({"bestaetigt":1})", ungueltig},
        {R"({"folge":-1})", mit([](Ablage& a) { a.folge = -1; })},
        {R"({"folge":5.0})", ungueltig},
        {R"({"folge":1e3})", ungueltig},
        {R"({"folge":"5"})", ungueltig},
        {R"({"folge":null})", ungueltig},
        {R"({"bausteine":{"x":{"nummer":9223372036854775808}}})", ungueltig},
        {R"({"bausteine":{"x":{"nummer":-9223372036854775809}}})", ungueltig},
        {R"({"bausteine":{"x":{"hash":null}}})", ungueltig},
        {R"({"bausteine":{"x":null}})", ungueltig},
        {R"({"bausteine":{"x":["g","d.md",1,"p","h"]}})", ungueltig},
        {R"({"bausteine":[]})", ungueltig},
        {R"({"gruppen":[]})", ungueltig},
        {R"({"gruppen":{"g":5}})", ungueltig},
        {R"({"gruppen":null})", ungueltig},
        {R"({"konflikte":{}})", ungueltig},
        {R"({"konflikte":[null]})", ungueltig},
        {R"({"offen":null})", ungueltig},
        {R"({"offen":[["p","c"]]})", ungueltig},
        {R"({"basisordner":"/b"})", mit([](Ablage& a) { a.basisordner = "/b"; })},
        {R"({"basisordner":null})", frisch},
        {R"({"basisordner":1})", ungueltig},
        {R"({"gruppen":{"g":"\ud800"}})", ungueltig},
        // Values where they cannot stand.
        {R"({"folge":{}})", ungueltig},
        {R"({"bestaetigt":[]})", ungueltig},
        {R"({"gruppen":{"g":{}}})", ungueltig},
        {R"({"gruppen":{"g":[]}})", ungueltig},
        {R"({"bausteine":{"x":"text"}})", ungueltig},
        {R"({"bausteine":{"x":true}})", ungueltig},
        {R"({"bausteine":{"x":5}})", ungueltig},
        {R"({"konflikte":[[]]})", ungueltig},
        {R"({"konflikte":[1]})", ungueltig},
        {R"({"offen":[{"pfad":"p"},"x"]})", ungueltig},
        // Repeats among other names count too, but not inside their values, which are not records.
        {R"({"x":1,"x":2})", ungueltig},
        {R"({"offen":[{"x":1,"x":[]}]})", ungueltig},
        {R"({"neu":{"a":{"b":1,"b":2}},"x":[{"c":1,"c":2}]})", frisch},
        {R"({"bausteine":{"x":{"neu":[{"a":1,"a":2},[]],"bestaetigt":true}},"nummer":"x"})",
         mit([](Ablage& a) { a.bausteine["x"]; })},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(ablage_aus_text(fall.text), fall.erwartet);
    }
    // Skipped values are read too, and no file of ours nests that deep.
    EXPECT_EQ(ablage_aus_text("{" + test::tiefes_mitglied("neu") + R"(,"folge":3})"), ungueltig);
}

TEST(Ablage, WhatIsReadIsWrittenBackUnchanged) {
    const Ablage ablage = volle_ablage();
    EXPECT_EQ(ablage_aus_text(ablage_als_text(ablage)), ablage);
    // Unknown members do not survive the next save.
    const auto gelesen = ablage_aus_text(R"({"neu":1,"folge":4})");
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(ablage_als_text(*gelesen), R"({"konto_adresse":null,"bestaetigt":false,"folge":4,)"
                                         R"("gruppen":{},"bausteine":{},"konflikte":[],"offen":[]})");
}

class AblageDatei : public ::testing::Test {
  protected:
    test::TempOrdner ordner;
    fs::path datei() const { return ordner / "abgleich.json"; }
    fs::path beschaedigt() const { return ordner / "abgleich.json.beschaedigt"; }
};

TEST_F(AblageDatei, AMissingOrUnreadableFileIsAFreshStateAndStays) {
    GeladeneAblage geladen = ablage_laden(ordner / "fehlt");
    EXPECT_EQ(geladen.ablage, Ablage{});
    EXPECT_FALSE(geladen.beschaedigt);
    EXPECT_FALSE(fs::exists(ordner / "fehlt"));

    // Not UTF-8: not judged, not moved; the next save replaces it.
    const std::string kein_utf8 = "{\"konto_adresse\":\"a\xFF\"}";
    ordner.datei("abgleich.json", kein_utf8);
    geladen = ablage_laden(ordner.pfad());
    EXPECT_EQ(geladen.ablage, Ablage{});
    EXPECT_FALSE(geladen.beschaedigt);
    EXPECT_EQ(test::datei_inhalt(datei()), kein_utf8);
    EXPECT_FALSE(fs::exists(beschaedigt()));
    ASSERT_TRUE(ablage_schreiben(ordner.pfad(), volle_ablage()));
    EXPECT_EQ(test::datei_inhalt(datei()), voller_text);

    // A folder in its place cannot be read either.
    fs::remove(datei());
    fs::create_directory(datei());
    geladen = ablage_laden(ordner.pfad());
    EXPECT_FALSE(geladen.beschaedigt);
    EXPECT_TRUE(fs::is_directory(datei()));
}

TEST_F(AblageDatei, AnInvalidFileIsSetAsideReplacingAnOlderCopy) {
    ordner.datei("abgleich.json.beschaedigt", "alt");
    ordner.datei("abgleich.json", "{\"folge\":1,\"folge\":2}");
    GeladeneAblage geladen = ablage_laden(ordner.pfad());
    EXPECT_EQ(geladen.ablage, Ablage{});
    EXPECT_TRUE(geladen.beschaedigt);
    EXPECT_FALSE(fs::exists(datei()));
    EXPECT_EQ(test::datei_inhalt(beschaedigt()), "{\"folge\":1,\"folge\":2}");

    // When the copy cannot be made the file stays, and the next save overwrites it.
    fs::remove(beschaedigt());
    ordner.datei("abgleich.json.beschaedigt/inhalt", "x");
    ordner.datei("abgleich.json", "");
    geladen = ablage_laden(ordner.pfad());
    EXPECT_TRUE(geladen.beschaedigt);
    EXPECT_EQ(test::datei_inhalt(datei()), "");
    ASSERT_TRUE(ablage_schreiben(ordner.pfad(), Ablage{}));
    EXPECT_EQ(test::datei_inhalt(datei()), leer_text);

    // A valid file loads as it is.
    ASSERT_TRUE(ablage_schreiben(ordner.pfad(), volle_ablage()));
    geladen = ablage_laden(ordner.pfad());
    EXPECT_EQ(geladen.ablage, volle_ablage());
    EXPECT_FALSE(geladen.beschaedigt);
}

TEST_F(AblageDatei, SavingCreatesTheFolderAndReplacesTheFileWhole) {
    const fs::path tief = ordner / "a" / "b";
    ASSERT_TRUE(ablage_schreiben(tief, volle_ablage()));
    EXPECT_EQ(test::datei_inhalt(tief / "abgleich.json"), voller_text);
    EXPECT_FALSE(fs::exists(tief / "abgleich.json.neu"));

    // A temporary file left by an earlier failure, even a link to another file, is replaced, not written through.
    ordner.datei("anderswo", "fremd");
    fs::create_symlink(ordner / "anderswo", tief / "abgleich.json.neu");
    ASSERT_TRUE(ablage_schreiben(tief, Ablage{}));
    EXPECT_EQ(test::datei_inhalt(tief / "abgleich.json"), leer_text);
    EXPECT_EQ(test::datei_inhalt(ordner / "anderswo"), "fremd");
    EXPECT_FALSE(fs::is_symlink(tief / "abgleich.json"));
}

TEST_F(AblageDatei, AFailedSaveSaysWhyAndKeepsTheOldFile) {
    // The folder cannot be made below a regular file.
    ordner.datei("datei", "x");
    const auto ohne_ordner = ablage_schreiben(ordner / "datei" / "konto", Ablage{});
    ASSERT_FALSE(ohne_ordner);
    EXPECT_NE(ohne_ordner.error().find("(os error 20)"), std::string::npos) << ohne_ordner.error();

    // The temporary file cannot be made: a folder with content holds its name.
    ordner.datei("abgleich.json", voller_text);
    ordner.datei("abgleich.json.neu/inhalt", "x");
    const auto ohne_temporaere = ablage_schreiben(ordner.pfad(), Ablage{});
    ASSERT_FALSE(ohne_temporaere);
    EXPECT_NE(ohne_temporaere.error().find("(os error 21)"), std::string::npos) << ohne_temporaere.error();
    EXPECT_EQ(test::datei_inhalt(datei()), voller_text);

    // The file cannot be replaced: a folder with content holds its name; the temporary file stays.
    fs::remove_all(ordner / "abgleich.json.neu");
    fs::remove(datei());
    ordner.datei("abgleich.json/inhalt", "x");
    EXPECT_FALSE(ablage_schreiben(ordner.pfad(), Ablage{}));
    EXPECT_EQ(test::datei_inhalt(ordner / "abgleich.json.neu"), leer_text);
}

}  // namespace
}  // namespace kerbo::app

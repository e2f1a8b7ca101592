// Settings: the strict file reader, the exact writer, normalisation, the page form and the hotkey rule.
#include "app/speicher/einstellungen.hpp"

#include <gtest/gtest.h>

#include "kern/dateien.hpp"
#include "kern/json_voll.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/tiefes_json.hpp"

namespace kerbo::app {
namespace {

Einstellungen mit(auto aendern) {
    Einstellungen werte = einstellungen_standard();
    aendern(werte);
    return werte;
}

TEST(Einstellungen, LoadingFileTexts) {
    struct Fall {
        std::string_view name;
        std::string text;
        Einstellungen erwartet;
    };
    const Einstellungen standard = einstellungen_standard();
    const Fall faelle[] = {
        {"only log", R"({"log": true})", mit([](auto& e) { e.protokoll = true; })},
        {"German theme word", R"({"theme": "dunkel"})", mit([](auto& e) { e.thema = "dunkel"; })},
        {"English theme word", R"({"theme": "light"})", mit([](auto& e) { e.thema = "hell"; })},
        {"capital theme", R"({"theme": "Hell"})", standard},
        {"German update word is not known in the file", R"({"update_check": "woechentlich"})", standard},
        {"weekly", R"({"update_check": "weekly"})", mit([](auto& e) { e.aktualisierung = "woechentlich"; })},
        {"German alias clamped high", R"({"warten_ms": 5000})", mit([](auto& e) { e.warten_ms = 2000; })},
        {"clamped low", R"({"restore_delay_ms": 10})", mit([](auto& e) { e.warten_ms = 50; })},
        {"German keys", R"({"basisordner": "/b", "sprache": "de-CH", "erster_start_erledigt": true})", mit([](auto& e) {
             e.basisordner = "/b";
             e.sprache = "de-CH";
             e.erster_start_erledigt = true;
         })},
        {"unknown keys and unrecognised aliases skipped", R"({"x": [1, {"y": 2}], "abgleich_selbst": false})",
         standard},
        {"unknown keys repeated, also inside their values", R"({"x": 1, "x": {"y": 1, "y": 2}, "log": true})",
         mit([](auto& e) { e.protokoll = true; })},
        {"nulls count as absent", R"({"hotkey": null, "log": null, "auto_sync": null, "base_folder": null})", standard},
        {"auto sync off", R"({"auto_sync": false})", mit([](auto& e) { e.abgleich_selbst = false; })},
        {"bad language", R"({"language": "klingon"})", standard},
        {"bad hotkey", R"({"hotkey": "Shift+K"})", standard},
        {"array form, short", R"(["/a", "Ctrl+K", true])", mit([](auto& e) {
             e.basisordner = "/a";
             e.tastenkombination = "Ctrl+K";
             e.autostart = true;
         })},
        {"trailing white space", "{\"autostart\": true}\n \t", mit([](auto& e) { e.autostart = true; })},
        // Each of these makes the whole file invalid, so every field takes its default.
        {"key and alias", R"({"autostart": true, "hotkey": "Ctrl+K", "tastenkombination": "Ctrl+J"})", standard},
        {"duplicate key", R"({"autostart": true, "log": true, "log": false})", standard},
        {"duplicate alias", R"({"autostart": true, "sprache": "de", "sprache": "fr"})", standard},
        {"null autostart", R"({"log": true, "autostart": null})", standard},
        {"fraction", R"({"log": true, "restore_delay_ms": 250.5})", standard},
        {"whole fraction", R"({"log": true, "restore_delay_ms": 2.0})", standard},
        {"negative", R"({"log": true, "restore_delay_ms": -1})", standard},
        {"text for a boolean", R"({"log": "true"})", standard},
        {"text after the brace", R"({"log": true} x)", standard},
        {"byte-order mark", "\xEF\xBB\xBF{\"log\": true}", standard},
        {"invalid UTF-8", "{\"log\": true, \"x\": \"\xFF\"}", standard},
        {"array too long", R"([null, null, false, null, null, null, false, null, null, null, 1])", standard},
        {"not JSON", "log=true", standard},
        {"nested deeper than any settings file", "{" + test::tiefes_mitglied("theme") + R"(, "log": true})", standard},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::TempOrdner ordner;
        ASSERT_TRUE(kern::datei_schreiben(ordner / "einstellungen.json", fall.text));
        EXPECT_EQ(einstellungen_laden(ordner.pfad()), fall.erwartet);
    }
}

TEST(Einstellungen, MissingFileGivesDefaults) {
    test::TempOrdner ordner;
    const Einstellungen werte = einstellungen_laden(ordner.pfad());
    EXPECT_EQ(werte, einstellungen_standard());
    EXPECT_TRUE(werte.abgleich_selbst);
    EXPECT_EQ(werte.warten_ms, 200u);
    EXPECT_FALSE(werte.protokoll.has_value());
    EXPECT_EQ(werte.tastenkombination, "CommandOrControl+Shift+Space");
}

TEST(Einstellungen, SavingWritesAllTenKeysExactly) {
    test::TempOrdner ordner;
    const std::filesystem::path ziel = ordner / "neu" / "tief";
    ASSERT_TRUE(einstellungen_speichern(ziel, einstellungen_standard()));
    EXPECT_EQ(*kern::datei_lesen(ziel / "einstellungen.json"),
              "{\n"
              "  \"base_folder\": null,\n"
              "  \"hotkey\": \"CommandOrControl+Shift+Space\",\n"
              "  \"autostart\": false,\n"
              "  \"theme\": \"system\",\n"
              "  \"log\": null,\n"
              "  \"restore_delay_ms\": 200,\n"
              "  \"first_run_done\": false,\n"
              "  \"language\": \"system\",\n"
              "  \"auto_sync\": true,\n"
              "  \"update_check\": \"daily\"\n"
              "}");
    EXPECT_FALSE(std::filesystem::exists(ziel / "einstellungen.json.neu"));

    const Einstellungen geaendert = mit([](auto& e) {
        e.basisordner = "/Users/zoë/Bausteine";
        e.thema = "dunkel";
        e.protokoll = false;
        e.aktualisierung = "manuell";
        e.warten_ms = 1234;
    });
    ASSERT_TRUE(einstellungen_speichern(ziel, geaendert));
    const std::string text = *kern::datei_lesen(ziel / "einstellungen.json");
    EXPECT_NE(text.find("\"base_folder\": \"/Users/zoë/Bausteine\",\n"), std::string::npos);
    EXPECT_NE(text.find("\"theme\": \"dark\",\n  \"log\": false,\n  \"restore_delay_ms\": 1234,"), std::string::npos);
    EXPECT_NE(text.find("\"update_check\": \"manual\"\n}"), std::string::npos);
    EXPECT_EQ(einstellungen_laden(ziel), geaendert);
}

TEST(Einstellungen, SavingKeepsTheFilesPermissions) {
    test::TempOrdner ordner;
    ASSERT_TRUE(einstellungen_speichern(ordner.pfad(), einstellungen_standard()));
    const auto datei = ordner / "einstellungen.json";
    std::filesystem::permissions(datei, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(einstellungen_speichern(ordner.pfad(), mit([](auto& e) { e.autostart = true; })));
    EXPECT_TRUE(einstellungen_laden(ordner.pfad()).autostart);
    EXPECT_EQ(std::filesystem::status(datei).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(Einstellungen, SaveFailuresAreReportedAndChangeNothing) {
    test::TempOrdner ordner;
    ASSERT_TRUE(kern::datei_schreiben(ordner / "datei", "x"));
    const auto ergebnis = einstellungen_speichern(ordner / "datei" / "unter", einstellungen_standard());
    ASSERT_FALSE(ergebnis);
    EXPECT_NE(ergebnis.error().find("(os error 20)"), std::string::npos);

    // A base folder that is not Unicode cannot be written; the old file stays as it was.
    ASSERT_TRUE(einstellungen_speichern(ordner.pfad(), einstellungen_standard()));
    const std::string vorher = *kern::datei_lesen(ordner / "einstellungen.json");
    EXPECT_FALSE(einstellungen_speichern(ordner.pfad(), mit([](auto& e) { e.basisordner = "/b\xFF"; })));
    EXPECT_EQ(*kern::datei_lesen(ordner / "einstellungen.json"), vorher);
}

TEST(Einstellungen, Normalisation) {
    const Einstellungen roh = mit([](auto& e) {
        e.warten_ms = 0;
        e.thema = "dark";
        e.sprache = "de-CH";
        e.aktualisierung = "weekly";
        e.tastenkombination = "Ctrl+Tab";
    });
    const Einstellungen sauber = einstellungen_bereinigen(roh);
    EXPECT_EQ(sauber.warten_ms, 50u);
    EXPECT_EQ(sauber.thema, "system");
    EXPECT_EQ(sauber.sprache, "de-CH");
    EXPECT_EQ(sauber.aktualisierung, "taeglich");
    EXPECT_EQ(sauber.tastenkombination, "CommandOrControl+Shift+Space");
}

TEST(Einstellungen, HotkeyRule) {
    struct Fall {
        std::string_view text;
        bool gueltig;
    };
    const Fall faelle[] = {
        {"CommandOrControl+Shift+Space", true},
        {" Ctrl + Alt + K ", true},
        {"ctrl+ctrl+k", true},
        {"K+Super", true},
        {"CMDORCTRL+Ä", true},
        {"Shift+K", false},
        {"Ctrl+Tab", false},
        {"Ctrl+K+L", false},
        {"Ctrl+Shift", false},
        {"K", false},
        {"Ctrl++K", false},
        {"", false},
        {"Ctrl+K+", false},
        {"Option+TAB", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(tastenkombination_gueltig(fall.text), fall.gueltig);
    }
}

TEST(Einstellungen, PageForm) {
    const Einstellungen werte = mit([](auto& e) {
        e.basisordner = "/b";
        e.protokoll = true;
    });
    EXPECT_EQ(kern::json_kompakt(einstellungen_als_json(werte)),
              R"({"basisordner":"/b","tastenkombination":"CommandOrControl+Shift+Space","autostart":false,)"
              R"("thema":"system","protokoll":true,"warten_ms":200,"erster_start_erledigt":false,)"
              R"("sprache":"system","abgleich_selbst":true,"aktualisierung":"taeglich"})");
    EXPECT_EQ(einstellungen_aus_json(einstellungen_als_json(werte)), werte);

    // A missing key takes the default, not the value in effect.
    const auto ohne_protokoll = einstellungen_aus_json(kern::Json::parse(R"({"autostart": true, "x": 1})"));
    ASSERT_TRUE(ohne_protokoll);
    EXPECT_FALSE(ohne_protokoll->protokoll.has_value());
    EXPECT_TRUE(ohne_protokoll->autostart);

    const auto als_liste = einstellungen_aus_json(kern::Json::parse(R"([null, "Ctrl+K"])"));
    ASSERT_TRUE(als_liste);
    EXPECT_EQ(als_liste->tastenkombination, "Ctrl+K");

    for (const char* falsch : {R"({"warten_ms": -5})", R"({"warten_ms": 2.5})", R"({"autostart": null})",
                               R"({"thema": 1})", R"([1,2,3,4,5,6,7,8,9,10,11])", R"("x")"}) {
        SCOPED_TRACE(falsch);
        EXPECT_FALSE(einstellungen_aus_json(kern::Json::parse(falsch)));
    }
    EXPECT_NE(einstellungen_aus_json(kern::Json::parse("1")).error().find("struct Einstellungen"), std::string::npos);

    // A text that is not UTF-8 in the wrong place is an error like any other, not an exception.
    const auto ungueltig = einstellungen_aus_json(kern::Json{{"autostart", "a\xFF"}});
    ASSERT_FALSE(ungueltig);
    EXPECT_EQ(ungueltig.error(), "invalid type: string \"a\xEF\xBF\xBD\", expected a boolean for field `autostart`");
}

}  // namespace
}  // namespace kerbo::app

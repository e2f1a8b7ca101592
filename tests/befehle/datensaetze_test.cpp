// The page records: every member in its order, absent values as null, compact; and the snippet record a page sends.
#include "app/befehle/datensaetze.hpp"

#include <gtest/gtest.h>

#include "app/befehle/argumente.hpp"
#include "app/motor/motor.hpp"
#include "kern/umschreiben.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

kern::Baustein baustein(std::string id, std::optional<std::string> kuerzel, std::filesystem::path pfad) {
    kern::Baustein b;
    b.id = std::move(id);
    b.gruppe = "Briefe";
    b.titel = "Gruß";
    b.kuerzel = std::move(kuerzel);
    b.inhalt = "Hallo\n";
    b.pfad = std::move(pfad);
    return b;
}

std::string text(const Geschrieben& wert) {
    return wert ? kern::json_kompakt(*wert) : "!" + wert.error();
}

TEST(Datensaetze, RecordsAgainstTheirJson) {
    kern::Baustein anders = baustein("Briefe/mfg.md", "mfg", "/b/Briefe/mfg.md");
    anders.aktiv = false;
    anders.schreibung = kern::Schreibung::adaptive;
    anders.ausloesung = kern::Ausloesung::delimiter_keep;
    anders.typ = "rich";

    kern::Basisinhalt leer;
    leer.fehler = "Basisordner fehlt: /b";
    kern::Basisinhalt voll;
    voll.gruppen = {"Briefe", "Leer"};
    voll.bausteine = {baustein("Briefe/gruss.md", std::nullopt, "/b/Briefe/gruss.md")};
    kern::Basisinhalt kaputt;
    kaputt.gruppen = {"Briefe"};
    kaputt.bausteine = {baustein("Briefe/gruss.md", std::nullopt, std::string("/b/Briefe/gr\xFC\x73s.md"))};
    const std::vector<kern::KuerzelKonflikt> konflikte{
        {kern::Konfliktart::praefix, {"mf", "mfg"}, {"a/x.md", "a/y.md"}, "«mf» ist Anfang von «mfg»"}};

    Systemstatus status;
    status.version = "0.2.0";
    status.protokoll_datei = "/s/kerbo/logs/kerbo.log";
    status.basis = "/b";
    Systemstatus gesperrt = status;
    gesperrt.pause = true;
    gesperrt.protokoll = true;
    gesperrt.basis_aus_umgebung = true;
    gesperrt.basis_fehler = "Basisordner fehlt: /b";
    gesperrt.sichere_eingabe = SichereEingabeInfo{"unbekannt", "Passwortfeld"};

    EinstellungenSicht sicht;
    sicht.werte = einstellungen_standard();
    sicht.sprache_wirksam = "de";
    sicht.basis_wirksam = "/h/kerbo";
    sicht.basis_vorschlag = "/h/kerbo";
    EinstellungenSicht gesetzt = sicht;
    gesetzt.werte.basisordner = "/b";
    gesetzt.werte.protokoll = true;
    gesetzt.protokoll_an = true;

    const EingabeFormular formular{"Termin",
                                   {{"Name", kern::FeldArt::input, "", {}},
                                    {"Ort", kern::FeldArt::choice, "Bern", {"Bern", "Basel"}},
                                    {"PS", kern::FeldArt::optional, "1", {}}}};
    const std::vector<kern::VorschauTeil> teile{{"text", "Hallo "}, {"key", "enter"}};

    kern::Umschreibbericht bericht;
    bericht.dateien = {{"Briefe/a.md", "unverändert", ""}};

    const std::vector<ImportDatei> dateien{
        {"/i/Kunden.csv",
         "Kunden",
         {{"sig", "Signatur", "Gruss", "Kunden/signatur.md", "neu", std::nullopt},
          {"sig", "Signatur", "50%", "Kunden/signatur-2.md", "umbenannt", "Makro"}},
         std::nullopt},
        {"/i/x.csv", "x", {}, "nicht lesbar"},
    };

    struct Fall {
        std::string_view was;
        std::string wert;
        std::string_view erwartet;
    };
    const Fall faelle[] = {
        {"snippet without abbreviation",
         text(baustein_json(baustein("Briefe/gruss.md", std::nullopt, "/b/Briefe/gruss.md"))),
         R"({"id":"Briefe/gruss.md","gruppe":"Briefe","titel":"Gruß","kuerzel":null,"aktiv":true,)"
         R"("schreibung":"sensitive","typ":"plain","ausloesung":"immediate","inhalt":"Hallo\n",)"
         R"("pfad":"/b/Briefe/gruss.md"})"},
        {"snippet with every rule set", text(baustein_json(anders)),
         R"({"id":"Briefe/mfg.md","gruppe":"Briefe","titel":"Gruß","kuerzel":"mfg","aktiv":false,)"
         R"("schreibung":"adaptive","typ":"rich","ausloesung":"delimiter-keep","inhalt":"Hallo\n",)"
         R"("pfad":"/b/Briefe/mfg.md"})"},
        {"snippet whose path is not UTF-8",
         text(baustein_json(baustein("Briefe/x.md", std::nullopt, std::string("/b/\xFF.md")))),
         "!path contains invalid UTF-8 characters"},
        {"list of a missing base folder", text(bausteinliste_json("/b", leer, {})),
         R"({"basis":"/b","gruppen":[],"bausteine":[],"konflikte":[],"fehler":"Basisordner fehlt: /b"})"},
        {"list with a conflict", text(bausteinliste_json("/b", voll, konflikte)),
         R"({"basis":"/b","gruppen":["Briefe","Leer"],"bausteine":[{"id":"Briefe/gruss.md","gruppe":"Briefe",)"
         R"("titel":"Gruß","kuerzel":null,"aktiv":true,"schreibung":"sensitive","typ":"plain",)"
         R"("ausloesung":"immediate","inhalt":"Hallo\n","pfad":"/b/Briefe/gruss.md"}],)"
         R"("konflikte":[{"art":"praefix","kuerzel":["mf","mfg"],"ids":["a/x.md","a/y.md"],)"
         R"("text":"«mf» ist Anfang von «mfg»"}],"fehler":null})"},
        {"list holding a path that is not UTF-8", text(bausteinliste_json("/b", kaputt, {})),
         "!path contains invalid UTF-8 characters"},
        {"status", kern::json_kompakt(systemstatus_json(status)),
         R"({"version":"0.2.0","pilot":false,"protokoll":false,"protokoll_datei":"/s/kerbo/logs/kerbo.log",)"
         R"("pause":false,"basis":"/b","basis_aus_umgebung":false,"basis_fehler":null,"bedienungshilfen":true,)"
         R"("eingabeueberwachung":true,"sichere_eingabe":null,"plattform_unterstuetzt":true})"},
        {"status with everything set", kern::json_kompakt(systemstatus_json(gesperrt)),
         R"({"version":"0.2.0","pilot":false,"protokoll":true,"protokoll_datei":"/s/kerbo/logs/kerbo.log",)"
         R"("pause":true,"basis":"/b","basis_aus_umgebung":true,"basis_fehler":"Basisordner fehlt: /b",)"
         R"("bedienungshilfen":true,"eingabeueberwachung":true,)"
         R"("sichere_eingabe":{"programm":"unbekannt","hinweis":"Passwortfeld"},"plattform_unterstuetzt":true})"},
        {"settings view", kern::json_kompakt(einstellungen_sicht_json(sicht)),
         R"({"basisordner":null,"tastenkombination":"CommandOrControl+Shift+Space","autostart":false,)"
         R"("thema":"system","protokoll":null,"warten_ms":200,"erster_start_erledigt":false,"sprache":"system",)"
         R"("abgleich_selbst":true,"aktualisierung":"taeglich","sprache_wirksam":"de","basis_wirksam":"/h/kerbo",)"
         R"("basis_vorschlag":"/h/kerbo","protokoll_an":false,"warten_min":50,"warten_max":2000})"},
        {"settings view with values set", kern::json_kompakt(einstellungen_sicht_json(gesetzt)),
         R"({"basisordner":"/b","tastenkombination":"CommandOrControl+Shift+Space","autostart":false,)"
         R"("thema":"system","protokoll":true,"warten_ms":200,"erster_start_erledigt":false,"sprache":"system",)"
         R"("abgleich_selbst":true,"aktualisierung":"taeglich","sprache_wirksam":"de","basis_wirksam":"/h/kerbo",)"
         R"("basis_vorschlag":"/h/kerbo","protokoll_an":true,"warten_min":50,"warten_max":2000})"},
        {"fill-in form", kern::json_kompakt(eingabeformular_json(formular)),
         R"({"titel":"Termin","felder":[{"name":"Name","art":"input","vorgabe":"","auswahl":[]},)"
         R"({"name":"Ort","art":"choice","vorgabe":"Bern","auswahl":["Bern","Basel"]},)"
         R"({"name":"PS","art":"optional","vorgabe":"1","auswahl":[]}]})"},
        {"empty fill-in form", kern::json_kompakt(eingabeformular_json({})), R"({"titel":"","felder":[]})"},
        {"preview", kern::json_kompakt(vorschau_json(teile)),
         R"([{"art":"text","wert":"Hallo "},{"art":"key","wert":"enter"}])"},
        {"rewrite report", kern::json_kompakt(kern::umschreibbericht_json(bericht)),
         R"({"sicherung":null,"dateien":[{"datei":"Briefe/a.md","status":"unverändert","hinweis":""}],)"
         R"("fehler":null})"},
        {"import preview", kern::json_kompakt(import_dateien_json(dateien)),
         R"([{"datei":"/i/Kunden.csv","gruppe":"Kunden","eintraege":[{"kuerzel":"sig","titel":"Signatur",)"
         R"("inhalt":"Gruss","ziel":"Kunden/signatur.md","status":"neu","hinweis":null},{"kuerzel":"sig",)"
         R"("titel":"Signatur","inhalt":"50%","ziel":"Kunden/signatur-2.md","status":"umbenannt",)"
         R"("hinweis":"Makro"}],"fehler":null},{"datei":"/i/x.csv","gruppe":"x","eintraege":[],)"
         R"("fehler":"nicht lesbar"}])"},
        {"import result", kern::json_kompakt(import_ergebnis_json({2, 1, {"x.csv: nicht lesbar"}})),
         R"({"angelegt":2,"umbenannt":1,"fehler":["x.csv: nicht lesbar"]})"},
        {"empty import result", kern::json_kompakt(import_ergebnis_json({})),
         R"({"angelegt":0,"umbenannt":0,"fehler":[]})"},
        {"hint", kern::json_kompakt(ausloesung_hinweis_json({"makrofehler", "Gruß", "{x}", ""})),
         R"({"art":"makrofehler","titel":"Gruß","makro":"{x}","grund":null})"},
        {"symbol group", kern::json_kompakt(symbole_sicht_json("Symbole", false)),
         R"({"gruppe":"Symbole","vorhanden":false})"},
        {"conflicts", kern::json_kompakt(konflikte_json(konflikte)),
         R"([{"art":"praefix","kuerzel":["mf","mfg"],"ids":["a/x.md","a/y.md"],"text":"«mf» ist Anfang von «mfg»"}])"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        EXPECT_EQ(fall.wert, fall.erwartet);
    }
}

TEST(Datensaetze, SnippetRecordFromAPage) {
    BausteinEingabe standard;
    standard.gruppe = "Briefe";
    standard.titel = "Gruß";
    standard.inhalt = "Hallo";
    BausteinEingabe voll = standard;
    voll.id = "Briefe/gruss.md";
    voll.kuerzel = "mfg";
    voll.aktiv = false;
    voll.schreibung = kern::Schreibung::adaptive;
    voll.ausloesung = kern::Ausloesung::delimiter_drop;

    struct Fall {
        std::string_view json;
        std::optional<BausteinEingabe> erwartet;
        std::string_view fehler;
    };
    const Fall faelle[] = {
        {R"({"gruppe":"Briefe","titel":"Gruß","aktiv":true,"inhalt":"Hallo"})", standard, ""},
        {R"({"id":null,"kuerzel":null,"gruppe":"Briefe","titel":"Gruß","aktiv":true,"inhalt":"Hallo","pfad":7})",
         standard, ""},
        {R"({"id":"Briefe/gruss.md","gruppe":"Briefe","titel":"Gruß","kuerzel":"mfg","aktiv":false,)"
         R"("schreibung":"adaptive","ausloesung":"delimiter-drop","inhalt":"Hallo"})",
         voll, ""},
        {R"(["Briefe/gruss.md","Briefe","Gruß","mfg",false,"adaptive","delimiter-drop","Hallo"])", voll, ""},
        {R"([null,"Briefe","Gruß",null,true,"sensitive","immediate","Hallo"])", standard, ""},
        {R"([null,"Briefe","Gruß",null,true,"sensitive","immediate"])", std::nullopt,
         "invalid length 7, expected struct BausteinEingabe with 8 elements"},
        {R"({"gruppe":"Briefe","titel":"Gruß","aktiv":true,"inhalt":"Hallo","schreibung":"Adaptive"})", std::nullopt,
         "unknown variant `Adaptive`, expected one of `sensitive`, `insensitive`, `adaptive` for field `schreibung`"},
        {R"({"gruppe":"Briefe","titel":"Gruß","aktiv":true,"inhalt":"Hallo","ausloesung":"delimiter_keep"})",
         std::nullopt,
         "unknown variant `delimiter_keep`, expected one of `immediate`, `delimiter-keep`, `delimiter-drop` for "
         "field `ausloesung`"},
        {R"({"gruppe":"Briefe","titel":"Gruß","aktiv":"true","inhalt":"Hallo"})", std::nullopt,
         R"(invalid type: string "true", expected a boolean for field `aktiv`)"},
        {R"({"gruppe":"Briefe","aktiv":true,"inhalt":"Hallo"})", std::nullopt, "missing field `titel`"},
        {R"({"titel":"Gruß","inhalt":"Hallo"})", std::nullopt, "missing field `gruppe`"},
        {R"({"gruppe":"Briefe","titel":"Gruß","aktiv":true,"inhalt":"Hallo","id":1})", std::nullopt,
         "invalid type: integer 1, expected a string for field `id`"},
        {R"("Briefe")", std::nullopt, R"(invalid type: string "Briefe", expected struct BausteinEingabe)"},
        {"null", std::nullopt, "invalid type: null, expected struct BausteinEingabe"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.json);
        const auto json = kern::json_lesen_streng(fall.json);
        ASSERT_TRUE(json.has_value());
        const auto gelesen = baustein_eingabe_lesen(*json);
        if (fall.erwartet) {
            ASSERT_TRUE(gelesen.has_value()) << gelesen.error();
            EXPECT_EQ(*gelesen, *fall.erwartet);
        } else {
            ASSERT_FALSE(gelesen.has_value());
            EXPECT_EQ(gelesen.error(), fall.fehler);
        }
    }
}

TEST(Datensaetze, ConflictChoiceTexts) {
    for (const Wahl wahl : {Wahl::meine, Wahl::server, Wahl::beide}) {
        const auto gelesen = wahl_lesen(Json(wahl_text(wahl)));
        ASSERT_TRUE(gelesen.has_value());
        EXPECT_EQ(*gelesen, wahl);
    }
    EXPECT_FALSE(wahl_lesen(Json("Server")).has_value());
    EXPECT_FALSE(wahl_lesen(Json("beide ")).has_value());
}

// The list's direct writer against writing its values: the same bytes for every kind of text, the general
// writer's replacement for text that is not UTF-8, and the same refusal of a path that is not UTF-8.
TEST(Datensaetze, ListTextIsWhatWritingItsValuesGives) {
    const auto mit = [](auto aendern) {
        kern::Basisinhalt inhalt;
        inhalt.gruppen = {"Briefe", "Zwei"};
        inhalt.bausteine = {baustein("Briefe/a.md", "a", "/b/Briefe/a.md"),
                            baustein("Briefe/b.md", std::nullopt, "/b/Briefe/b.md")};
        aendern(inhalt);
        return inhalt;
    };
    const std::vector<kern::KuerzelKonflikt> konflikte{
        {kern::Konfliktart::doppelt, {"a"}, {"Briefe/a.md", "Zwei/a.md"}, "«a» doppelt"}};
    struct Fall {
        std::string_view was;
        kern::Basisinhalt inhalt;
        std::string basis = "/b";
    };
    const Fall faelle[] = {
        {"plain", mit([](kern::Basisinhalt&) {})},
        {"empty", kern::Basisinhalt{}},
        {"error", kern::Basisinhalt{"Basisordner fehlt: /b \"x\"", {}, {}, {}}},
        {"escapes", mit([](kern::Basisinhalt& i) {
             constexpr char roh[] = "q\" b\\ \b\f\n\r\t \x01\x1f\x7f \0 end";
             i.bausteine[0].inhalt = std::string(roh, sizeof roh - 1);
             i.bausteine[1].titel = "Grüße € 😀 \u2028";
             i.bausteine[1].kuerzel = "\t";
         })},
        {"basis with escapes", mit([](kern::Basisinhalt&) {}), "C:\\Users\n\"x\""},
        {"title that is not UTF-8", mit([](kern::Basisinhalt& i) { i.bausteine[1].titel = "a\xC3(b\xFF"; })},
        {"path that is not UTF-8", mit([](kern::Basisinhalt& i) { i.bausteine[1].pfad = std::string("/b/\xFF.md"); })},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        const auto direkt = bausteinliste_text(fall.basis, fall.inhalt, konflikte);
        const std::string erwartet = text(bausteinliste_json(fall.basis, fall.inhalt, konflikte));
        EXPECT_EQ(direkt ? *direkt : "!" + direkt.error(), erwartet);
    }
}

}  // namespace
}  // namespace kerbo::app

// Insertion runs on the simulated desktop's virtual clock: what is sent and pasted when, where the caret lands,
// the fill-in hand-off, macro errors, the log lines, held modifiers, a clipboard that cannot be used and the guard.
#include "app/motor/motor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "tests/motor/aufbau.hpp"

namespace kerbo::app::test {
namespace {

using kern::Schreibung;

enum class Weg { direkt, suche, eingabe };

const std::string editor_programm = " programm=\"editor.exe\"";

std::vector<std::string> strg_v(int zeit) {
    const std::string t = std::to_string(zeit);
    return {t + " zwischenablage 13 ausgenommen", t + " senden 17 86 86^ 17^", t + " schlafen 2"};
}

TEST(Einsatz, TimelineOfEachSnippet) {
    struct Fall {
        std::string_view name;
        kern::Baustein baustein;
        Weg weg;
        Quelle quelle;
        std::size_t zu_loeschen;
        Einsatzkontext kontext;
        std::vector<std::string> zeitleiste;
        std::vector<std::string> eingefuegt;
        std::vector<std::string> protokoll;
        std::optional<std::uint32_t> pid = std::nullopt;  // the program remembered for the thread
        std::uint64_t warten_ms = 200;
    };
    const Fall faelle[] = {
        {"a text, a key and a text: the key waits out the paste interval, the second paste has waited already",
         baustein("Gruss \"lang\"", "Hallo{enter}Welt"),
         Weg::direkt,
         Quelle::kuerzel,
         2,
         {.getippt = "xx"},
         verketten({{"0 senden 8 8^ 8 8^", "0 schlafen 2"},
                    strg_v(2),
                    {"4 schlafen 200", "204 senden 13 13^", "204 schlafen 2"},
                    strg_v(206),
                    {"208 schlafen 200", "408 zwischenablage 13 512"}}),
         {"Hallo", "Welt"},
         {R"(erkannt titel="Gruss \"lang\"" programm="editor.exe" quelle=kuerzel)",
          R"(ausgeloest titel="Gruss \"lang\"" programm="editor.exe" quelle=kuerzel gesendet_ms=208 fertig_ms=408)"
          R"( warten_ms=200 zwischenablage_gleich=ja)"}},
        {"a pause sleeps without a paste wait; the paste after it waits for the rest of the interval",
         baustein("Pause", "a{delay:100}b"),
         Weg::direkt,
         Quelle::kuerzel,
         1,
         {.getippt = "x"},
         verketten({{"0 senden 8 8^", "0 schlafen 2"},
                    strg_v(2),
                    {"4 schlafen 100", "104 schlafen 100"},
                    strg_v(204),
                    {"206 schlafen 200", "406 zwischenablage 13 512"}}),
         {"a", "b"},
         {"erkannt titel=\"Pause\"" + editor_programm + " quelle=kuerzel",
          "ausgeloest titel=\"Pause\"" + editor_programm +
              " quelle=kuerzel gesendet_ms=206 fertig_ms=406 warten_ms=200 zwischenablage_gleich=ja"}},
        {"caret moves: the paste interval, then 30 ms, then Left with the extended flag; no Backspace from search",
         baustein("Marke", "Hi {cursor}there"),
         Weg::direkt,
         Quelle::suche,
         3,
         {},
         verketten(
             {strg_v(0),
              {"2 schlafen 200", "202 schlafen 30"},
              {"232 senden 37e 37^e", "232 schlafen 2", "234 senden 37e 37^e", "234 schlafen 2", "236 senden 37e 37^e",
               "236 schlafen 2", "238 senden 37e 37^e", "238 schlafen 2", "240 senden 37e 37^e", "240 schlafen 2"},
              {"242 schlafen 200", "442 zwischenablage 13 512"}}),
         {"Hi there"},
         {"erkannt titel=\"Marke\"" + editor_programm + " quelle=suche",
          "ausgeloest titel=\"Marke\"" + editor_programm +
              " quelle=suche gesendet_ms=242 fertig_ms=442 warten_ms=200 zwischenablage_gleich=ja"}},
        {"a selection is Shift+Left",
         baustein("Auswahl", "x{selectto}yz"),
         Weg::direkt,
         Quelle::eingabe,
         0,
         {},
         verketten({strg_v(0),
                    {"2 schlafen 200", "202 schlafen 30", "232 senden 16 37e 37^e 16^", "232 schlafen 2",
                     "234 senden 16 37e 37^e 16^", "234 schlafen 2", "236 schlafen 200", "436 zwischenablage 13 512"}}),
         {"xyz"},
         {"erkannt titel=\"Auswahl\"" + editor_programm + " quelle=eingabe",
          "ausgeloest titel=\"Auswahl\"" + editor_programm +
              " quelle=eingabe gesendet_ms=236 fertig_ms=436 warten_ms=200 zwischenablage_gleich=ja"}},
        {"a shorter paste interval from the settings",
         baustein("Kurz", "Hallo{enter}Welt"),
         Weg::direkt,
         Quelle::suche,
         0,
         {},
         verketten({strg_v(0),
                    {"2 schlafen 50", "52 senden 13 13^", "52 schlafen 2"},
                    strg_v(54),
                    {"56 schlafen 50", "106 zwischenablage 13 512"}}),
         {"Hallo", "Welt"},
         {"erkannt titel=\"Kurz\"" + editor_programm + " quelle=suche",
          "ausgeloest titel=\"Kurz\"" + editor_programm +
              " quelle=suche gesendet_ms=56 fertig_ms=106 warten_ms=50 zwischenablage_gleich=ja"},
         std::nullopt,
         50},
        {"keys only: the clipboard is never written nor restored",
         baustein("Tasten", "{tab}{enter}"),
         Weg::direkt,
         Quelle::kuerzel,
         2,
         {.getippt = "xx"},
         {"0 senden 8 8^ 8 8^", "0 schlafen 2", "2 senden 9 9^", "2 schlafen 2", "4 senden 13 13^", "4 schlafen 2"},
         {},
         {"erkannt titel=\"Tasten\"" + editor_programm + " quelle=kuerzel",
          "ausgeloest titel=\"Tasten\"" + editor_programm +
              " quelle=kuerzel gesendet_ms=6 fertig_ms=6 warten_ms=200 zwischenablage_gleich=ja"}},
        {"a kept delimiter is erased with the abbreviation and pasted with the text",
         baustein("Gruss", "Mit freundlichen Grüssen"),
         Weg::direkt,
         Quelle::kuerzel,
         4,
         {.getippt = "mfg", .trennzeichen = U'.'},
         verketten({{"0 senden 8 8^ 8 8^ 8 8^ 8 8^", "0 schlafen 2"},
                    strg_v(2),
                    {"4 schlafen 200", "204 zwischenablage 13 512"}}),
         {"Mit freundlichen Grüssen."},
         {"erkannt titel=\"Gruss\"" + editor_programm + " quelle=kuerzel",
          "ausgeloest titel=\"Gruss\"" + editor_programm +
              " quelle=kuerzel gesendet_ms=4 fertig_ms=204 warten_ms=200 zwischenablage_gleich=ja"}},
        {"a delimiter after a final key is a text step of its own",
         baustein("Zeile", "Hallo{enter}"),
         Weg::direkt,
         Quelle::kuerzel,
         0,
         {.getippt = "xx", .trennzeichen = U'!'},
         verketten({strg_v(0),
                    {"2 schlafen 200", "202 senden 13 13^", "202 schlafen 2"},
                    strg_v(204),
                    {"206 schlafen 200", "406 zwischenablage 13 512"}}),
         {"Hallo", "!"},
         {"erkannt titel=\"Zeile\"" + editor_programm + " quelle=kuerzel",
          "ausgeloest titel=\"Zeile\"" + editor_programm +
              " quelle=kuerzel gesendet_ms=206 fertig_ms=406 warten_ms=200 zwischenablage_gleich=ja"}},
        {"embedded snippets are logged by title, the clipboard macro gives the user's text",
         baustein("Brief", "{snippet:sig}: {clipboard} {snippet:sig}"),
         Weg::direkt,
         Quelle::suche,
         0,
         {},
         verketten({strg_v(0), {"2 schlafen 200", "202 zwischenablage 13 512"}}),
         {"Anna: Zwischenablage Anna"},
         {"erkannt titel=\"Brief\"" + editor_programm + " quelle=suche",
          "ausgeloest titel=\"Brief\"" + editor_programm +
              " eingebettet=[\"Signatur\", \"Signatur\"] quelle=suche gesendet_ms=2 fertig_ms=202 warten_ms=200"
              " zwischenablage_gleich=ja"}},
        {"from the search: the remembered program comes back, 250 ms pass, no Backspace",
         baustein("Suche", "Text"),
         Weg::suche,
         Quelle::suche,
         0,
         {},
         verketten(
             {{"0 vorn 65552", "0 schlafen 250"}, strg_v(250), {"252 schlafen 200", "452 zwischenablage 13 512"}}),
         {"Text"},
         {"erkannt titel=\"Suche\"" + editor_programm + " quelle=suche",
          "ausgeloest titel=\"Suche\"" + editor_programm +
              " quelle=suche gesendet_ms=2 fertig_ms=202 warten_ms=200 zwischenablage_gleich=ja"},
         11},
        {"from the search without a remembered program: the 250 ms all the same",
         baustein("Suche", "Text"),
         Weg::suche,
         Quelle::suche,
         0,
         {},
         verketten({{"0 schlafen 250"}, strg_v(250), {"252 schlafen 200", "452 zwischenablage 13 512"}}),
         {"Text"},
         {"erkannt titel=\"Suche\" programm=\"kerbo.exe\" quelle=suche",
          "ausgeloest titel=\"Suche\" programm=\"kerbo.exe\""
          " quelle=suche gesendet_ms=2 fertig_ms=202 warten_ms=200 zwischenablage_gleich=ja"}},
        {"from the form: the program comes back, the values fill the fields, no Backspace",
         baustein("Formular", "Hallo {input:Name}"),
         Weg::eingabe,
         Quelle::eingabe,
         0,
         {.getippt = "xx", .werte = {{"Name", "Anna"}}},
         verketten(
             {{"0 vorn 65552", "0 schlafen 250"}, strg_v(250), {"252 schlafen 200", "452 zwischenablage 13 512"}}),
         {"Hallo Anna"},
         {"erkannt titel=\"Formular\"" + editor_programm + " quelle=eingabe",
          "ausgeloest titel=\"Formular\"" + editor_programm +
              " quelle=eingabe gesendet_ms=2 fertig_ms=202 warten_ms=200 zwischenablage_gleich=ja"},
         11},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a;
        a.speicher.warten_setzen(fall.warten_ms);
        if (fall.weg != Weg::direkt) {
            // The search window or the form of the system itself is in front when the thread starts.
            vordergrund_programm(*a.umgebung);
            a.welt->fenster_oeffnen({.pid = a.welt->eigene_pid(), .pfad = "C:\\kerbo\\kerbo.exe"});
        }
        switch (fall.weg) {
            case Weg::direkt:
                a.einsetzen(fall.baustein, fall.quelle, fall.zu_loeschen, fall.kontext);
                break;
            case Weg::suche:
                a.nach_suche(fall.baustein, fall.pid);
                break;
            case Weg::eingabe:
                a.nach_eingabe({fall.baustein, {}, fall.kontext, fall.pid});
                break;
        }
        EXPECT_EQ(a.welt->zeitleiste(), fall.zeitleiste);
        EXPECT_EQ(a.eingefuegt(), fall.eingefuegt);
        EXPECT_EQ(a.speicher.protokoll(), fall.protokoll);
        EXPECT_EQ(a.welt->zwischenablage_inhalt(), benutzerzwischenablage);
        EXPECT_TRUE(a.hinweise.empty());
        EXPECT_TRUE(a.anfragen.empty());
    }
}

TEST(Einsatz, DatesComeFromTheDesktopsClock) {
    Aufbau a;
    // Midday in the middle of the year gives the same year in every time zone.
    a.welt->systemzeit_setzen(std::chrono::sys_days{std::chrono::year{2031} / 7 / 1} + std::chrono::hours{12});
    a.einsetzen(baustein("Jahr", "{date:yyyy} {date:+1y:yyyy}"), Quelle::suche, 0);
    EXPECT_EQ(a.eingefuegt(), std::vector<std::string>{"2031 2032"});
}

TEST(Einsatz, CaretAndSelectionLandAtTheMarks) {
    struct Fall {
        std::string_view name;
        kern::Baustein baustein;
        std::string getippt;  // typed into the editor, the delimiter included
        std::optional<char32_t> trennzeichen;
        std::string erwartet;  // "|" the caret, "[…]" the selection
    };
    const Fall faelle[] = {
        {"a cursor", baustein("a", "Hi {cursor}there"), "xx", std::nullopt, "Gruss: Hi |there"},
        {"a CR LF after the mark is one stop", baustein("a", "A{cursor}B\r\nC\r\n"), "xx", std::nullopt,
         "Gruss: A|B\r\nC\r\n"},
        {"a key step's line break before the mark", baustein("a", "Z{enter}A{cursor}B"), "xx", std::nullopt,
         "Gruss: Z\r\nA|B"},
        {"adaptive case in capitals lengthens the text",
         baustein("a", "straße {cursor}ende", "str", Schreibung::adaptive), "STR", std::nullopt,
         "Gruss: STRASSE |ENDE"},
        {"adaptive case on the first character lengthens it",
         baustein("a", "ßtraße{cursor}!", "str", Schreibung::adaptive), "Str", std::nullopt, "Gruss: SStraße|!"},
        {"a re-typed delimiter", baustein("a", "Mit {cursor}Grüssen", "mfg"), "mfg.", U'.', "Gruss: Mit |Grüssen."},
        {"a selection back to the earlier mark", baustein("a", "{selectto}abc{cursor}de"), "xx", std::nullopt,
         "Gruss: [|abc]de"},
        {"a selection and a re-typed delimiter", baustein("a", "{selectto}abc{cursor}de", "mfg"), "mfg?", U'?',
         "Gruss: [|abc]de?"},
        {"a lone selection end selects from the end", baustein("a", "x{selectto}yz"), "xx", std::nullopt,
         "Gruss: x[|yz]"},
        {"adaptive case in capitals with a selection",
         baustein("a", "{selectto}ß{cursor}x", "sz", Schreibung::adaptive), "SZ", std::nullopt, "Gruss: [|SS]X"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a;
        ASSERT_TRUE(a.welt->tippen("Gruss: " + fall.getippt));
        const std::size_t zu_loeschen = fall.getippt.size();
        std::string ohne = fall.getippt;
        if (fall.trennzeichen) ohne.pop_back();
        a.einsetzen(fall.baustein, Quelle::kuerzel, zu_loeschen, {.getippt = ohne, .trennzeichen = fall.trennzeichen});
        EXPECT_EQ(a.feld(), fall.erwartet);
    }
}

TEST(Einsatz, FillInHandOff) {
    struct Fall {
        std::string_view name;
        Quelle quelle;
        bool programm_vorn;
        std::string feld_danach;
        std::vector<std::string> zeitleiste;
        std::vector<std::string> protokoll;
    };
    const Fall faelle[] = {
        {"a typed abbreviation is erased at once",
         Quelle::kuerzel,
         true,
         "Lieber |",
         {"0 senden 8 8^", "0 schlafen 2", "2 senden 8 8^", "2 schlafen 2", "4 senden 8 8^", "4 schlafen 2"},
         {"erkannt titel=\"Brief\"" + editor_programm + " quelle=kuerzel",
          "hinweis eingabe titel=\"Brief\"" + editor_programm + " felder=2"}},
        {"from the search nothing is erased",
         Quelle::suche,
         true,
         "Lieber br.|",
         {},
         {"erkannt titel=\"Brief\"" + editor_programm + " quelle=suche",
          "hinweis eingabe titel=\"Brief\"" + editor_programm + " felder=2"}},
        {"with no program in front",
         Quelle::kuerzel,
         false,
         "Lieber br.|",
         // The keys go nowhere visible, but they are sent.
         {"0 senden 8 8^", "0 schlafen 2", "2 senden 8 8^", "2 schlafen 2", "4 senden 8 8^", "4 schlafen 2"},
         {"erkannt titel=\"Brief\" programm=\"\" quelle=kuerzel",
          "hinweis eingabe titel=\"Brief\" programm=\"\" felder=2"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a;
        ASSERT_TRUE(a.welt->tippen("Lieber br."));
        if (!fall.programm_vorn) a.welt->fenster_vorn(std::nullopt);
        const kern::Baustein brief = baustein("Brief", "Hallo {input:Name}{optional:PS}, PS{/optional}", "br");
        const Einsatzkontext kontext{.getippt = "br", .trennzeichen = U'.'};
        a.einsetzen(brief, fall.quelle, 3, kontext);

        EXPECT_EQ(a.feld(), fall.feld_danach);
        EXPECT_EQ(a.welt->zeitleiste(), fall.zeitleiste);
        EXPECT_EQ(a.welt->veroeffentlichungen().size(), 1u);  // only the user's own copy
        EXPECT_EQ(a.speicher.protokoll(), fall.protokoll);
        ASSERT_EQ(a.anfragen.size(), 1u);
        const Eingabeanfrage& anfrage = a.anfragen.front();
        EXPECT_EQ(anfrage.baustein, brief);
        ASSERT_EQ(anfrage.felder.size(), 2u);
        EXPECT_EQ(anfrage.felder[0].name, "Name");
        EXPECT_EQ(anfrage.felder[1].name, "PS");
        EXPECT_EQ(anfrage.kontext, kontext);
        EXPECT_EQ(anfrage.pid, fall.programm_vorn ? std::optional<std::uint32_t>(11) : std::nullopt);
        EXPECT_TRUE(a.hinweise.empty());
    }
}

TEST(Einsatz, TheFormCompletesTheTypedAbbreviation) {
    Aufbau a;
    ASSERT_TRUE(a.welt->tippen("Lieber br."));
    a.einsetzen(baustein("Brief", "hallo {input:Name}{cursor}!", "br", Schreibung::adaptive), Quelle::kuerzel, 3,
                {.getippt = "Br", .trennzeichen = U'.'});
    ASSERT_EQ(a.anfragen.size(), 1u);
    Eingabeanfrage anfrage = a.anfragen.front();
    anfrage.kontext.werte = {{"Name", "Anna"}};
    // The form of the system itself is in front while the user fills it in.
    a.welt->fenster_oeffnen({.pid = a.welt->eigene_pid(), .pfad = "kerbo.exe"});
    a.speicher.protokoll_leeren();

    a.nach_eingabe(anfrage);
    EXPECT_EQ(a.feld(), "Lieber Hallo Anna|!.");
    EXPECT_EQ(a.speicher.protokoll(),
              (std::vector<std::string>{"erkannt titel=\"Brief\"" + editor_programm + " quelle=eingabe",
                                        "ausgeloest titel=\"Brief\"" + editor_programm +
                                            " quelle=eingabe gesendet_ms=236 fertig_ms=436 warten_ms=200"
                                            " zwischenablage_gleich=ja"}));
}

TEST(Einsatz, AMacroErrorInsertsNothing) {
    Aufbau a;
    kern::sprache_setzen("fr");
    ASSERT_TRUE(a.welt->tippen("xx"));
    a.einsetzen(baustein("Fehler", "Hallo {snippet:nix}"), Quelle::kuerzel, 2, {.getippt = "xx"});

    EXPECT_EQ(a.feld(), "xx|");
    EXPECT_TRUE(a.welt->zeitleiste().empty());
    EXPECT_EQ(a.welt->veroeffentlichungen().size(), 1u);
    EXPECT_EQ(a.speicher.protokoll(),
              (std::vector<std::string>{"erkannt titel=\"Fehler\"" + editor_programm + " quelle=kuerzel",
                                        "hinweis makrofehler titel=\"Fehler\"" + editor_programm +
                                            " makro=\"{snippet:nix}\" fehler=\"Kein Baustein mit Kürzel «nix»\""}));
    ASSERT_EQ(a.hinweise.size(), 1u);
    EXPECT_EQ(a.hinweise.front(), (AusloesungHinweis{"makrofehler", "Fehler", "{snippet:nix}",
                                                     "Aucun bloc de texte avec l’abréviation «\u00A0nix\u00A0»"}));
    EXPECT_TRUE(a.anfragen.empty());
}

TEST(Einsatz, HeldModifiersAreReleasedAndPressedAgain) {
    struct Fall {
        std::string_view name;
        std::optional<Millisekunden> losgelassen_um;  // none: held through the whole run
        std::vector<plattform::Tastensatz> gesendet;
        Millisekunden erster_schritt;
    };
    using plattform::sim::test::eigener_anschlag;
    const auto marke = [](std::uint16_t taste, bool los, bool erweitert = false) {
        return plattform::Tastensatz{
            .taste = taste, .losgelassen = los, .erweitert = erweitert, .extra = plattform::eingabemarke};
    };
    const auto folge = [&](std::vector<plattform::Tastensatz> vorher, std::vector<plattform::Tastensatz> nachher) {
        std::vector<plattform::Tastensatz> alle = std::move(vorher);
        for (const auto& teil : {eigener_anschlag(8), eigener_anschlag(8), eigener_anschlag(86, 17)})
            alle.insert(alle.end(), teil.begin(), teil.end());
        for (int i = 0; i < 5; ++i) {
            alle.push_back(marke(37, false, true));
            alle.push_back(marke(37, true, true));
        }
        alle.insert(alle.end(), nachher.begin(), nachher.end());
        return alle;
    };
    const Fall faelle[] = {
        {"Shift and right Alt still held after a second: released before, pressed again after", std::nullopt,
         folge({marke(160, true), marke(165, true, true)}, {marke(160, false), marke(165, false, true)}), 1000ms},
        {"released by the user at 300 ms: nothing of ours", 300ms, folge({}, {}), 300ms},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a;
        ASSERT_TRUE(a.welt->tippen("xx"));
        a.welt->druecken(160);
        a.welt->druecken(165);
        if (fall.losgelassen_um)
            a.welt->planen(*fall.losgelassen_um,
                           {{.taste = 160, .losgelassen = true}, {.taste = 165, .losgelassen = true}});
        a.einsetzen(baustein("Marke", "Hi {cursor}there"), Quelle::kuerzel, 2, {.getippt = "xx"});

        // Backspace, Ctrl+V and Left did what they do without a modifier.
        EXPECT_EQ(a.feld(), "Hi |there");
        EXPECT_EQ(a.welt->gesendet(), fall.gesendet);
        EXPECT_EQ(a.welt->gedrueckt(16), !fall.losgelassen_um);
        const auto zeitleiste = a.welt->zeitleiste();
        const std::string erste_sendung = std::to_string(fall.erster_schritt.count()) + " senden ";
        const auto gefunden = std::ranges::find_if(
            zeitleiste, [](const std::string& z) { return z.find(" senden ") != std::string::npos; });
        ASSERT_NE(gefunden, zeitleiste.end());
        EXPECT_TRUE(gefunden->starts_with(erste_sendung)) << *gefunden;
    }
}

// The records as "taste", "^" for a release and "e" for the extended flag, one after another.
std::string saetze_text(const std::vector<plattform::Tastensatz>& saetze) {
    std::string text;
    for (const plattform::Tastensatz& satz : saetze) {
        if (!text.empty()) text += ' ';
        text += std::to_string(satz.taste) + (satz.losgelassen ? "^" : "") + (satz.erweitert ? "e" : "");
    }
    return text;
}

TEST(Einsatz, TheUsersModifiersEndTheRunAsTheUserHoldsThem) {
    using plattform::Tastensatz;
    using plattform::sim::Tastatur;
    struct Geplant {
        Millisekunden um;
        std::vector<Tastensatz> saetze;
    };
    struct Fall {
        std::string_view name;
        Tastatur tastatur;
        std::vector<Tastensatz> vorher;  // the user's keys before the run, after typing the abbreviation
        std::vector<Geplant> waehrend;
        std::string gesendet;
        std::vector<std::uint16_t> unten;  // of 16, 17, 18, 160, 162, 165
    };
    const auto d = [](std::uint16_t taste) { return Tastensatz{.taste = taste, .erweitert = taste == 165}; };
    const auto u = [](std::uint16_t taste) {
        return Tastensatz{.taste = taste, .losgelassen = true, .erweitert = taste == 165};
    };
    const std::string loeschen = "8 8^ 8 8^", einfuegen = "17 86 86^ 17^",
                      links = "37e 37^e 37e 37^e 37e 37^e 37e 37^e 37e 37^e";
    const std::string lauf = loeschen + " " + einfuegen + " " + links;
    const Fall faelle[] = {
        {"Shift held through the run", Tastatur::us, {d(160)}, {}, "160^ " + lauf + " 160", {16, 160}},
        {"Shift let go of during the run", Tastatur::us, {d(160)}, {{1100ms, {u(160)}}}, "160^ " + lauf, {}},
        {"Shift pressed during the run and held",
         Tastatur::us,
         {},
         {{100ms, {d(160)}}},
         loeschen + " " + einfuegen + " 160^ " + links + " 160",
         {16, 160}},
        {"Shift pressed and let go of during the run",
         Tastatur::us,
         {},
         {{100ms, {d(160)}}, {200ms, {u(160)}}},
         lauf,
         {}},
        {"AltGr held through the run",
         Tastatur::de,
         {d(162), d(165)},
         {},
         "162^ 165^e " + lauf + " 162 165e",
         {17, 18, 162, 165}},
        {"AltGr let go of during the run",
         Tastatur::de,
         {d(162), d(165)},
         {{1100ms, {u(165), u(162)}}},
         "162^ 165^e " + lauf,
         {}},
        {"Shift and AltGr held through the run",
         Tastatur::de,
         {d(160), d(162), d(165)},
         {},
         "160^ 162^ 165^e " + lauf + " 160 162 165e",
         {16, 17, 18, 160, 162, 165}},
        {"Shift and AltGr, Shift let go of during the run",
         Tastatur::de,
         {d(160), d(162), d(165)},
         {{1100ms, {u(160)}}},
         "160^ 162^ 165^e " + lauf + " 162 165e",
         {17, 18, 162, 165}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a;
        const auto fenster = a.welt->fenster_oeffnen({.pid = 12, .pfad = "editor.exe", .tastatur = fall.tastatur});
        ASSERT_TRUE(a.welt->tippen("xx"));
        a.welt->eingeben(fall.vorher);
        for (const Geplant& g : fall.waehrend) a.welt->planen(g.um, g.saetze);
        a.einsetzen(baustein("Marke", "Hi {cursor}there"), Quelle::kuerzel, 2, {.getippt = "xx"});

        EXPECT_EQ(zeigen(a.welt->textfeld(fenster)), "Hi |there");
        EXPECT_EQ(saetze_text(a.welt->gesendet()), fall.gesendet);
        std::vector<std::uint16_t> unten;
        for (const std::uint16_t t : {16, 17, 18, 160, 162, 165})
            if (a.welt->gedrueckt(t)) unten.push_back(t);
        EXPECT_EQ(unten, fall.unten);
    }
}

TEST(Einsatz, AShiftHeldAfterTypingTheDelimiterIsLetGoOfAndStaysUpOnceTheUserLetsGo) {
    struct Fall {
        plattform::sim::Tastatur tastatur;
        bool gehalten;  // through the whole run, else let go of while the run erases the abbreviation
    };
    using plattform::sim::Tastatur;
    const Fall faelle[] = {{Tastatur::de, true}, {Tastatur::de, false}, {Tastatur::ch, true}, {Tastatur::ch, false}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.tastatur == Tastatur::de ? "de" : "ch") + (fall.gehalten ? " held" : " let go"));
        Aufbau a;
        const auto fenster = a.welt->fenster_oeffnen({.pid = 12, .pfad = "editor.exe", .tastatur = fall.tastatur});
        ASSERT_TRUE(a.welt->tippen("mfg"));
        // "?" is Shift with the key right of the 0 on both, and the user is slow to let go of Shift.
        a.welt->druecken(160);
        a.welt->druecken(0xDB);
        a.welt->loslassen(0xDB);
        ASSERT_EQ(zeigen(a.welt->textfeld(fenster)), "mfg?|");
        if (!fall.gehalten) a.welt->planen(1003ms, {{.taste = 160, .losgelassen = true}});
        a.einsetzen(baustein("Gruss", "Mit freundlichen Grüssen", "mfg"), Quelle::kuerzel, 4,
                    {.getippt = "mfg", .trennzeichen = U'?'});

        EXPECT_EQ(zeigen(a.welt->textfeld(fenster)), "Mit freundlichen Grüssen?|");
        EXPECT_EQ(saetze_text(a.welt->gesendet()),
                  std::string("160^ 8 8^ 8 8^ 8 8^ 8 8^ 17 86 86^ 17^") + (fall.gehalten ? " 160" : ""));
        EXPECT_EQ(a.welt->gedrueckt(16), fall.gehalten);
        // Typed on afterwards, a letter comes as the user holds Shift.
        ASSERT_TRUE(a.welt->tippen("a"));
        EXPECT_EQ(zeigen(a.welt->textfeld(fenster)),
                  fall.gehalten ? "Mit freundlichen Grüssen?A|" : "Mit freundlichen Grüssen?a|");
    }
}

TEST(Einsatz, AKeyTheLayoutCannotSendLeavesTheAbbreviationStanding) {
    struct Fall {
        std::string_view name;
        std::vector<std::uint16_t> fehlend;
        std::string inhalt;
        std::string feld;
        bool fertig;
    };
    const Fall faelle[] = {
        {"no V: nothing is erased or pasted", {86}, "Hallo", "Hi xx|", false},
        {"no Ctrl", {17}, "Hallo", "Hi xx|", false},
        {"no Tab for a key step", {9}, "Hallo{tab}", "Hi xx|", false},
        {"no Left for the caret", {37}, "Hallo{cursor} Welt", "Hi xx|", false},
        {"no V, but only key steps to send", {86}, "{enter}", "Hi \r\n|", true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a;
        a.welt->tasten_fehlen(fall.fehlend);
        ASSERT_TRUE(a.welt->tippen("Hi xx"));
        a.einsetzen(baustein("Gruss", fall.inhalt), Quelle::kuerzel, 2, {.getippt = "xx"});

        EXPECT_EQ(a.feld(), fall.feld);
        const auto protokoll = a.speicher.protokoll();
        ASSERT_FALSE(protokoll.empty());
        if (fall.fertig) {
            EXPECT_TRUE(protokoll.back().starts_with("ausgeloest titel=\"Gruss\"")) << protokoll.back();
        } else {
            EXPECT_TRUE(a.welt->gesendet().empty());
            EXPECT_EQ(protokoll.back(),
                      "hinweis ohne_abschluss grund=tastenbelegung titel=\"Gruss\"" + editor_programm);
            EXPECT_EQ(a.welt->zwischenablage_inhalt(), benutzerzwischenablage);
        }
    }
}

TEST(Einsatz, AClipboardThatCannotBeUsedEndsTheRunBeforeItLosesTheUsersContent) {
    struct Fall {
        std::string_view name;
        std::function<void(Aufbau&)> stoeren;
        std::string feld;
        std::vector<std::string> eingefuegt;
        bool ctrl_v_nach_fehler;  // whether any Ctrl+V went out after the failed write
    };
    const Fall faelle[] = {
        {"the save fails: the abbreviation stays",
         [](Aufbau& a) { a.welt->zwischenablage_belegen_bis(1000ms); },
         "Hi xx|",
         {},
         false},
        {"the first text cannot be written: no Ctrl+V, the user's clipboard comes back",
         [](Aufbau& a) { a.welt->zwischenablage_verweigern({13}); },
         "Hi |",
         {"(kein Text)"},
         false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a;
        // Without a text format the user's clipboard can come back even while texts are refused.
        const std::vector<plattform::sim::Zwischenablageeintrag> vorher = {
            {a.welt->format_registrieren("HTML Format"), bytes("<b>fett</b>")}, {0x0200, bytes("privat")}};
        ASSERT_TRUE(a.welt->zwischenablage_kopieren(vorher));
        ASSERT_TRUE(a.welt->tippen("Hi xx"));
        fall.stoeren(a);
        a.einsetzen(baustein("Gruss", "Hallo{tab}Welt"), Quelle::kuerzel, 2, {.getippt = "xx"});

        EXPECT_EQ(a.feld(), fall.feld);
        EXPECT_EQ(a.eingefuegt(), fall.eingefuegt);
        EXPECT_EQ(a.welt->zwischenablage_inhalt(), vorher);
        for (const plattform::Tastensatz& satz : a.welt->gesendet()) EXPECT_NE(satz.taste, 86);
        EXPECT_EQ(a.speicher.protokoll(),
                  (std::vector<std::string>{
                      "erkannt titel=\"Gruss\"" + editor_programm + " quelle=kuerzel",
                      "hinweis ohne_abschluss grund=zwischenablage titel=\"Gruss\"" + editor_programm}));
    }
}

TEST(Einsatz, AWriteThatFailsLaterStopsThereAndRestores) {
    // Another program takes the clipboard for 150 ms right after our Tab: the second text cannot be written.
    std::shared_ptr<Welt> welt_zeiger;
    Aufbau a([&](plattform::Arbeitsplatz& platz) {
        auto welt = std::static_pointer_cast<Welt>(platz.uhr);
        platz.tasten = std::make_shared<Tastenzeuge>(welt, [welt](std::span<const plattform::Tastensatz> saetze) {
            if (saetze.front().taste == 9) welt->zwischenablage_belegen_bis(welt->zeit() + 150ms);
        });
    });
    ASSERT_TRUE(a.welt->tippen("Hi xx"));
    a.einsetzen(baustein("Gruss", "Hallo{tab}Welt{enter}"), Quelle::kuerzel, 2, {.getippt = "xx"});

    EXPECT_EQ(a.feld(), "Hi Hallo\t|");
    EXPECT_EQ(a.eingefuegt(), std::vector<std::string>{"Hallo"});
    EXPECT_EQ(a.welt->zwischenablage_inhalt(), benutzerzwischenablage);
    const auto zeitleiste = a.welt->zeitleiste();
    // Tab at 204, then 2 ms; 20 attempts from 206 fail until 306; the restore gets the clipboard at 356.
    EXPECT_EQ(std::ranges::count(zeitleiste, std::string("301 schlafen 5")), 1);
    EXPECT_EQ(zeitleiste.back(), "356 zwischenablage 13 512");
    EXPECT_EQ(a.speicher.protokoll().back(),
              "hinweis ohne_abschluss grund=zwischenablage titel=\"Gruss\"" + editor_programm);
}

TEST(Einsatz, TheClipboardEndsAsItBeganUnlessAnotherProgramChangedIt) {
    struct Fall {
        std::string_view name;
        std::string inhalt;
        std::uint16_t nach_taste;  // after we send this key, another program acts
        std::function<void(Welt&)> handlung;
        std::string gleich;
    };
    const Fall faelle[] = {
        {"keys only, another program copies meanwhile", "{tab}{enter}", 9,
         [](Welt& w) {
             w.zwischenablage_kopieren({{13, utf16(u"fremd\0"sv)}});
         },
         "nein"},
        {"keys only, nobody else", "{tab}{enter}", 9, [](Welt&) {}, "ja"},
        {"the restore cannot open the clipboard", "Text", 86,
         [](Welt& w) { w.zwischenablage_belegen_bis(w.zeit() + 1000ms); }, "nein"},
        {"the clipboard is busy for a moment only", "Text", 86,
         [](Welt& w) { w.zwischenablage_belegen_bis(w.zeit() + 250ms); }, "ja"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Aufbau a([&](plattform::Arbeitsplatz& platz) {
            auto welt = std::static_pointer_cast<Welt>(platz.uhr);
            platz.tasten = std::make_shared<Tastenzeuge>(welt, [welt, &fall](std::span<const plattform::Tastensatz> s) {
                if (s.size() >= 2 && s[s.size() - 2].taste == fall.nach_taste) fall.handlung(*welt);
            });
        });
        a.einsetzen(baustein("Gruss", fall.inhalt), Quelle::suche, 0);
        const std::string zeile = a.speicher.protokoll().back();
        EXPECT_TRUE(zeile.ends_with(" zwischenablage_gleich=" + fall.gleich)) << zeile;
    }
}

TEST(Einsatz, TheGuardLogsARunLeftBeforeItsEnd) {
    struct Auswickeln {
        ~Auswickeln() {
            // Left normally, although an exception is on its way through an outer scope.
            Abschlusswache wache("innen", "");
        }
    };
    struct Fall {
        std::string_view name;
        std::function<void()> handlung;
        std::vector<std::string> protokoll;
    };
    const Fall faelle[] = {
        {"left without reaching an end",
         [] { Abschlusswache wache("Titel \"x\"", "editor.exe"); },
         {"hinweis ohne_abschluss grund=abbruch titel=\"Titel \\\"x\\\"\" programm=\"editor.exe\""}},
        {"finished",
         [] {
             Abschlusswache wache("Titel", "editor.exe");
             wache.fertig = true;
         },
         {}},
        {"left by an exception",
         [] {
             try {
                 Abschlusswache wache("Titel", "");
                 throw std::runtime_error("kaputt");
             } catch (const std::runtime_error&) {
             }
         },
         {"hinweis ohne_abschluss grund=absturz titel=\"Titel\" programm=\"\""}},
        {"made and left while another exception unwinds",
         [] {
             try {
                 Auswickeln auswickeln;
                 throw std::runtime_error("kaputt");
             } catch (const std::runtime_error&) {
             }
         },
         {"hinweis ohne_abschluss grund=abbruch titel=\"innen\" programm=\"\""}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Speicherumgebung speicher;
        fall.handlung();
        const auto protokoll = speicher.protokoll();
        EXPECT_EQ(protokoll, fall.protokoll);
    }
}

TEST(Einsatz, AFailureInFlightIsLoggedAndEndsOnlyTheThread) {
    Aufbau a([](plattform::Arbeitsplatz& platz) {
        auto welt = std::static_pointer_cast<Welt>(platz.uhr);
        platz.tasten = std::make_shared<Tastenzeuge>(welt, [](std::span<const plattform::Tastensatz> saetze) {
            if (saetze.size() > 1 && saetze[1].taste == 86) throw std::runtime_error("Eingabe gestört");
        });
    });
    a.welt->druecken(160);
    a.nach_suche(baustein("Gruss", "Hallo{enter}"), std::nullopt);

    EXPECT_EQ(a.speicher.protokoll().back(), "hinweis ohne_abschluss grund=absturz titel=\"Gruss\"" + editor_programm);
    // The lock is free again and the held Shift was pressed again.
    EXPECT_TRUE(a.umgebung->einsatzsperre.try_lock());
    a.umgebung->einsatzsperre.unlock();
    EXPECT_EQ(a.welt->gesendet().back(), (plattform::Tastensatz{.taste = 160, .extra = plattform::eingabemarke}));
}

}  // namespace
}  // namespace kerbo::app::test

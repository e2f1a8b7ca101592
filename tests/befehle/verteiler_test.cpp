// The dispatcher on raw request texts: names, argument kinds and their errors in read order, payload forms,
// answers exactly once, and where each answer comes from.
#include "app/befehle/verteiler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "app/konto/konto/konto.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/bausteine.hpp"
#include "kern/sprache.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/gemeinsam/kernumgebung.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

using test::Befehlsumgebung;

std::string argumentfehler(std::string_view argument, std::string_view befehl, std::string_view grund) {
    return "!invalid args `" + std::string(argument) + "` for command `" + std::string(befehl) +
           "`: " + std::string(grund);
}

std::string fehlt(std::string_view argument, std::string_view befehl) {
    return argumentfehler(argument, befehl,
                          "command " + std::string(befehl) + " missing required key " + std::string(argument));
}

std::string ohne_nul(std::string_view argument, std::string_view befehl, std::string_view json_text,
                     std::string_view feld = {}) {
    std::string grund = "invalid value: string " + std::string(json_text) + ", expected a text without NUL characters";
    if (!feld.empty()) grund += " for field `" + std::string(feld) + "`";
    return argumentfehler(argument, befehl, grund);
}

std::string unbekannt(std::string_view name) {
    return "!Command " + std::string(name) + " not found";
}

constexpr std::string_view eingabe_gut =
    R"({"id":null,"gruppe":"Briefe","titel":"Gruß","kuerzel":null,"aktiv":true,"inhalt":"Hallo"})";

class VerteilerTest : public ::testing::Test {
  protected:
    void SetUp() override { kern::sprache_setzen("de"); }
    test::Kernumgebung umgebung_;
};

// The account's confirmation of the first sync saves a file and may wait for the sync channel: a task, as the ten
// that wait for a dialog, the network or the updater.
TEST_F(VerteilerTest, TableHasTheFiftyTwoNamesTwelveOfThemTasks) {
    const auto namen = befehlsnamen();
    EXPECT_EQ(namen.size(), 52U);
    EXPECT_EQ(std::set<std::string_view>(namen.begin(), namen.end()).size(), 52U);
    const std::set<std::string_view> aufgaben{"ordner_waehlen",        "csv_waehlen",
                                              "fenster_oeffnen",       "erster_start_abschliessen",
                                              "aktualisierung_suchen", "aktualisierung_installieren",
                                              "konto_vorschau",        "konto_konflikt_ansicht",
                                              "konto_konflikt_loesen", "konto_anmelden",
                                              "konto_abmelden",        "konto_bestaetigen"};
    for (const std::string_view name : namen) {
        SCOPED_TRACE(name);
        EXPECT_EQ(befehl_lauf(name), aufgaben.contains(name) ? Lauf::aufgabe : Lauf::sofort);
    }
    EXPECT_FALSE(befehl_lauf("Status").has_value());
}

TEST_F(VerteilerTest, RequestTextsGiveTheirAnswerOrError) {
    struct Fall {
        std::string_view befehl;
        std::string nutzlast;
        std::string erwartet;
    };
    const std::string meldung_gut = R"("art":"makrofehler","titel":"Gruß","weg":"esc")";
    const Fall faelle[] = {
        // Names match whole and byte for byte.
        {"Status", "{}", unbekannt("Status")},
        {"status ", "{}", unbekannt("status ")},
        {"", "{}", unbekannt("")},
        {"sprache_wirksam", "{}", R"(="de")"},
        {"freigaben_anfragen", R"({"unbekannt":[1,2]})", "=null"},
        // A missing key is named in read order.
        {"gruppe_anlegen", "{}", fehlt("name", "gruppe_anlegen")},
        {"gruppe_schalten", "{}", fehlt("gruppe", "gruppe_schalten")},
        {"gruppe_schalten", R"({"aktiv":true})", fehlt("gruppe", "gruppe_schalten")},
        {"gruppe_schalten", R"({"gruppe":"Briefe"})", fehlt("aktiv", "gruppe_schalten")},
        {"gruppe_schalten", R"({"gruppe":"Briefe","aktiv":"true"})",
         argumentfehler("aktiv", "gruppe_schalten", R"(invalid type: string "true", expected a boolean)")},
        {"meldung_protokollieren", "{}", fehlt("art", "meldung_protokollieren")},
        {"konto_schutz_setzen", R"({"kennwort":"x"})", fehlt("name", "konto_schutz_setzen")},
        {"systemeinstellungen_oeffnen", R"({"bereich":null})",
         argumentfehler("bereich", "systemeinstellungen_oeffnen", "invalid type: null, expected a string")},
        // Unsigned 32-bit whole numbers only.
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":0})", "=null"},
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":4294967295})", "=null"},
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":-0})", "=null"},
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":-1})",
         argumentfehler("zaehler", "meldung_protokollieren", "invalid value: integer -1, expected u32")},
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":4294967296})",
         argumentfehler("zaehler", "meldung_protokollieren", "invalid value: integer 4294967296, expected u32")},
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":1.5})",
         argumentfehler("zaehler", "meldung_protokollieren", "invalid type: floating point 1.5, expected u32")},
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":2.0})",
         argumentfehler("zaehler", "meldung_protokollieren", "invalid type: floating point 2.0, expected u32")},
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":2e0})",
         argumentfehler("zaehler", "meldung_protokollieren", "invalid type: floating point 2.0, expected u32")},
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":"2"})",
         argumentfehler("zaehler", "meldung_protokollieren", R"(invalid type: string "2", expected u32)")},
        // Keys the command does not read have no effect, also when given twice.
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":1,"mehr":{"a":1,"a":2},"x":1,"x":2})", "=null"},
        // A key given twice is refused for the argument that holds it.
        {"meldung_protokollieren", "{" + meldung_gut + R"(,"zaehler":1,"zaehler":2})",
         argumentfehler("zaehler", "meldung_protokollieren", "duplicate field `zaehler`")},
        {"gruppe_schalten", R"({"gruppe":"a","aktiv":true,"aktiv":false})",
         argumentfehler("aktiv", "gruppe_schalten", "duplicate field `aktiv`")},
        {"datei_text", R"({"eingabe":{"gruppe":"a","titel":"x","titel":"y","aktiv":true,"inhalt":""}})",
         argumentfehler("eingabe", "datei_text", "duplicate field `titel`")},
        {"eingabe_abschliessen", R"({"werte":{"Name":"a","Name":"b"}})",
         argumentfehler("werte", "eingabe_abschliessen", "duplicate field `Name`")},
        {"einstellungen_schreiben", R"({"werte":{"thema":"hell","thema":"dunkel"}})",
         argumentfehler("werte", "einstellungen_schreiben", "duplicate field `thema`")},
        // JSON that is not an object has no keys.
        {"freigaben_anfragen", R"(["x"])", "=null"},
        {"gruppe_anlegen", R"(["Briefe"])", fehlt("name", "gruppe_anlegen")},
        {"gruppe_anlegen", R"("Briefe")", fehlt("name", "gruppe_anlegen")},
        {"gruppe_anlegen", "null", fehlt("name", "gruppe_anlegen")},
        {"gruppe_anlegen", R"([{"name":"a","name":"b"}])", fehlt("name", "gruppe_anlegen")},
        // Optional texts: a missing key or null is none; anything but a string is refused.
        {"kuerzel_pruefen", R"({"kuerzel":"mfg"})", "=[]"},
        {"kuerzel_pruefen", R"({"kuerzel":"mfg","id":null})", "=[]"},
        {"kuerzel_pruefen", R"({"kuerzel":"mfg","id":7})",
         argumentfehler("id", "kuerzel_pruefen", "invalid type: integer 7, expected a string")},
        {"vorschau", R"({"inhalt":"x","kuerzel":false})",
         argumentfehler("kuerzel", "vorschau", "invalid type: boolean false, expected a string")},
        // Lists and objects of texts.
        {"import_vorschau", R"({"dateien":"a.csv"})",
         argumentfehler("dateien", "import_vorschau", R"(invalid type: string "a.csv", expected a sequence)")},
        {"import_vorschau", R"({"dateien":["a.csv",3]})",
         argumentfehler("dateien", "import_vorschau", "invalid type: integer 3, expected a string")},
        {"import_vorschau", R"({"dateien":[]})", "=[]"},
        {"eingabe_abschliessen", R"({"werte":["a"]})",
         argumentfehler("werte", "eingabe_abschliessen", "invalid type: sequence, expected a map")},
        {"eingabe_abschliessen", R"({"werte":{"Name":null}})",
         argumentfehler("werte", "eingabe_abschliessen", "invalid type: null, expected a string")},
        // Records.
        {"datei_text", std::string(R"({"eingabe":)") + std::string(eingabe_gut) + "}",
         "=" + kern::json_kompakt(kern::neuer_baustein_text("Gruß", std::nullopt, true, "Hallo"))},
        {"datei_text", R"({"eingabe":"x"})",
         argumentfehler("eingabe", "datei_text", R"(invalid type: string "x", expected struct BausteinEingabe)")},
        {"einstellungen_schreiben", R"({"werte":5})",
         argumentfehler("werte", "einstellungen_schreiben", "invalid type: integer 5, expected struct Einstellungen")},
        {"einstellungen_schreiben", R"({"werte":{"warten_ms":2.0}})",
         argumentfehler("werte", "einstellungen_schreiben",
                        "invalid type: floating point 2.0, expected u64 for field `warten_ms`")},
        {"einstellungen_schreiben", R"({"werte":{}})", "=null"},
        // A NUL character is refused in every name, id and path a page sends, and only there.
        {"gruppe_anlegen", R"({"name":"Briefe\u0000"})", ohne_nul("name", "gruppe_anlegen", R"("Briefe\u0000")")},
        {"gruppe_schalten", R"({"gruppe":"a\u0000b","aktiv":true})",
         ohne_nul("gruppe", "gruppe_schalten", R"("a\u0000b")")},
        {"baustein_loeschen", R"({"id":"Briefe\u0000/x.md"})",
         ohne_nul("id", "baustein_loeschen", R"("Briefe\u0000/x.md")")},
        {"datei_zeigen", R"({"id":"\u0000"})", ohne_nul("id", "datei_zeigen", R"("\u0000")")},
        {"aus_suche_einsetzen", R"({"id":"a/b\u0000.md"})", ohne_nul("id", "aus_suche_einsetzen", R"("a/b\u0000.md")")},
        {"kuerzel_pruefen", R"({"kuerzel":"m\u0000","id":"a\u0000"})",
         ohne_nul("id", "kuerzel_pruefen", R"("a\u0000")")},
        {"import_ausfuehren", R"({"dateien":["a.csv","b\u0000.csv"]})",
         ohne_nul("dateien", "import_ausfuehren", R"("b\u0000.csv")")},
        {"datei_text", R"({"eingabe":{"gruppe":"Briefe\u0000","titel":"x","aktiv":true,"inhalt":""}})",
         ohne_nul("eingabe", "datei_text", R"("Briefe\u0000")", "gruppe")},
        {"baustein_speichern",
         R"({"eingabe":{"id":"Briefe\u0000","gruppe":"Briefe","titel":"x","aktiv":true,"inhalt":""}})",
         ohne_nul("eingabe", "baustein_speichern", R"("Briefe\u0000")", "id")},
        {"einstellungen_schreiben", R"({"werte":{"basisordner":"/tmp/a\u0000b"}})",
         ohne_nul("werte", "einstellungen_schreiben", R"("/tmp/a\u0000b")", "basisordner")},
        {"konto_konflikt_ansicht", R"({"pfad":"a/b.md\u0000"})",
         ohne_nul("pfad", "konto_konflikt_ansicht", R"("a/b.md\u0000")")},
        {"fenster_oeffnen", R"({"name":"suche\u0000x"})", ohne_nul("name", "fenster_oeffnen", R"("suche\u0000x")")},
        {"meldung_protokollieren", R"({"art":"a\u0000","titel":"b\u0000","zaehler":1,"weg":"esc"})", "=null"},
        {"datei_text",
         R"({"eingabe":{"gruppe":"Briefe","titel":"a\u0000","aktiv":true,"inhalt":"\u0000","kuerzel":"\u0000"}})",
         "=" + kern::json_kompakt(
                   kern::neuer_baustein_text(std::string("a\0", 2), std::string(1, '\0'), true, std::string(1, '\0')))},
        // The conflict choice.
        {"konto_konflikt_loesen", R"({"pfad":"a/b.md","wahl":"Meine"})",
         argumentfehler("wahl", "konto_konflikt_loesen",
                        "unknown variant `Meine`, expected one of `meine`, `server`, `beide`")},
        {"konto_konflikt_loesen", R"({"pfad":"a/b.md","wahl":1})",
         argumentfehler("wahl", "konto_konflikt_loesen",
                        "invalid type: integer 1, expected one of `meine`, `server`, `beide`")},
        {"konto_konflikt_loesen", R"({"wahl":"meine"})", fehlt("pfad", "konto_konflikt_loesen")},
        // Read well, they reach the account, which has no such conflict.
        {"konto_konflikt_loesen", R"({"pfad":"a/b.md","wahl":"beide"})", "!nicht_gefunden"},
        // A task command reads its arguments the same way.
        {"fenster_oeffnen", "{}", fehlt("name", "fenster_oeffnen")},
        {"ordner_waehlen", "[]", "=null"},
    };
    // The account commands take the account state before they read their page arguments.
    umgebung_.app.registrieren(
        Konto::konto_neu(umgebung_.ordner / "konto", MerkmalSpeicher(plattform::sim::Welt::neu()->schluesselbund())));
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.befehl) + " " + fall.nutzlast);
        EXPECT_EQ(umgebung_.rufen(std::string(fall.befehl), fall.nutzlast), fall.erwartet);
    }
}

TEST_F(VerteilerTest, EveryCommandAnswersOnceAndAsTaskFromAnotherThread) {
    const auto hier = std::this_thread::get_id();
    for (const std::string_view name : befehlsnamen()) {
        SCOPED_TRACE(name);
        if (name == "beenden") continue;
        const auto antworten = umgebung_.senden(std::string(name), std::string("{}"));
        const bool aufgabe = befehl_lauf(name) == Lauf::aufgabe;
        // A command that runs at once has answered when the dispatcher returns, on the calling thread.
        if (!aufgabe) {
            ASSERT_EQ(antworten->anzahl(), 1U);
        }
        ASSERT_TRUE(umgebung_.app.laeufer().warten_bis_leer(test::antwortgrenze));
        umgebung_.huelle->pumpen();
        std::lock_guard lock(antworten->sperre);
        ASSERT_EQ(antworten->ergebnisse.size(), 1U);
        EXPECT_EQ(antworten->threads.front() != hier, aufgabe);
    }
}

TEST_F(VerteilerTest, UnknownNameIsLeftToTheShell) {
    int antworten = 0;
    Befehlsanfrage anfrage{"status ", std::string("{}"), "haupt", Antwortkanal([&](Befehlsergebnis) { ++antworten; })};
    EXPECT_FALSE(befehl_verteilen(umgebung_.app, anfrage));
    EXPECT_EQ(antworten, 0);
    anfrage.antwort.antworten(std::string("null"));
    EXPECT_EQ(antworten, 1);
}

TEST_F(VerteilerTest, BytesPayloadFailsAtTheFirstArgument) {
    const Rohdaten roh{{'{', '}'}};
    EXPECT_EQ(umgebung_.rufen("gruppe_schalten", roh),
              argumentfehler("gruppe", "gruppe_schalten",
                             "command gruppe_schalten expected a value for key gruppe but the IPC call used a bytes "
                             "payload"));
    EXPECT_EQ(umgebung_.rufen("fenster_oeffnen", roh),
              argumentfehler("name", "fenster_oeffnen",
                             "command fenster_oeffnen expected a value for key name but the IPC call used a bytes "
                             "payload"));
    EXPECT_EQ(umgebung_.rufen("freigaben_anfragen", roh), "=null");
}

TEST_F(VerteilerTest, TextThatIsNotJsonFailsAtTheFirstArgumentWithTheReadersMessage) {
    const std::string antwort = umgebung_.rufen("gruppe_anlegen", std::string(R"({"name":)"));
    EXPECT_TRUE(antwort.starts_with("!invalid args `name` for command `gruppe_anlegen`: ")) << antwort;
    EXPECT_GT(antwort.size(), std::string_view("!invalid args `name` for command `gruppe_anlegen`: ").size());
    EXPECT_EQ(umgebung_.rufen("sprache_wirksam", std::string("{")), R"(="de")");
}

TEST_F(VerteilerTest, ExitIsAskedForAfterTheAnswer) {
    const auto antworten = umgebung_.senden("beenden", std::string("{}"));
    ASSERT_EQ(antworten->anzahl(), 1U);
    EXPECT_EQ(test::als_text(antworten->ergebnisse.front()), "=null");
    EXPECT_TRUE(umgebung_.huelle->beendet().empty());
    umgebung_.huelle->pumpen();
    EXPECT_EQ(umgebung_.huelle->beendet(), std::vector<int>{0});
}

// The body runs only when every argument was read: the log shows whether it ran, and every failed command.
TEST_F(VerteilerTest, BodyDoesNotRunAfterAnArgumentErrorAndEveryFailureIsLogged) {
    test::TempOrdner ordner;
    const char* alt = std::getenv("LOCALAPPDATA");
    const std::optional<std::string> vorher = alt ? std::optional<std::string>(alt) : std::nullopt;
    ::setenv("LOCALAPPDATA", ordner.pfad().c_str(), 1);
    protokoll_schalten(true);

    EXPECT_EQ(umgebung_.rufen("meldung_protokollieren", std::string(R"({"art":"a","titel":"t","zaehler":-1})")),
              argumentfehler("zaehler", "meldung_protokollieren", "invalid value: integer -1, expected u32"));
    // The failure is logged with its window, without the error that repeats the argument; the body's own line is
    // not there.
    const auto log = ordner / "kerbo" / "logs" / "kerbo.log";
    EXPECT_NE(test::datei_inhalt(log).find(R"(hinweis befehl_fehler name="meldung_protokollieren" fenster="haupt")"),
              std::string::npos);
    EXPECT_EQ(test::datei_inhalt(log).find("expected u32"), std::string::npos);
    EXPECT_EQ(test::datei_inhalt(log).find("meldung_geschlossen"), std::string::npos);
    EXPECT_EQ(
        umgebung_.rufen("meldung_protokollieren", std::string(R"({"art":"a","titel":"t","zaehler":3,"weg":"esc"})")),
        "=null");
    EXPECT_NE(test::datei_inhalt(log).find(R"(hinweis meldung_geschlossen art="a" titel="t" zaehler=3 weg=esc)"),
              std::string::npos);
    // A name that is no command is a failed command too.
    EXPECT_EQ(umgebung_.rufen("unbekannt", std::string("{}"), "suche"), unbekannt("unbekannt"));
    EXPECT_NE(test::datei_inhalt(log).find(R"(hinweis befehl_fehler name="unbekannt" fenster="suche")"),
              std::string::npos);

    protokoll_schalten(false);
    if (vorher) {
        ::setenv("LOCALAPPDATA", vorher->c_str(), 1);
    } else {
        ::unsetenv("LOCALAPPDATA");
    }
}

}  // namespace
}  // namespace kerbo::app

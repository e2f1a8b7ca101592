// The search and fill-in flows through the dispatcher, on the recording shell and the simulated desktop: what is
// remembered, which window calls and events happen in which order, the pending request's states, and the insertions
// after the search and the form on their recorded timeline.
#include "app/befehle/suche_eingabe.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/huelle/fenster.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/befehlsumgebung.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/motor/aufbau.hpp"

namespace kerbo::app::test {
namespace {

using kerbo::test::Befehlsumgebung;
using kerbo::test::warten_bis;

// The typing engine's world and store behind the commands: the editor (pid 11, window 65552) is in front, the
// store holds the snippet "Signatur" (sig → "Anna"), and the shell records its windows and events in one list.
struct Fluss {
    Fluss() {
        kern::sprache_setzen("de");
        befehle.app.registrieren(aufbau.speicher.kern());
        befehle.app.registrieren(aufbau.umgebung);
        flusszustaende_registrieren(befehle.app);
        befehle.huelle->fenster_beobachten([this](const HuelleAttrappe::Fenstervorgang& v) {
            notieren(v.vorgang + " " + v.label + (v.gelungen ? "" : " (gescheitert)"));
        });
        befehle.huelle->ereignisse_beobachten([this](const HuelleAttrappe::Ereignis& e) {
            notieren("ereignis " + e.name + (e.nutzlast == "null" ? "" : " " + e.nutzlast));
        });
    }

    std::vector<std::string> ablauf_nehmen() {
        std::lock_guard sperre(sperre_);
        return std::exchange(ablauf_, {});
    }

    VorSuche& vor() { return *befehle.app.zustand<VorSuche>(); }
    OffeneEingabe& offen() { return *befehle.app.zustand<OffeneEingabe>(); }

    std::pair<bool, std::uint32_t> gemerkt() {
        std::lock_guard sperre(vor().sperre);
        return {vor().gesetzt, vor().pid};
    }

    // A fill-in request for the snippet "Brief" with one field, as the engine hands it over.
    static Eingabeanfrage anfrage(std::string titel, std::optional<std::uint32_t> pid = 11) {
        kern::Baustein b = baustein(titel, "Lieber {input:Name}!");
        return Eingabeanfrage{
            b, {kern::Feld{"Name", kern::FeldArt::input, "", {}}}, Einsatzkontext{.getippt = "xx"}, pid};
    }

    // The run has logged its end and let go of the desktop.
    bool eingesetzt(std::size_t anzahl) {
        return warten_bis(
            [&] {
                std::size_t zeilen = 0;
                for (const std::string& zeile : aufbau.speicher.protokoll())
                    if (zeile.starts_with("ausgeloest ")) ++zeilen;
                return zeilen >= anzahl && !einfuegung_laeuft(befehle.app);
            },
            grenze);
    }

    Aufbau aufbau;
    Befehlsumgebung befehle;

    void notieren(std::string eintrag) {
        std::lock_guard sperre(sperre_);
        ablauf_.push_back(std::move(eintrag));
    }
    std::mutex sperre_;
    std::vector<std::string> ablauf_;
};

TEST(Fluss, SearchRemembersTheProgramInFrontButNotItself) {
    Fluss f;
    struct Schritt {
        std::string_view was;
        std::function<void(Welt&)> vorn;
        std::pair<bool, std::uint32_t> gemerkt;
        std::vector<std::string> ablauf;
    };
    const std::uint32_t eigene = f.aufbau.welt->eigene_pid();
    const std::vector<std::string> wieder_zeigen = {"zentrieren suche", "ereignis suche-geoeffnet", "einblenden suche",
                                                    "wiederherstellen suche", "fokussieren suche"};
    const Schritt schritte[] = {
        {"the editor in front, the window built: no event",
         [](Welt&) {},
         {true, 11},
         {"bauen suche", "fokussieren suche"}},
        {"our own window in front keeps the editor",
         [&](Welt& w) { w.fenster_oeffnen({.pid = eigene}); },
         {true, 11},
         wieder_zeigen},
        {"another program",
         [](Welt& w) { w.fenster_oeffnen({.pid = 12, .pfad = "/bin/b"}); },
         {true, 12},
         wieder_zeigen},
        {"a program that cannot be queried still counts",
         [](Welt& w) { w.fenster_oeffnen({.pid = 13}); },
         {true, 13},
         wieder_zeigen},
        {"no window in front", [](Welt& w) { w.fenster_vorn(std::nullopt); }, {false, 0}, wieder_zeigen},
    };
    for (const Schritt& schritt : schritte) {
        SCOPED_TRACE(schritt.was);
        schritt.vorn(*f.aufbau.welt);
        suche_zeigen(f.befehle.app);
        EXPECT_EQ(f.gemerkt(), schritt.gemerkt);
        EXPECT_EQ(f.ablauf_nehmen(), schritt.ablauf);
    }
}

TEST(Fluss, SearchOpenedFromATaskRunsItsWindowWorkOnTheMainThread) {
    Fluss f;
    EXPECT_EQ(f.befehle.rufen("fenster_oeffnen", R"({"name":"suche"})"), "=null");
    EXPECT_EQ(f.ablauf_nehmen(), (std::vector<std::string>{"bauen suche", "fokussieren suche"}));
    EXPECT_EQ(f.befehle.rufen("fenster_oeffnen", R"({"name":"suche"})"), "=null");
    EXPECT_EQ(f.ablauf_nehmen(),
              (std::vector<std::string>{"zentrieren suche", "ereignis suche-geoeffnet", "einblenden suche",
                                        "wiederherstellen suche", "fokussieren suche"}));
    EXPECT_EQ(f.gemerkt(), (std::pair<bool, std::uint32_t>{true, 11}));
    EXPECT_TRUE(f.befehle.huelle->verstoesse().empty());
}

TEST(Fluss, SearchAnswersAtMostFiftyActiveSnippetsInRankOrder) {
    Fluss f;
    // 60 active hits and 10 inactive ones that would rank first.
    for (int i = 0; i < 10; ++i)
        f.aufbau.speicher.baustein("aus" + std::to_string(i), "title: aus\nshortcut: treffer\nactive: false\n", "x");
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(100 + i);
        f.aufbau.speicher.baustein("an" + n, "title: Treffer " + n + "\n", "x");
    }
    f.aufbau.speicher.baustein("genau", "title: Genau\nshortcut: treffer\n", "x");

    const auto liste = kern::json_lesen(f.befehle.rufen("suchen", R"({"text":" TREFFER "})").substr(1));
    ASSERT_TRUE(liste);
    ASSERT_EQ(liste->size(), suchtreffer_hoechstens);
    EXPECT_EQ((*liste)[0]["id"], "g/genau.md") << "an equal abbreviation ranks first";
    for (std::size_t i = 1; i < liste->size(); ++i) {
        EXPECT_EQ((*liste)[i]["aktiv"], true);
        EXPECT_EQ((*liste)[i]["titel"], "Treffer " + std::to_string(99 + i));
    }
    EXPECT_EQ(f.befehle.rufen("suchen", R"({"text":"nichts dergleichen"})"), "=[]");
    EXPECT_EQ(f.befehle.rufen("suchen", "{}"),
              "!invalid args `text` for command `suchen`: command suchen missing required key text");
}

// The pick brings back the program remembered when the search opened, waits 250 ms and pastes; without one the text
// goes to whatever has the focus then.
TEST(Fluss, InsertFromTheSearchBringsTheProgramBackAndPastes) {
    struct Fall {
        std::string_view was;
        bool editor_vorn;  // when the search opens
        std::string erste_zeile;
        std::string feld;  // the editor's text afterwards
    };
    const Fall faelle[] = {
        {"the editor was in front", true, "0 vorn 65552", "Ruhetext|"},
        {"no window was in front", false, "0 schlafen 250", "|"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.was));
        Fluss f;
        f.aufbau.speicher.baustein("ruhend", "title: Ruhend\nactive: false\n", "Ruhetext");
        if (!fall.editor_vorn) f.aufbau.welt->fenster_vorn(std::nullopt);
        suche_zeigen(f.befehle.app);
        // The search window is in front when the user picks.
        f.aufbau.welt->fenster_oeffnen({.pid = f.aufbau.welt->eigene_pid(), .pfad = "/opt/kerbo/kerbo"});
        f.ablauf_nehmen();

        EXPECT_EQ(f.befehle.rufen("aus_suche_einsetzen", R"({"id":"g/ruhend.md"})"), "=null");
        EXPECT_EQ(f.ablauf_nehmen(), std::vector<std::string>{"verbergen suche"});
        ASSERT_TRUE(f.eingesetzt(1));
        EXPECT_EQ(f.aufbau.feld(), fall.feld);
        EXPECT_EQ(f.aufbau.eingefuegt(), std::vector<std::string>{"Ruhetext"}) << "inactive, and inserted when picked";
        const auto zeitleiste = f.aufbau.welt->zeitleiste();
        ASSERT_GE(zeitleiste.size(), 3u);
        EXPECT_EQ(zeitleiste[0], fall.erste_zeile);
        const std::size_t nach_warten = fall.editor_vorn ? 2 : 1;
        EXPECT_EQ(zeitleiste[nach_warten - 1], "0 schlafen 250");
        EXPECT_TRUE(zeitleiste[nach_warten].starts_with("250 ")) << zeitleiste[nach_warten];
    }
}

TEST(Fluss, InsertFromTheSearchWithAnUnknownIdStartsNothing) {
    Fluss f;
    suche_zeigen(f.befehle.app);
    f.ablauf_nehmen();
    EXPECT_EQ(f.befehle.rufen("aus_suche_einsetzen", R"({"id":"g/fehlt.md"})"), "!Baustein nicht gefunden");
    EXPECT_EQ(f.befehle.rufen("aus_suche_einsetzen", R"({"id":"G/signatur.md"})"), "!Baustein nicht gefunden");
    EXPECT_EQ(f.ablauf_nehmen(), (std::vector<std::string>{"verbergen suche", "verbergen suche"}));
    EXPECT_FALSE(einfuegung_laeuft(f.befehle.app));
    EXPECT_TRUE(f.aufbau.welt->zeitleiste().empty());
}

// The insertion from the search waits for the lock that every run holds, so it cannot mix its keys and clipboard
// work into a run that is under way.
TEST(Fluss, InsertFromTheSearchWaitsForTheInsertionLock) {
    Fluss f;
    suche_zeigen(f.befehle.app);
    std::unique_lock laufender_einsatz(f.aufbau.umgebung->einsatzsperre);
    bool belegt = false;
    std::thread([&] { belegt = einfuegung_laeuft(f.befehle.app); }).join();
    EXPECT_TRUE(belegt) << "the updater sees the run that holds the lock";
    EXPECT_EQ(f.befehle.rufen("aus_suche_einsetzen", R"({"id":"g/signatur.md"})"), "=null");
    // Nothing has touched the desktop: not even the window was brought back.
    EXPECT_TRUE(f.aufbau.welt->zeitleiste().empty());
    laufender_einsatz.unlock();
    ASSERT_TRUE(f.eingesetzt(1));
    EXPECT_EQ(f.aufbau.welt->zeitleiste().front(), "0 vorn " + std::to_string(f.aufbau.editor));
    EXPECT_EQ(f.aufbau.eingefuegt(), std::vector<std::string>{"Anna"});
}

// The pending request through the states it can be in and the commands that meet it.
TEST(Fluss, FillInRequestStates) {
    enum class Vorher { keine, eine, ersetzt, genommen };
    enum class Befehl { felder, abschliessen, abbrechen };
    struct Fall {
        Vorher vorher;
        Befehl befehl;
        std::string antwort;
        bool danach_offen;  // a request is still pending
        std::vector<std::string> eingefuegt;
        std::vector<std::string> protokoll;  // the lines this command logged
    };
    const std::string formular_b =
        R"(={"titel":"Zweiter","felder":[{"name":"Name","art":"input","vorgabe":"","auswahl":[]}]})";
    const std::string abgebrochen_b = "hinweis eingabe_abgebrochen titel=\"Zweiter\"";
    const Fall faelle[] = {
        {Vorher::keine, Befehl::felder, "=null", false, {}, {}},
        {Vorher::keine, Befehl::abschliessen, "=null", false, {}, {}},
        {Vorher::keine, Befehl::abbrechen, "=null", false, {}, {}},
        {Vorher::eine,
         Befehl::felder,
         R"(={"titel":"Erster","felder":[{"name":"Name","art":"input","vorgabe":"","auswahl":[]}]})",
         true,
         {},
         {}},
        {Vorher::eine, Befehl::abschliessen, "=null", false, {"Lieber Eva!"}, {}},
        {Vorher::eine, Befehl::abbrechen, "=null", false, {}, {"hinweis eingabe_abgebrochen titel=\"Erster\""}},
        {Vorher::ersetzt, Befehl::felder, formular_b, true, {}, {}},
        {Vorher::ersetzt, Befehl::abschliessen, "=null", false, {"Lieber Eva!"}, {}},
        {Vorher::ersetzt, Befehl::abbrechen, "=null", false, {}, {abgebrochen_b}},
        {Vorher::genommen, Befehl::felder, "=null", false, {}, {}},
        {Vorher::genommen, Befehl::abschliessen, "=null", false, {}, {}},
        {Vorher::genommen, Befehl::abbrechen, "=null", false, {}, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::to_string(static_cast<int>(fall.vorher)) + "/" +
                     std::to_string(static_cast<int>(fall.befehl)));
        Fluss f;
        Aufbau& a = f.aufbau;
        Befehlsumgebung& b = f.befehle;
        if (fall.vorher != Vorher::keine) eingabe_zeigen(b.app, Fluss::anfrage("Erster"));
        if (fall.vorher == Vorher::ersetzt) eingabe_zeigen(b.app, Fluss::anfrage("Zweiter"));
        b.huelle->pumpen();
        if (fall.vorher == Vorher::genommen) {
            ASSERT_EQ(b.rufen("eingabe_abbrechen"), "=null");
        }
        a.speicher.protokoll_leeren();
        ASSERT_TRUE(b.huelle->fenster_existiert("eingabe") || fall.vorher == Vorher::keine);

        switch (fall.befehl) {
            case Befehl::felder:
                EXPECT_EQ(b.rufen("eingabe_felder"), fall.antwort);
                EXPECT_EQ(b.rufen("eingabe_felder"), fall.antwort) << "reading leaves the request pending";
                break;
            case Befehl::abschliessen:
                EXPECT_EQ(b.rufen("eingabe_abschliessen", R"({"werte":{"Name":"Eva"}})"), fall.antwort);
                break;
            case Befehl::abbrechen:
                EXPECT_EQ(b.rufen("eingabe_abbrechen"), fall.antwort);
                break;
        }
        if (!fall.eingefuegt.empty()) {
            ASSERT_TRUE(warten_bis(
                [&] { return a.eingefuegt().size() == fall.eingefuegt.size() && !einfuegung_laeuft(b.app); }, grenze));
        }
        EXPECT_EQ(a.eingefuegt(), fall.eingefuegt);
        {
            auto& o = *b.app.zustand<OffeneEingabe>();
            std::lock_guard sperre(o.sperre);
            EXPECT_EQ(o.anfrage.has_value(), fall.danach_offen);
        }
        if (fall.befehl != Befehl::felder && b.huelle->fenster_existiert("eingabe")) {
            EXPECT_FALSE(b.huelle->fenster_lage("eingabe")->sichtbar) << "the form is hidden whatever it found";
        }
        std::vector<std::string> geloggt;
        for (const std::string& zeile : a.speicher.protokoll())
            if (zeile.starts_with("hinweis eingabe")) geloggt.push_back(zeile);
        EXPECT_EQ(geloggt, fall.protokoll);
    }
}

TEST(Fluss, ADoubleClickOnCompleteInsertsOnce) {
    Fluss f;
    // The engine saw the editor in front when the abbreviation was typed; then the form took the front.
    vordergrund_programm(*f.aufbau.umgebung);
    f.aufbau.welt->fenster_oeffnen({.pid = f.aufbau.welt->eigene_pid(), .pfad = "/opt/kerbo/kerbo"});
    eingabe_zeigen(f.befehle.app, Fluss::anfrage("Brief"));
    f.befehle.huelle->pumpen();
    EXPECT_EQ(f.befehle.rufen("eingabe_abschliessen", R"({"werte":{"Name":"Eva"}})"), "=null");
    EXPECT_EQ(f.befehle.rufen("eingabe_abschliessen", R"({"werte":{"Name":"Max"}})"), "=null");
    ASSERT_TRUE(f.eingesetzt(1));
    EXPECT_EQ(f.aufbau.eingefuegt(), std::vector<std::string>{"Lieber Eva!"});
    const auto zeitleiste = f.aufbau.welt->zeitleiste();
    ASSERT_GE(zeitleiste.size(), 2u);
    EXPECT_EQ(zeitleiste[0], "0 vorn " + std::to_string(f.aufbau.editor));
    EXPECT_EQ(zeitleiste[1], "0 schlafen 250");
    EXPECT_EQ(f.befehle.rufen("eingabe_abschliessen", "{}"),
              "!invalid args `werte` for command `eingabe_abschliessen`: command eingabe_abschliessen missing "
              "required key werte");
}

// A request from the engine thread: stored first, then the window work on the main thread; the event only when the
// form window is already there.
TEST(Fluss, FillInRequestFromTheEngineThread) {
    Fluss f;
    std::thread([&] { eingabe_zeigen(f.befehle.app, Fluss::anfrage("Erster")); }).join();
    EXPECT_TRUE(f.ablauf_nehmen().empty()) << "no window work off the main thread";
    EXPECT_TRUE(eingabe_offen(f.befehle.app)) << "a form on its way counts as open";
    EXPECT_TRUE(f.befehle.rufen("eingabe_felder").starts_with(R"(={"titel":"Erster")"));
    f.befehle.huelle->pumpen();
    EXPECT_EQ(f.ablauf_nehmen(), (std::vector<std::string>{"bauen eingabe", "fokussieren eingabe"}));
    EXPECT_TRUE(eingabe_offen(f.befehle.app));

    std::thread([&] { eingabe_zeigen(f.befehle.app, Fluss::anfrage("Zweiter")); }).join();
    f.befehle.huelle->pumpen();
    EXPECT_EQ(f.ablauf_nehmen(), (std::vector<std::string>{"ereignis eingabe-geoeffnet", "einblenden eingabe",
                                                           "wiederherstellen eingabe", "fokussieren eingabe"}));
    EXPECT_TRUE(f.befehle.rufen("eingabe_felder").starts_with(R"(={"titel":"Zweiter")"));

    EXPECT_EQ(f.befehle.rufen("eingabe_abbrechen"), "=null");
    EXPECT_FALSE(eingabe_offen(f.befehle.app)) << "a hidden form is not open";
    EXPECT_TRUE(f.befehle.huelle->verstoesse().empty());
}

// Cancelling brings the program back that was in front when the insertion began, but only while its window still
// belongs to that program.
TEST(Fluss, CancellingRefocusesTheRememberedProgramWhenItsWindowIsStillItsOwn) {
    struct Fall {
        std::string_view was;
        std::optional<std::uint32_t> pid;
        std::function<void(Welt&, plattform::Fensterkennung)> vorher;
        std::vector<std::string> zeitleiste;
    };
    const Fall faelle[] = {
        {"the editor is still there", 11, [](Welt&, plattform::Fensterkennung) {}, {"0 vorn 65552"}},
        {"no program was in front", std::nullopt, [](Welt&, plattform::Fensterkennung) {}, {}},
        {"the editor closed", 11, [](Welt& w, plattform::Fensterkennung f) { w.fenster_schliessen(f); }, {}},
        {"its window now belongs to another program",
         11,
         [](Welt& w, plattform::Fensterkennung f) {
             w.fenster_schliessen(f);
             w.fenster_wiederverwenden(f, {.pid = 99, .pfad = "/bin/fremd"});
         },
         {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.was));
        Fluss f;
        Aufbau& a = f.aufbau;
        Befehlsumgebung& b = f.befehle;
        // The engine saw the editor in front when the abbreviation was typed; then the form took the front.
        vordergrund_programm(*a.umgebung);
        a.welt->fenster_oeffnen({.pid = a.welt->eigene_pid(), .pfad = "/opt/kerbo/kerbo"});
        eingabe_zeigen(b.app, Fluss::anfrage("Brief", fall.pid));
        b.huelle->pumpen();
        fall.vorher(*a.welt, a.editor);

        EXPECT_EQ(b.rufen("eingabe_abbrechen"), "=null");
        EXPECT_EQ(a.welt->zeitleiste(), fall.zeitleiste);
        EXPECT_TRUE(a.eingefuegt().empty()) << "the erased abbreviation is not typed again";
    }
}

TEST(Fluss, HintsReachEveryWindowAndAMissingPermissionShowsTheMainWindow) {
    Fluss f;
    fenster_zeigen(f.befehle.app, "suche");
    f.ablauf_nehmen();
    const Hinweisruf hinweis = hinweis_rueckruf(f.befehle.app);
    std::thread([&] { hinweis({"makrofehler", "Brief", "{snippet:nix}", "Kein Baustein"}); }).join();
    f.befehle.huelle->pumpen();
    EXPECT_EQ(f.ablauf_nehmen(),
              std::vector<std::string>{R"(ereignis ausloesung-hinweis {"art":"makrofehler","titel":"Brief",)"
                                       R"("makro":"{snippet:nix}","grund":"Kein Baustein"})"});
    std::thread([&] { hinweis({"freigabe-fehlt", "Brief", "", ""}); }).join();
    f.befehle.huelle->pumpen();
    EXPECT_EQ(f.ablauf_nehmen(),
              (std::vector<std::string>{R"(ereignis ausloesung-hinweis {"art":"freigabe-fehlt","titel":"Brief",)"
                                        R"("makro":null,"grund":null})",
                                        "bauen haupt", "fokussieren haupt"}));
    EXPECT_TRUE(f.befehle.huelle->verstoesse().empty());
}

// The engine's callbacks as the shell hands them over reach the flows: a snippet with a field found by a typed
// abbreviation opens the form, and the form's completion inserts it.
TEST(Fluss, TheEnginesFillInCallbackLeadsToTheForm) {
    Fluss f;
    ASSERT_TRUE(f.aufbau.welt->tippen("xx"));
    baustein_einsetzen(*f.aufbau.umgebung, *f.aufbau.speicher.kern(), baustein("Brief", "Lieber {input:Name}!"),
                       Quelle::kuerzel, 2, {.getippt = "xx"}, hinweis_rueckruf(f.befehle.app),
                       eingabe_rueckruf(f.befehle.app));
    f.befehle.huelle->pumpen();
    EXPECT_EQ(f.ablauf_nehmen(), (std::vector<std::string>{"bauen eingabe", "fokussieren eingabe"}));
    EXPECT_EQ(f.befehle.rufen("eingabe_felder"),
              R"(={"titel":"Brief","felder":[{"name":"Name","art":"input","vorgabe":"","auswahl":[]}]})");
    EXPECT_EQ(f.befehle.rufen("eingabe_abschliessen", R"({"werte":{"Name":"Eva"}})"), "=null");
    ASSERT_TRUE(f.eingesetzt(1));
    EXPECT_EQ(f.aufbau.feld(), "Lieber Eva!|");
}

TEST(Fluss, CommandsWithoutTheirSharedStatesSaySo) {
    Fluss f;
    Befehlsumgebung ohne;
    ohne.app.registrieren(f.aufbau.speicher.kern());
    EXPECT_EQ(ohne.rufen("aus_suche_einsetzen", R"({"id":"g/signatur.md"})"),
              "!command aus_suche_einsetzen needs the shared state Motorumgebung, which is not registered");
    EXPECT_EQ(ohne.rufen("eingabe_felder"),
              "!command eingabe_felder needs the shared state OffeneEingabe, which is not registered");
    // The engine's callbacks and the updater's questions do nothing and answer "not busy".
    eingabe_zeigen(ohne.app, Fluss::anfrage("Brief"));
    EXPECT_FALSE(eingabe_offen(ohne.app));
    EXPECT_FALSE(einfuegung_laeuft(ohne.app));
}

}  // namespace
}  // namespace kerbo::app::test

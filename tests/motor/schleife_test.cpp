// The engine thread on the simulated desktop: what the typed buffer holds after each kind of event, when an
// abbreviation fires and with what, our own windows, pauses and program switches; then both threads at work on
// typing into a program, keys typed during an insertion, reloads while typing, and ending both threads.
#include "app/motor/schleife.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "kern/unicode.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/motor/hilfen.hpp"

namespace kerbo::app::test {
namespace {

using plattform::Maustaste;
using plattform::sim::Programm;
using plattform::sim::Tastatur;

// The snippets of the engine's tests, in load order: two with the abbreviation "mfg" (the sensitive one first), a
// delimiter-drop one without case, an adaptive one and a delimiter-keep one.
void bausteine_anlegen(Speicherumgebung& speicher) {
    speicher.baustein("a-gruss", "title: Gruss\nshortcut: mfg\n", "Mit freundlichen Grüssen");
    speicher.baustein("b-gross", "title: Gross\nshortcut: mfg\ncase: insensitive\n", "MIT FREUNDLICHEN GRÜSSEN");
    speicher.baustein("c-ende", "title: Ende\nshortcut: ciao\ncase: insensitive\nexpand: delimiter-drop\n", "Tschüss");
    speicher.baustein("d-anrede", "title: Anrede\nshortcut: sgdh\ncase: adaptive\n", "sehr geehrte Damen und Herren");
    speicher.baustein("e-euro", "title: Euro\nshortcut: €u\nexpand: delimiter-keep\n", "Euro");
}

std::vector<std::string> nur(const std::vector<std::string>& zeilen, std::initializer_list<std::string_view> anfaenge) {
    std::vector<std::string> gefiltert;
    for (const std::string& zeile : zeilen) {
        if (std::ranges::any_of(anfaenge, [&](std::string_view a) { return zeile.starts_with(a); }))
            gefiltert.push_back(zeile);
    }
    return gefiltert;
}

std::string erkannt(std::string_view titel, std::string_view programm = "editor.exe") {
    return "erkannt titel=\"" + std::string(titel) + "\" programm=\"" + std::string(programm) + "\" quelle=kuerzel";
}
const std::string eigene_app = "hinweis uebersprungen grund=eigene_app";

// The Backspaces the runs sent.
std::size_t ruecktasten(const Welt& welt) {
    return static_cast<std::size_t>(std::ranges::count_if(welt.gesendet(), [](const plattform::Tastensatz& s) {
        return s.taste == 8 && !s.losgelassen && s.extra == plattform::eingabemarke;
    }));
}

// A desktop with an editor in front (a second window of it, a mail program, one of our own windows), a store with
// the snippets, and the engine's state fed with events directly.
struct Lauf {
    Lauf() { bausteine_anlegen(speicher); }

    Speicherumgebung speicher;
    const std::shared_ptr<Welt> welt = Welt::neu();
    const plattform::Fensterkennung eigenes = welt->fenster_oeffnen({.pid = welt->eigene_pid(), .pfad = "kerbo.exe"});
    const plattform::Fensterkennung mail = welt->fenster_oeffnen({.pid = 12, .pfad = "C:\\Mail\\mail.exe"});
    const plattform::Fensterkennung editor2 = welt->fenster_oeffnen({.pid = 11, .pfad = "C:\\Editor\\editor.exe"});
    const plattform::Fensterkennung editor = welt->fenster_oeffnen({.pid = 11, .pfad = "C:\\Editor\\editor.exe"});
    const std::shared_ptr<Motorumgebung> umgebung = std::make_shared<Motorumgebung>(welt->arbeitsplatz());
    Motorzustand zustand{umgebung, speicher.kern(), [](AusloesungHinweis) {}, [](Eingabeanfrage) {}};
};

using Schritt = std::function<void(Lauf&)>;

// One Text event per character.
void tippen(Motorzustand& zustand, std::string_view text) {
    for (const char32_t z : kern::unicode::dekodieren_ersetzend(text))
        zustand.verarbeiten(ereignis::Text{kern::unicode::kodieren(std::u32string(1, z))});
}
Schritt tippe(std::string_view text) {
    return [text = std::string(text)](Lauf& l) { tippen(l.zustand, text); };
}
// One Text event with all the characters.
Schritt zeichen(std::string_view text) {
    return [text = std::string(text)](Lauf& l) { l.zustand.verarbeiten(ereignis::Text{text}); };
}
Schritt rueck() {
    return [](Lauf& l) { l.zustand.verarbeiten(ereignis::Ruecktaste{}); };
}
Schritt zurueck() {
    return [](Lauf& l) { l.zustand.verarbeiten(ereignis::Zuruecksetzen{}); };
}
Schritt pause(bool an) {
    return [an](Lauf& l) { l.speicher.kern()->pause_setzen(an); };
}
Schritt vorn(const plattform::Fensterkennung Lauf::*fenster) {
    return [fenster](Lauf& l) { l.welt->fenster_vorn(l.*fenster); };
}
Schritt kein_fenster() {
    return [](Lauf& l) { l.welt->fenster_vorn(std::nullopt); };
}

TEST(Motorschleife, EdgeCasesOfTheEngineLoop) {
    struct Fall {
        std::string_view name;
        std::vector<Schritt> schritte;
        std::string puffer;
        std::vector<std::string> protokoll;  // recognitions and skipped windows
        std::size_t ruecktasten = 0;
    };
    const std::string vierzig(40, 'a');
    const Fall faelle[] = {
        {"an immediate abbreviation fires on its last key; the buffer is empty before the run",
         {tippe("xmfg")},
         "",
         {erkannt("Gruss")},
         3},
        {"typing goes on after a run", {tippe("mfg"), tippe("abc")}, "abc", {erkannt("Gruss")}, 3},
        {"a typo mended with Backspace", {tippe("mfx"), rueck(), tippe("g")}, "", {erkannt("Gruss")}, 3},
        {"Backspace on an empty buffer does nothing", {rueck(), tippe("mfg")}, "", {erkannt("Gruss")}, 3},
        {"an arrow key, a click or Enter between clears", {tippe("mf"), zurueck(), tippe("g")}, "g", {}},
        {"the buffer keeps the last 30 characters", {tippe(vierzig)}, std::string(30, 'a'), {}},
        {"also of one long text", {zeichen(vierzig + "b")}, std::string(29, 'a') + "b", {}},
        {"a text of several characters", {zeichen("xm"), zeichen("fg")}, "", {erkannt("Gruss")}, 3},
        {"abbreviations after 40 characters", {tippe(vierzig + "mfg")}, "", {erkannt("Gruss")}, 3},
        {"same abbreviation: lower case fires the sensitive one", {tippe("mfg")}, "", {erkannt("Gruss")}, 3},
        {"in capitals only the insensitive one", {tippe("MFG")}, "", {erkannt("Gross")}, 3},
        {"delimiter-drop waits for the delimiter", {tippe("ciao")}, "ciao", {}},
        {"and erases it with the abbreviation", {tippe("Ciao!")}, "", {erkannt("Ende")}, 5},
        {"a hyphen is no delimiter", {tippe("ciao-")}, "ciao-", {}},
        {"delimiter-keep", {tippe("€u?")}, "", {erkannt("Euro")}, 3},
        {"adaptive in capitals", {tippe("SGDH")}, "", {erkannt("Anrede")}, 4},
        {"paused: typed text is dropped and the buffer empty", {tippe("mf"), pause(true), tippe("g")}, "", {}},
        {"after resuming the first key is matched alone",
         {tippe("mf"), pause(true), tippe("x"), pause(false), tippe("g")},
         "g",
         {}},
        {"another program in front empties the buffer before the next key",
         {tippe("mf"), vorn(&Lauf::mail), tippe("g")},
         "g",
         {}},
        {"and typing there fires in that program",
         {tippe("mf"), vorn(&Lauf::mail), tippe("mfg")},
         "",
         {erkannt("Gruss", "mail.exe")},
         3},
        {"another window of the same program keeps the buffer",
         {tippe("mf"), vorn(&Lauf::editor2), tippe("g")},
         "",
         {erkannt("Gruss")},
         3},
        {"Backspace does not look at the program in front",
         {tippe("mfg"), tippe("ab"), vorn(&Lauf::mail), rueck()},
         "a",
         {erkannt("Gruss")},
         3},
        {"our own window: nothing fires, the buffer stays empty, one line per switch",
         {vorn(&Lauf::eigenes), tippe("mfg"), vorn(&Lauf::editor), tippe("a"), vorn(&Lauf::eigenes), tippe("xy")},
         "",
         {eigene_app, eigene_app}},
        {"back from our own window, the first key is matched alone",
         {tippe("mf"), vorn(&Lauf::eigenes), tippe("x"), vorn(&Lauf::editor), tippe("g")},
         "g",
         {eigene_app}},
        {"while paused, our own window is not even looked at",
         {tippe("mf"), pause(true), vorn(&Lauf::eigenes), tippe("x"), pause(false), vorn(&Lauf::editor), tippe("g")},
         "g",
         {}},
        {"a pause does not forget the program: resuming in our own window logs the switch",
         {tippe("a"), pause(true), vorn(&Lauf::eigenes), tippe("x"), pause(false), tippe("y")},
         "",
         {eigene_app}},
        {"no program in front: matching as usual", {kein_fenster(), tippe("mfg")}, "", {erkannt("Gruss", "")}, 3},
        {"the first key with no program in front keeps the empty buffer",
         {kein_fenster(), tippe("m"), vorn(&Lauf::editor), tippe("fg")},
         "fg",
         {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Lauf lauf;
        for (const Schritt& schritt : fall.schritte) schritt(lauf);
        EXPECT_EQ(lauf.zustand.puffer().text(), fall.puffer);
        EXPECT_EQ(nur(lauf.speicher.protokoll(), {"erkannt", "hinweis uebersprungen"}), fall.protokoll);
        EXPECT_EQ(ruecktasten(*lauf.welt), fall.ruecktasten);
        lauf.speicher.kern()->pause_setzen(false);
    }
}

// What the engine hands to a run: the typed abbreviation, the delimiter, and the fill-in request it leads to.
TEST(Motorschleife, AHitHandsTheTypedTextAndTheDelimiterOn) {
    struct Fall {
        std::string_view name;
        std::string kopf;
        std::string getippt;
        std::optional<std::string> erwartet_getippt;
        std::optional<char32_t> trennzeichen;
    };
    const Fall faelle[] = {
        {"as typed, with the delimiter kept", "shortcut: mfg\ncase: adaptive\nexpand: delimiter-keep\n", "xMfG;", "MfG",
         U';'},
        {"dropped delimiter", "shortcut: mfg\ncase: insensitive\nexpand: delimiter-drop\n", "MFG ", "MFG",
         std::nullopt},
        {"immediate", "shortcut: mfg\n", "mfg", "mfg", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Speicherumgebung speicher;
        speicher.baustein("formular", "title: Formular\n" + fall.kopf, "Hallo {input:Name}");
        const auto welt = Welt::neu();
        welt->fenster_oeffnen({.pid = 11, .pfad = "editor.exe"});
        std::vector<Eingabeanfrage> anfragen;
        Motorzustand zustand(
            std::make_shared<Motorumgebung>(welt->arbeitsplatz()), speicher.kern(), [](AusloesungHinweis) {},
            [&](Eingabeanfrage a) { anfragen.push_back(std::move(a)); });
        tippen(zustand, fall.getippt);
        ASSERT_EQ(anfragen.size(), 1u);
        EXPECT_EQ(anfragen[0].kontext.getippt, fall.erwartet_getippt);
        EXPECT_EQ(anfragen[0].kontext.trennzeichen, fall.trennzeichen);
        EXPECT_EQ(anfragen[0].pid, 11u);
    }
}

// The engine's two threads on a desktop with an editor in front, and what the editor ends up with.
struct Betrieb {
    using Anpassung = std::function<void(const std::shared_ptr<Welt>&, plattform::Arbeitsplatz&)>;
    explicit Betrieb(Tastatur tastatur = Tastatur::us, const Anpassung& anpassen = {}) {
        bausteine_anlegen(speicher);
        editor = welt->fenster_oeffnen({.pid = 11, .pfad = "C:\\Editor\\editor.exe", .tastatur = tastatur});
        plattform::Arbeitsplatz platz = welt->arbeitsplatz();
        if (anpassen) anpassen(welt, platz);
        umgebung = std::make_shared<Motorumgebung>(platz);
        motor = motor_starten(
            speicher.kern(), [](AusloesungHinweis) {}, [](Eingabeanfrage) {}, umgebung);
        EXPECT_TRUE(welt->auf_beobachtung_warten(grenze));
    }

    Speicherumgebung speicher;
    const std::shared_ptr<Welt> welt = Welt::neu();
    plattform::Fensterkennung editor = 0;
    std::shared_ptr<Motorumgebung> umgebung;
    std::unique_ptr<Motorlauf> motor;
};

TEST(Motorlauf, TypingIntoAProgramExpandsThroughBothThreads) {
    struct Fall {
        std::string_view name;
        Tastatur tastatur;
        std::function<void(Welt&)> handlung;
        std::string feld;
        std::vector<std::string> protokoll;
    };
    const auto tippen = [](std::string_view text) { return [text](Welt& w) { ASSERT_TRUE(w.tippen(text)); }; };
    const Fall faelle[] = {
        {"an abbreviation at the end of a sentence",
         Tastatur::us,
         tippen("Dear sirs, mfg"),
         "Dear sirs, Mit freundlichen Grüssen",
         {erkannt("Gruss")}},
        {"AltGr and a kept delimiter on the German layout",
         Tastatur::de,
         tippen("Preis 5 €u."),
         "Preis 5 Euro.",
         {erkannt("Euro")}},
        {"adaptive, typed in capitals with Shift",
         Tastatur::de,
         tippen("SGDH"),
         "SEHR GEEHRTE DAMEN UND HERREN",
         {erkannt("Anrede")}},
        {"a mouse click between clears",
         Tastatur::us,
         [](Welt& w) {
             w.tippen("mf");
             w.klicken({Maustaste::links});
             w.klicken({Maustaste::links, true});
             w.tippen("g");
         },
         "mfg",
         {}},
        {"a shortcut between clears",
         Tastatur::de,
         [](Welt& w) {
             w.tippen("mf");
             w.druecken(162);
             w.druecken('S');
             w.loslassen('S');
             w.loslassen(162);
             w.tippen("g");
         },
         "mfg",
         {}},
        {"keys another program simulates count as typed",
         Tastatur::us,
         [](Welt& w) {
             std::vector<plattform::Tastensatz> saetze;
             for (const std::uint16_t t : {'M', 'F', 'G'}) {
                 saetze.push_back({.taste = t, .extra = 7});
                 saetze.push_back({.taste = t, .losgelassen = true, .extra = 7});
             }
             w.senden(saetze);
         },
         "Mit freundlichen Grüssen",
         {erkannt("Gruss")}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Betrieb betrieb(fall.tastatur);
        fall.handlung(*betrieb.welt);
        // Ending the threads lets the engine handle every event sent before, insertions included.
        betrieb.motor->beenden();
        EXPECT_EQ(betrieb.welt->textfeld(betrieb.editor).text(), fall.feld);
        EXPECT_EQ(nur(betrieb.speicher.protokoll(), {"erkannt"}), fall.protokoll);
    }
}

TEST(Motorlauf, KeysTypedDuringAnInsertionAreHandledAfterItInOrder) {
    std::atomic<bool> getippt = false;
    Betrieb betrieb(Tastatur::us, [&](const std::shared_ptr<Welt>& welt, plattform::Arbeitsplatz& platz) {
        // The user goes on typing right after the run's first Backspace.
        platz.tasten = std::make_shared<Tastenzeuge>(
            welt, [&getippt, w = welt.get()](std::span<const plattform::Tastensatz> saetze) {
                if (saetze.front().taste == 8 && !getippt.exchange(true)) w->tippen("mfg");
            });
    });
    betrieb.welt->tippen("mfg");
    // The keys typed during the first run reach the channel only while the hooks observe.
    kerbo::test::warten_bis([&] { return nur(betrieb.speicher.protokoll(), {"ausgeloest"}).size() >= 2; }, grenze);
    betrieb.motor->beenden();
    const auto zeilen = nur(betrieb.speicher.protokoll(), {"erkannt", "ausgeloest"});
    ASSERT_EQ(zeilen.size(), 4u);
    for (std::size_t i = 0; i < zeilen.size(); ++i)
        EXPECT_TRUE(zeilen[i].starts_with(i % 2 == 0 ? "erkannt" : "ausgeloest")) << zeilen[i];
}

// The user's keys while the run waits for a held modifier to go up, on the virtual clock: the abbreviation ends with
// Shift held for "!" (delimiter-keep "msg") or AltGr held for "€" (immediate "x€"), and a key follows before the
// erase. Such a key stands behind the abbreviation in the program: the run erases nothing and inserts nothing.
TEST(Motorlauf, AKeyTypedWhileTheRunWaitsForAHeldModifierIsNeverErased) {
    using plattform::Tastensatz;
    struct Fall {
        std::string_view name;
        Tastatur tastatur;
        std::string_view kuerzel;  // typed before the modifier goes down; the modifier's key ends the abbreviation
        std::vector<std::uint16_t> modifier;
        std::uint16_t mit;
        std::vector<std::pair<Millisekunden, std::vector<Tastensatz>>> danach;
        std::string feld;
        std::vector<std::string> protokoll;
        std::string erste_sendung;  // the first line of the run's keys on the timeline; none when nothing went out
    };
    const auto anschlag = [](std::uint16_t taste) {
        return std::vector<Tastensatz>{{.taste = taste}, {.taste = taste, .losgelassen = true}};
    };
    const auto los = [](std::vector<std::uint16_t> tasten) {
        std::vector<Tastensatz> saetze;
        for (auto t = tasten.rbegin(); t != tasten.rend(); ++t) saetze.push_back({.taste = *t, .losgelassen = true});
        return saetze;
    };
    const std::vector<std::uint16_t> umschalt = {160}, altgr = {162, 165};
    const std::string gestoppt_schluss =
        R"(hinweis ohne_abschluss grund=benutzereingabe titel="Schluss" programm="editor.exe")";
    const std::string gestoppt_euro =
        R"(hinweis ohne_abschluss grund=benutzereingabe titel="Euro gross" programm="editor.exe")";
    const std::string ausgeloest = R"(ausgeloest titel="Schluss" programm="editor.exe" quelle=kuerzel)";
    const Fall faelle[] = {
        {"a letter with Shift still held, Shift let go of after it",
         Tastatur::us,
         "msg",
         umschalt,
         '1',
         {{200ms, anschlag('A')}, {300ms, los(umschalt)}},
         "msg!A",
         {erkannt("Schluss"), gestoppt_schluss},
         ""},
        {"a blank with Shift still held",
         Tastatur::us,
         "msg",
         umschalt,
         '1',
         {{200ms, anschlag(0x20)}, {300ms, los(umschalt)}},
         "msg! ",
         {erkannt("Schluss"), gestoppt_schluss},
         ""},
        {"a letter, and Shift held past the wait: let go of for the run and pressed again",
         Tastatur::us,
         "msg",
         umschalt,
         '1',
         {{200ms, anschlag('A')}},
         "msg!A",
         {erkannt("Schluss"), gestoppt_schluss},
         "1000 senden 160^"},
        {"a letter with AltGr still held",
         Tastatur::de,
         "x",
         altgr,
         'E',
         {{200ms, anschlag('Q')}, {300ms, los(altgr)}},
         "x€@",
         {erkannt("Euro gross"), gestoppt_euro},
         ""},
        {"a blank with AltGr held gives no text anywhere: the run goes on",
         Tastatur::de,
         "x",
         altgr,
         'E',
         {{200ms, anschlag(0x20)}, {300ms, los(altgr)}},
         "EURO",
         {erkannt("Euro gross"),
          R"(ausgeloest titel="Euro gross" programm="editor.exe" quelle=kuerzel gesendet_ms=304 fertig_ms=504)"
          R"( warten_ms=200 zwischenablage_gleich=ja)"},
         "300 senden 8 8^ 8 8^"},
        {"Shift let go of before the next key: the run is exact and the key comes after the text",
         Tastatur::us,
         "msg",
         umschalt,
         '1',
         {{100ms, los(umschalt)}, {200ms, anschlag('A')}},
         "Mit freundlichen Grüssen!a",
         {erkannt("Schluss"), ausgeloest + " gesendet_ms=104 fertig_ms=304 warten_ms=200 zwischenablage_gleich=ja"},
         "100 senden 8 8^ 8 8^ 8 8^ 8 8^"},
        {"before a form opens: no Backspace and no form",
         Tastatur::us,
         "frm",
         umschalt,
         '1',
         {{200ms, anschlag('A')}, {300ms, los(umschalt)}},
         "frm!A",
         {erkannt("Formular"),
          R"(hinweis ohne_abschluss grund=benutzereingabe titel="Formular" programm="editor.exe")"},
         ""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        Betrieb betrieb(fall.tastatur);
        betrieb.speicher.baustein("f-schluss", "title: Schluss\nshortcut: msg\nexpand: delimiter-keep\n",
                                  "Mit freundlichen Grüssen");
        betrieb.speicher.baustein("g-euro", "title: Euro gross\nshortcut: x€\n", "EURO");
        betrieb.speicher.baustein("h-formular", "title: Formular\nshortcut: frm\nexpand: delimiter-keep\n",
                                  "Hallo {input:Name}");
        Welt& welt = *betrieb.welt;
        // Planned before the abbreviation is typed: the run's waits deliver them on the engine thread.
        for (const auto& [um, saetze] : fall.danach) welt.planen(um, saetze);
        ASSERT_TRUE(welt.tippen(fall.kuerzel));
        for (const std::uint16_t m : fall.modifier) welt.druecken(m);
        welt.druecken(fall.mit);
        welt.loslassen(fall.mit);
        // The hooks observe until the run has ended, as they do on a desktop.
        const auto ende = std::chrono::steady_clock::now() + grenze;
        while (nur(betrieb.speicher.protokoll(), {"ausgeloest", "hinweis"}).empty() &&
               std::chrono::steady_clock::now() < ende)
            std::this_thread::sleep_for(1ms);
        betrieb.motor->beenden();

        EXPECT_EQ(welt.textfeld(betrieb.editor).text(), fall.feld);
        EXPECT_EQ(nur(betrieb.speicher.protokoll(), {"erkannt", "ausgeloest", "hinweis"}), fall.protokoll);
        const auto zeitleiste = welt.zeitleiste();
        const auto sendung = std::ranges::find_if(
            zeitleiste, [](const std::string& z) { return z.find(" senden ") != std::string::npos; });
        EXPECT_EQ(sendung == zeitleiste.end() ? "" : *sendung, fall.erste_sendung);
    }
}

TEST(Motorlauf, ARunThatFailsEndsOnlyThatRun) {
    std::atomic<bool> gescheitert = false;
    Betrieb betrieb(Tastatur::us, [&](const std::shared_ptr<Welt>& welt, plattform::Arbeitsplatz& platz) {
        platz.tasten = std::make_shared<Tastenzeuge>(welt, [&](std::span<const plattform::Tastensatz>) {
            if (!gescheitert.exchange(true)) throw std::runtime_error("the desktop went away");
        });
    });
    // The second abbreviation after the first run has ended: typed during it, it would stop that run first.
    betrieb.welt->tippen("mfg");
    const auto ende = std::chrono::steady_clock::now() + grenze;
    while (nur(betrieb.speicher.protokoll(), {"hinweis ohne_abschluss"}).empty() &&
           std::chrono::steady_clock::now() < ende)
        std::this_thread::sleep_for(1ms);
    betrieb.welt->tippen(" mfg");
    betrieb.motor->beenden();
    EXPECT_EQ(nur(betrieb.speicher.protokoll(), {"erkannt", "ausgeloest", "hinweis ohne_abschluss"}),
              (std::vector<std::string>{
                  erkannt("Gruss"), R"(hinweis ohne_abschluss grund=absturz titel="Gruss" programm="editor.exe")",
                  erkannt("Gruss"),
                  R"(ausgeloest titel="Gruss" programm="editor.exe" quelle=kuerzel gesendet_ms=4 fertig_ms=204)"
                  R"( warten_ms=200 zwischenablage_gleich=ja)"}));
}

TEST(Motorlauf, ReloadsWhileTypingNeverLoseAnAbbreviation) {
    Betrieb betrieb;
    std::atomic<bool> fertig = false;
    std::jthread laden([&] {
        while (!fertig) betrieb.speicher.kern()->neu_laden();
    });
    constexpr int anzahl = 20;
    for (int i = 0; i < anzahl; ++i) ASSERT_TRUE(betrieb.welt->tippen(" mfg"));
    betrieb.motor->beenden();
    fertig = true;
    EXPECT_EQ(nur(betrieb.speicher.protokoll(), {"erkannt"}), std::vector<std::string>(anzahl, erkannt("Gruss")));
}

TEST(Motorlauf, EndsBothThreadsAtAnyMoment) {
    struct Fall {
        std::string_view name;
        bool scheitert;      // installing never succeeds
        bool beobachtet;     // wait until observing has begun
        bool schleifenende;  // then the desktop ends the loop
    };
    const Fall faelle[] = {
        {"right after the start", false, false, false},
        {"while observing", false, true, false},
        {"while installing fails again and again", true, false, false},
        {"after the loop ended by itself", false, true, true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        for (int runde = 0; runde < 20; ++runde) {
            Speicherumgebung speicher;
            const auto welt = Welt::neu();
            if (fall.scheitert) welt->installation_scheitert(1000000);
            auto motor = motor_starten(
                speicher.kern(), [](AusloesungHinweis) {}, [](Eingabeanfrage) {},
                std::make_shared<Motorumgebung>(welt->arbeitsplatz()));
            if (fall.beobachtet) {
                ASSERT_TRUE(welt->auf_beobachtung_warten(grenze));
            }
            if (fall.schleifenende) welt->beenden();
            motor.reset();
            // Nothing observes any more; typing still reaches the program.
            welt->fenster_oeffnen({.pid = 11});
            EXPECT_TRUE(welt->tippen("a"));
        }
    }
}

}  // namespace
}  // namespace kerbo::app::test

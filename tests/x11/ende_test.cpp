// End to end on the real display: the typist types abbreviations into the target window, the engine host on the
// X11 backends recognises them and the expansion arrives exactly, on the US, German and Swiss layouts, with
// abbreviations that need Shift or AltGr and every trigger rule; key steps, caret and selection; long texts beyond
// the keyboard; another program's clipboard kept intact or, when its owner hangs, left alone with the abbreviation;
// the program in front in the log, and focus brought back to a remembered window but not to a closed one; a key
// typed while the run waits for a held Shift left standing with the abbreviation; a spare key that a killed host
// left mapped given back by the next start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/gemeinsam/warten.hpp"
#include "tests/x11/auswahlleser.hpp"
#include "tests/x11/fremdzwischenablage.hpp"
#include "tests/x11/motorwirt.hpp"
#include "tests/x11/serverzustand.hpp"

namespace kerbo::x11test {
namespace {

TEST(X11EndeZuEnde, TypedAbbreviationsAreReplacedExactly) {
    test::TempOrdner ordner;
    const std::filesystem::path basis = ordner / "basis";
    baustein_schreiben(basis, {"gruss", "Gruss", "mfg", "Mit freundlichen Grüssen"});
    baustein_schreiben(basis, {"adresse", "Adresse", "adr", "Bahnhofstrasse 1, Zürich", "delimiter-keep"});
    baustein_schreiben(basis, {"weg", "Weg", "wgb", "Wegbeschreibung", "delimiter-drop"});
    baustein_schreiben(basis, {"mail", "Mail", "m@", "info@kerbo.ch"});
    baustein_schreiben(basis, {"marke", "Marke", "Ks", "Kerbo Schweiz", "immediate", "sensitive"});
    struct Fall {
        const char* layout;
        const char* tippen;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"us", "mfg", "Mit freundlichen Grüssen"},
        {"us", "Hallo adr.", "Hallo Bahnhofstrasse 1, Zürich."},
        {"us", "wgb ", "Wegbeschreibung"},
        {"us", "m@", "info@kerbo.ch"},
        {"us", "ks Ks", "ks Kerbo Schweiz"},
        {"de", "m@", "info@kerbo.ch"},
        {"de", "Ks", "Kerbo Schweiz"},
        {"de", "adr!", "Bahnhofstrasse 1, Zürich!"},
        {"ch", "m@", "info@kerbo.ch"},
        {"ch", "Grüsse mfg", "Grüsse Mit freundlichen Grüssen"},
    };
    Zielfenster ziel;
    ASSERT_TRUE(ziel.bereit());
    const auto tipper = Tipper::verbinden();
    ASSERT_NE(tipper, nullptr);
    Motorwirt wirt(ordner);
    ASSERT_TRUE(wirt.bereit(*tipper, ziel));
    std::string layout = "us";
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.layout) + ": " + fall.tippen);
        if (layout != fall.layout) {
            ASSERT_TRUE(layout_setzen(fall.layout));
            layout = fall.layout;
        }
        ziel.leeren();
        ASSERT_TRUE(tipper->tippen(fall.tippen, {40ms, 20ms}));
        EXPECT_TRUE(ziel.warten_auf(fall.erwartet)) << ziel.text();
    }
}

std::vector<std::string> protokoll(const test::TempOrdner& ordner) {
    std::ifstream ein(ordner / "lokal" / "kerbo" / "logs" / "kerbo.log");
    std::vector<std::string> zeilen;
    for (std::string zeile; std::getline(ein, zeile);) zeilen.push_back(zeile);
    return zeilen;
}

// Waits, within the bound, for a line of the host's log that holds the text; the line, or none.
std::optional<std::string> protokollzeile(const test::TempOrdner& ordner, std::string_view teil) {
    return test::warten_bis(
        [&]() -> std::optional<std::string> {
            for (const std::string& zeile : protokoll(ordner))
                if (zeile.find(teil) != std::string::npos) return zeile;
            return std::nullopt;
        },
        grenze);
}

// The target window in front, the typist and the host on a base folder with the given snippets, the host known to
// run and its probe run ended.
struct Strecke {
    test::TempOrdner ordner;
    Zielfenster ziel;
    std::unique_ptr<Tipper> tipper;
    std::optional<Motorwirt> wirt;

    bool starten(const std::vector<Bausteinvorlage>& bausteine, const std::string& einstellungen) {
        for (const Bausteinvorlage& b : bausteine) baustein_schreiben(ordner / "basis", b);
        tipper = Tipper::verbinden();
        if (!ziel.bereit() || tipper == nullptr) return false;
        wirt.emplace(ordner, einstellungen);
        return wirt->bereit(*tipper, ziel) && protokollzeile(ordner, "ausgeloest titel=\"Probe\"");
    }
};

const Bausteinvorlage gruss{"gruss", "Gruss", "mfg", "Mit freundlichen Grüssen"};

bool bietet_hinweis() {
    const auto ziele = auswahl_lesen("TARGETS");
    return ziele && std::ranges::find(ziele->atome, "x-kde-passwordManagerHint") != ziele->atome.end();
}

TEST(X11EndeZuEnde, TextKeyStepsCaretAndSelectionAndLongTextsArriveExactly) {
    std::string lang;
    while (lang.size() < 4000) lang += "Καλημέρα κόσμε, 你好世界, 😀🎉 𝄞 ";
    std::size_t zeichen = 0;
    for (const char c : lang) zeichen += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    struct Fall {
        const char* tippen;
        std::string text;
        int schreibmarke;
        std::pair<int, int> auswahl;
    };
    const int ende = static_cast<int>(zeichen);
    const Fall faelle[] = {
        {"brf", "Name:\tWert\nSehr geehrte Frau Muster, guten Tag", 24, {24, 35}},
        {"lng", lang, ende, {ende, ende}},
    };
    Strecke strecke;
    ASSERT_TRUE(strecke.starten(
        {{"brief", "Brief", "brf", "Name:{tab}Wert{enter}Sehr geehrte {cursor}Frau Muster{selectto}, guten Tag"},
         {"lang", "Lang", "lng", lang}},
        R"({"log": true, "restore_delay_ms": 50})"));
    Zielfenster& ziel = strecke.ziel;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.tippen);
        ziel.leeren();
        ASSERT_TRUE(strecke.tipper->tippen(fall.tippen, {40ms, 20ms}));
        const bool angekommen = ziel.kind().warten([&](const std::vector<std::string>& zeilen) {
            for (auto it = zeilen.rbegin(); it != zeilen.rend(); ++it) {
                const auto j = nlohmann::json::parse(*it, nullptr, false);
                if (!j.is_object() || !j.contains("text")) continue;
                return j["text"] == fall.text && j["schreibmarke"] == fall.schreibmarke &&
                       j["auswahl"] == nlohmann::json::array({fall.auswahl.first, fall.auswahl.second});
            }
            return false;
        });
        const auto staende = ziel.staende();
        ASSERT_FALSE(staende.empty());
        EXPECT_TRUE(angekommen) << staende.back().text << " " << staende.back().schreibmarke << " ["
                                << staende.back().auswahl.first << "," << staende.back().auswahl.second << "]";
    }
}

TEST(X11EndeZuEnde, AnotherProgramsClipboardComesBackWhileThePastedTextCarriedTheHint) {
    std::string bild(2'000'000, '\0');
    for (std::size_t i = 0; i < bild.size(); ++i) bild[i] = static_cast<char>((i * 7919) >> 3);
    const std::vector<Fremdziel> ziele = {
        {"UTF8_STRING", "UTF8_STRING", 8, "kopiert 😀"},
        {"text/html", "text/html", 8, "<i>kopiert</i> 😀"},
        {"image/png", "image/png", 8, bild},
    };
    Strecke strecke;
    // A long wait before the restore, so that the pasted text is seen on the clipboard.
    ASSERT_TRUE(strecke.starten({gruss}, R"({"log": true, "restore_delay_ms": 1500})"));
    auto besitzer = std::make_unique<Fremdbesitzer>(ziele);
    ASSERT_TRUE(besitzer->besitzt());

    ASSERT_TRUE(strecke.tipper->tippen("mfg", {40ms, 20ms}));
    EXPECT_TRUE(strecke.ziel.warten_auf("Mit freundlichen Grüssen"));
    EXPECT_TRUE(test::warten_bis(bietet_hinweis, grenze));
    EXPECT_TRUE(besitzer->verlust_abwarten());

    const auto zeile = protokollzeile(strecke.ordner, "ausgeloest titel=\"Gruss\"");
    ASSERT_TRUE(zeile);
    EXPECT_THAT(*zeile, testing::HasSubstr(" zwischenablage_gleich=ja"));
    EXPECT_FALSE(bietet_hinweis());
    for (const Fremdziel& z : ziele) {
        SCOPED_TRACE(z.name);
        const auto gelesen = auswahl_lesen(z.name);
        ASSERT_TRUE(gelesen);
        EXPECT_EQ(gelesen->typ, z.typ);
        EXPECT_TRUE(gelesen->bytes == z.bytes) << gelesen->bytes.size();
    }
}

TEST(X11EndeZuEnde, WithAHangingClipboardOwnerTheAbbreviationStaysAndNothingIsPasted) {
    Strecke strecke;
    ASSERT_TRUE(strecke.starten({gruss}, R"({"log": true})"));
    Fremdbesitzer besitzer({{"UTF8_STRING", "UTF8_STRING", 8, "fest"}}, Verhalten::haengen);
    ASSERT_TRUE(besitzer.besitzt());

    ASSERT_TRUE(strecke.tipper->tippen("mfg", {40ms, 20ms}));
    const auto zeile = protokollzeile(strecke.ordner, "hinweis ohne_abschluss grund=zwischenablage");
    ASSERT_TRUE(zeile);
    EXPECT_THAT(*zeile, testing::HasSubstr("titel=\"Gruss\""));
    // The run ended: a key typed afterwards lands right after the abbreviation.
    ASSERT_TRUE(strecke.tipper->tippen(" "));
    EXPECT_TRUE(strecke.ziel.warten_auf("mfg ")) << strecke.ziel.text();
    EXPECT_FALSE(besitzer.verloren());
    for (const std::string& z : protokoll(strecke.ordner))
        EXPECT_EQ(z.find("ausgeloest titel=\"Gruss\""), std::string::npos);
}

TEST(X11EndeZuEnde, TheProgramInFrontIsLoggedAndFocusGoesBackToARememberedWindowButNotAClosedOne) {
    test::TempOrdner ordner;
    baustein_schreiben(ordner / "basis", gruss);
    auto erstes = std::make_unique<Zielfenster>();
    ASSERT_TRUE(erstes->bereit());
    const auto tipper = Tipper::verbinden();
    ASSERT_NE(tipper, nullptr);
    Motorwirt wirt(ordner, R"({"log": true, "restore_delay_ms": 50})");
    ASSERT_TRUE(wirt.bereit(*tipper, *erstes));
    ASSERT_TRUE(tipper->tippen("mfg", {40ms, 20ms}));
    ASSERT_TRUE(erstes->warten_auf("Mit freundlichen Grüssen"));
    const auto erkannt = protokollzeile(ordner, "erkannt titel=\"Gruss\"");
    ASSERT_TRUE(erkannt);
    EXPECT_THAT(*erkannt, testing::HasSubstr(" programm=\"zielfenster\" "));
    const int erste_pid = erstes->pid();

    const auto befehl = [&](const std::string& text, const std::string& antwort) -> std::optional<nlohmann::json> {
        const std::size_t vorher = wirt.kind().zeilen().size();
        wirt.kind().senden(text);
        std::optional<nlohmann::json> gefunden;
        wirt.kind().warten([&](const std::vector<std::string>& z) {
            for (std::size_t i = vorher; i < z.size(); ++i) {
                const auto j = nlohmann::json::parse(z[i], nullptr, false);
                if (j.is_object() && j.contains(antwort)) gefunden = j[antwort];
            }
            return gefunden.has_value();
        });
        return gefunden;
    };
    const auto vorn_pid = [&] {
        const auto vorn = befehl("vorn", "vorn");
        return vorn && vorn->is_object() ? (*vorn)["pid"].get<int>() : 0;
    };

    // Waits, within the bound, until the host sees the process in front.
    const auto vorn_wird = [&](int pid) { return test::warten_bis([&] { return vorn_pid() == pid; }, grenze); };

    Zielfenster zweites;
    ASSERT_TRUE(zweites.bereit());
    ASSERT_TRUE(vorn_wird(zweites.pid()));
    // Whether the window manager did it within its bound depends on how busy it is; that it comes is what counts.
    EXPECT_TRUE(befehl("nach_vorn " + std::to_string(erste_pid), "nach_vorn"));
    EXPECT_TRUE(vorn_wird(erste_pid));
    erstes->leeren();
    ASSERT_TRUE(tipper->tippen("mfg", {40ms, 20ms}));
    EXPECT_TRUE(erstes->warten_auf("Mit freundlichen Grüssen")) << erstes->text();

    EXPECT_TRUE(befehl("nach_vorn " + std::to_string(zweites.pid()), "nach_vorn"));
    ASSERT_TRUE(vorn_wird(zweites.pid()));
    erstes.reset();
    EXPECT_EQ(befehl("nach_vorn " + std::to_string(erste_pid), "nach_vorn"), nlohmann::json(false));
    EXPECT_EQ(vorn_pid(), zweites.pid());
}

// Waits, within the bound, until the host's log holds that many lines with the text.
bool protokollzeilen(const test::TempOrdner& ordner, std::string_view teil, std::size_t anzahl) {
    return test::warten_bis(
        [&] {
            return static_cast<std::size_t>(std::ranges::count_if(protokoll(ordner), [&](const std::string& z) {
                       return z.find(teil) != std::string::npos;
                   })) >= anzahl;
        },
        grenze);
}

TEST(X11EndeZuEnde, OnEveryLayoutTheRunsKeysArriveAndTheKeyboardEndsAsTheUserHoldsIt) {
    Strecke strecke;
    ASSERT_TRUE(strecke.starten({{"lt", "Text", "qqp", "[{clipboard}] OK"},
                                 {"lk", "Tasten", "qqk", "{enter}{tab}{left}"},
                                 {"kt", "Text", "мфг", "[{clipboard}] OK"},
                                 {"kk", "Tasten", "мфк", "{enter}{tab}{left}"},
                                 {"gt", "Text", "καλ", "[{clipboard}] OK"},
                                 {"gk", "Tasten", "καξ", "{enter}{tab}{left}"},
                                 {"euro", "Euro", "q€", "Eu{delay:1500}ro"},
                                 {"gruss", "Gruss", "mfg", "Mit{delay:1500} Gruss", "delimiter-keep"}},
                                R"({"log": true, "restore_delay_ms": 50})"));
    Zielfenster& ziel = strecke.ziel;
    std::size_t laeufe = 1;  // the probe's
    const auto lauf_abwarten = [&] { return protokollzeilen(strecke.ordner, "ausgeloest titel=", ++laeufe); };
    // Another program that offers its text only as Latin-1.
    const auto besitzer =
        std::make_unique<Fremdbesitzer>(std::vector<Fremdziel>{{"STRING", "STRING", 8, "Zwischen \xE4"}});
    ASSERT_TRUE(besitzer->besitzt());

    struct Layout {
        const char* name;
        const char* text;
        const char* tasten;
    };
    const Layout layouts[] = {
        {"us", "qqp", "qqk"},    {"de", "qqp", "qqk"}, {"ch", "qqp", "qqk"},
        {"ru,us", "мфг", "мфк"}, {"ru", "мфг", "мфк"}, {"gr", "καλ", "καξ"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ASSERT_TRUE(layout_setzen(layout.name));
        const Serverbild vorher = serverbild();
        ziel.leeren();
        ASSERT_TRUE(strecke.tipper->tippen(layout.text, {40ms, 20ms}));
        EXPECT_TRUE(ziel.warten_auf("[Zwischen ä] OK")) << ziel.text();
        ASSERT_TRUE(lauf_abwarten());
        ziel.leeren();
        ASSERT_TRUE(strecke.tipper->tippen(layout.tasten, {40ms, 20ms}));
        // A new line, a tab, and the caret back before the tab.
        EXPECT_TRUE(test::warten_bis(
            [&] {
                const auto staende = ziel.staende();
                return !staende.empty() && staende.back().text == "\n\t" && staende.back().schreibmarke == 1;
            },
            grenze))
            << ziel.text();
        ASSERT_TRUE(lauf_abwarten());
        // No key stays down, and a key mapped for the run has its empty mapping back.
        EXPECT_TRUE(test::warten_bis(
            [&] {
                const Serverbild nachher = serverbild();
                return nachher.unten.empty() && nachher.belegung == vorher.belegung;
            },
            grenze))
            << serverbild().unten.size();
    }
    for (const std::string& zeile : protokoll(strecke.ordner))
        EXPECT_EQ(zeile.find("ohne_abschluss"), std::string::npos) << zeile;
    // The other program's clipboard came back as it was.
    const auto ziele = auswahl_lesen("TARGETS");
    ASSERT_TRUE(ziele);
    EXPECT_EQ(ziele->atome, (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "STRING"}));
    EXPECT_EQ(auswahl_lesen("STRING")->bytes, "Zwischen \xE4");

    // The user holds AltGr or Shift while the abbreviation ends, through the run or letting go during its pause;
    // typed by hand and by another program that simulates keys.
    struct Halten {
        const char* layout;
        const char* modifier;
        const char* vorher;  // typed before holding the modifier, and the key typed with it
        const char* mit;
        bool durchgehend;
        std::string text;
    };
    const Halten faelle[] = {
        {"us", "Shift_L", "mfg", "/", true, "Mit Gruss?"},
        {"us", "Shift_L", "mfg", "/", false, "Mit Gruss?"},
        {"de", "ISO_Level3_Shift", "q", "e", true, "Euro"},
        {"de", "ISO_Level3_Shift", "q", "e", false, "Euro"},
    };
    const std::unique_ptr<Tipper> anderes_programm = Tipper::verbinden(Quelle::simulierend);
    ASSERT_NE(anderes_programm, nullptr);
    for (Tipper* tipper : {strecke.tipper.get(), anderes_programm.get()}) {
        for (const Halten& fall : faelle) {
            SCOPED_TRACE(std::string(fall.modifier) + (fall.durchgehend ? " held through" : " let go of") +
                         (tipper == anderes_programm.get() ? ", simulated" : ", by hand"));
            ASSERT_TRUE(layout_setzen(fall.layout));
            const std::uint8_t modifier = tipper->keycode(fall.modifier);
            ziel.leeren();
            ASSERT_TRUE(tipper->tippen(fall.vorher, {40ms, 20ms}));
            ASSERT_TRUE(tipper->druecken(fall.modifier));
            ASSERT_TRUE(tipper->tippen(fall.mit, {40ms, 20ms}));
            const auto unten = [](int k) { return std::ranges::count(serverbild().unten, k) > 0; };
            if (!fall.durchgehend) {
                // The run lets go of it on the user's behalf, then the user lets go during the pause.
                ASSERT_TRUE(test::warten_bis([&] { return !unten(modifier); }, grenze));
                ASSERT_TRUE(tipper->loslassen(fall.modifier));
            }
            ASSERT_TRUE(lauf_abwarten());
            EXPECT_TRUE(ziel.warten_auf(fall.text)) << ziel.text();
            if (fall.durchgehend) {
                // Down again as the user's own key, with no Ctrl beside it.
                EXPECT_EQ(serverbild().unten, std::vector<int>{modifier});
                ASSERT_TRUE(tipper->loslassen(fall.modifier));
            }
            EXPECT_TRUE(test::warten_bis([&] { return serverbild().unten.empty(); }, grenze))
                << serverbild().unten.size();
            ASSERT_TRUE(tipper->tippen("abc", {40ms, 20ms}));
            EXPECT_TRUE(ziel.warten_auf(fall.text + "abc")) << ziel.text();
        }
    }
}

// The user holds Shift for the "!" that ends a delimiter-keep abbreviation and types on before letting go: the run
// waits for Shift to go up before it erases, and by then the key stands behind the abbreviation.
TEST(X11EndeZuEnde, AKeyTypedWhileTheRunWaitsForAHeldShiftIsNeverErased) {
    Strecke strecke;
    ASSERT_TRUE(strecke.starten({{"schluss", "Schluss", "mfg", "Mit freundlichen Grüssen", "delimiter-keep"}},
                                R"({"log": true, "restore_delay_ms": 50})"));
    struct Fall {
        const char* name;
        const char* taste;
        std::string text;
    };
    const Fall faelle[] = {{"a letter", "a", "mfg!A"}, {"a blank", " ", "mfg! "}};
    std::size_t gestoppt = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        strecke.ziel.leeren();
        ASSERT_TRUE(strecke.tipper->tippen("mfg", {40ms, 20ms}));
        const auto shift = std::chrono::steady_clock::now();
        ASSERT_TRUE(strecke.tipper->druecken("Shift_L"));
        ASSERT_TRUE(strecke.tipper->tippen("1", {40ms, 20ms}));
        std::this_thread::sleep_until(shift + 200ms);
        ASSERT_TRUE(strecke.tipper->tippen(fall.taste, {40ms, 20ms}));
        std::this_thread::sleep_until(shift + 300ms);
        ASSERT_TRUE(strecke.tipper->loslassen("Shift_L"));
        // Nothing erased and nothing pasted: the abbreviation, its delimiter and the key stay as typed.
        EXPECT_TRUE(protokollzeilen(strecke.ordner, "hinweis ohne_abschluss grund=benutzereingabe", ++gestoppt));
        EXPECT_TRUE(strecke.ziel.warten_auf(fall.text)) << strecke.ziel.text();
        // The run has ended: the next key lands behind them.
        ASSERT_TRUE(strecke.tipper->tippen("x", {40ms, 20ms}));
        EXPECT_TRUE(strecke.ziel.warten_auf(fall.text + "x")) << strecke.ziel.text();
    }
    for (const std::string& zeile : protokoll(strecke.ordner))
        EXPECT_EQ(zeile.find("ausgeloest titel=\"Schluss\""), std::string::npos) << zeile;
}

// A run on a layout without V maps a spare key for its Ctrl+V until it ends. The host is killed during the run's
// pause, or not: a host started afterwards gives the key back only when the run is over and the key still holds
// what it mapped.
TEST(X11EndeZuEnde, ASpareKeyLeftMappedByARunThatNeverEndedIsGivenBackByTheNextStart) {
    enum class Danach : std::uint8_t { getoetet, neu_belegt, laeuft };
    struct Fall {
        const char* name;
        Danach danach;
    };
    const Fall faelle[] = {
        {"the host is killed", Danach::getoetet},
        {"the host is killed, then another program maps the key", Danach::neu_belegt},
        {"the run still goes on", Danach::laeuft},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ASSERT_TRUE(layout_setzen("us"));
        Strecke strecke;
        // Long enough that a second host is up before the pause is over, even on a busy machine.
        ASSERT_TRUE(strecke.starten({{"lang", "Lang", "мфп", "Eins{delay:15000}Zwei"}},
                                    R"({"log": true, "restore_delay_ms": 50})"));
        ASSERT_TRUE(layout_setzen("ru"));
        const Serverbild vorher = serverbild();
        ASSERT_TRUE(strecke.tipper->tippen("мфп", {40ms, 20ms}));
        ASSERT_TRUE(strecke.ziel.warten_auf("Eins")) << strecke.ziel.text();
        const Serverbild waehrend = serverbild();
        const std::vector<int> ersatz = geaenderte_keycodes(vorher, waehrend);
        ASSERT_EQ(ersatz.size(), 1u);

        Serverbild erwartet = vorher;
        if (fall.danach != Danach::laeuft) {
            ASSERT_EQ(::kill(strecke.wirt->pid(), SIGKILL), 0);
            strecke.wirt.reset();
            EXPECT_EQ(geaenderte_keycodes(vorher, serverbild()), ersatz);
        }
        if (fall.danach == Danach::neu_belegt) {
            ASSERT_TRUE(belegen(ersatz.front(), {0x78, 0x58}));
            erwartet = serverbild();
        }
        if (fall.danach == Danach::laeuft) erwartet = waehrend;

        test::TempOrdner zweiter_ordner;
        Motorwirt zweiter(zweiter_ordner);
        ASSERT_TRUE(zweiter.kind().warten([](const std::vector<std::string>& z) { return !z.empty(); }));
        EXPECT_EQ(serverbild().belegung, erwartet.belegung);

        if (fall.danach == Danach::laeuft) {
            // The run ends as usual and gives its key back itself.
            EXPECT_EQ(strecke.ziel.text(), "Eins");
            EXPECT_TRUE(strecke.ziel.warten_auf("EinsZwei")) << strecke.ziel.text();
            EXPECT_TRUE(test::warten_bis([&] { return serverbild().belegung == vorher.belegung; }, grenze));
        }
    }
}

}  // namespace
}  // namespace kerbo::x11test

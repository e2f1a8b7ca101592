// The recording shell keeps the thread rules of the real one and records what was asked of it.
#include "tests/gemeinsam/huelle_attrappe.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace kerbo::app {
namespace {

using Vorgang = HuelleAttrappe::Fenstervorgang;

Fensterplan plan(std::string label) {
    Fensterplan p;
    p.label = std::move(label);
    return p;
}

TEST(HuelleAttrappe, MainThreadCallsFromElsewhereAndDialogsOnTheMainThreadAreViolations) {
    HuelleAttrappe huelle;
    std::thread([&] {
        (void)huelle.fenster_bauen(plan("haupt"));
        (void)huelle.tastenkombination_registrieren("Ctrl+Q");
        (void)huelle.tray_bauen({}, {});
        // Allowed anywhere:
        huelle.fenster_verbergen("haupt");
        (void)huelle.link_oeffnen("https://kerbo.ch");
    }).join();
    (void)huelle.ordner_waehlen(Ordnerdialog{"Ordner"});
    EXPECT_EQ(huelle.verstoesse(),
              (std::vector<std::string>{"fenster_bauen outside the main thread",
                                        "tastenkombination_registrieren outside the main thread",
                                        "tray_bauen outside the main thread", "dialog on the main thread"}));
}

// Mutations from the main thread take effect at once; from elsewhere when the main thread gets to them, in order.
TEST(HuelleAttrappe, MutationsFromOtherThreadsWaitForTheMainThread) {
    HuelleAttrappe huelle;
    ASSERT_TRUE(huelle.fenster_bauen(plan("suche")).has_value());
    std::thread([&] {
        huelle.fenster_verbergen("suche");
        huelle.fenster_titel_setzen("suche", "Suche");
        huelle.beenden(3);
    }).join();
    EXPECT_EQ(huelle.fenster_lage("suche"), (Fensterlage{true, false, ""}));
    EXPECT_TRUE(huelle.beendet().empty());
    EXPECT_EQ(huelle.pumpen(), 3U);
    EXPECT_EQ(huelle.fenster_lage("suche"), (Fensterlage{false, false, "Suche"}));
    EXPECT_EQ(huelle.beendet(), std::vector<int>{3});
    huelle.neu_starten();
    EXPECT_EQ(huelle.neustarts(), 1);
}

TEST(HuelleAttrappe, CloseRequestAsksTheHandler) {
    HuelleAttrappe huelle;
    for (const char* label : {"haupt", "ueber"}) ASSERT_TRUE(huelle.fenster_bauen(plan(label)).has_value());
    EXPECT_FALSE(huelle.fenster_bauen(plan("haupt")).has_value());
    std::vector<std::string> gefragt;
    huelle.schliesshandler_setzen([&](const std::string& label) {
        gefragt.push_back(label);
        if (label != "haupt") return false;
        huelle.fenster_verbergen(label);
        return true;
    });
    EXPECT_FALSE(huelle.schliessen_anfragen("haupt"));
    EXPECT_TRUE(huelle.schliessen_anfragen("ueber"));
    EXPECT_FALSE(huelle.schliessen_anfragen("fehlt"));
    EXPECT_EQ(gefragt, (std::vector<std::string>{"haupt", "ueber"}));
    EXPECT_EQ(huelle.fenster_labels(), std::vector<std::string>{"haupt"});
    EXPECT_FALSE(huelle.fenster_lage("haupt")->sichtbar);
}

TEST(HuelleAttrappe, TrayHotkeyAndSecondLaunch) {
    HuelleAttrappe huelle;
    huelle.tray_fehlschlagen_lassen("kein Symbol");
    const Trayplan menue{"kerbo",
                         "kerbo 0.2.0",
                         {{Trayeintrag::Art::text, "status", "Aktiv", false, false},
                          {Trayeintrag::Art::trenner, "", "", true, false},
                          {Trayeintrag::Art::haken, "pause", "Pause", true, false}}};
    std::vector<std::string> geklickt;
    EXPECT_EQ(huelle.tray_bauen(menue, {}), std::unexpected(std::string("kein Symbol")));
    ASSERT_TRUE(huelle.tray_bauen(menue, [&](const std::string& id) { geklickt.push_back(id); }).has_value());
    std::thread([&] {
        huelle.tray_text_setzen("status", "Pausiert");
        huelle.tray_haken_setzen("pause", true);
        huelle.tray_haken_setzen("status", true);
        huelle.tray_tooltip_setzen("kerbo 0.2.0: Pausiert");
    }).join();
    huelle.pumpen();
    Trayplan erwartet = menue;
    erwartet.tooltip = "kerbo 0.2.0: Pausiert";
    erwartet.eintraege[0].text = "Pausiert";
    erwartet.eintraege[2].haken = true;
    EXPECT_EQ(huelle.tray(), erwartet);
    huelle.tray_klicken("pause");
    EXPECT_EQ(geklickt, std::vector<std::string>{"pause"});

    std::vector<std::string> tasten;
    huelle.tastenhandler_setzen([&](const std::string& kombination, Tastenzustand zustand) {
        tasten.push_back(kombination + (zustand == Tastenzustand::gedrueckt ? " ab" : " auf"));
    });
    huelle.taste(Tastenzustand::gedrueckt);
    huelle.kombination_verweigern("Ctrl+Alt+Del", "belegt");
    EXPECT_EQ(huelle.tastenkombination_registrieren("Ctrl+Alt+Del"), std::unexpected(std::string("belegt")));
    ASSERT_TRUE(huelle.tastenkombination_registrieren("CommandOrControl+Shift+Space").has_value());
    huelle.taste(Tastenzustand::gedrueckt);
    huelle.taste(Tastenzustand::losgelassen);
    huelle.tastenkombinationen_abmelden();
    huelle.taste(Tastenzustand::gedrueckt);
    EXPECT_EQ(tasten,
              (std::vector<std::string>{"CommandOrControl+Shift+Space ab", "CommandOrControl+Shift+Space auf"}));

    std::vector<std::string> zweit;
    huelle.zweitstarthandler_setzen([&](const std::vector<std::string>& argumente, const std::string& ordner) {
        zweit = argumente;
        zweit.push_back(ordner);
    });
    huelle.zweitstart({"kerbo", "--x"}, "/home/anna");
    EXPECT_EQ(zweit, (std::vector<std::string>{"kerbo", "--x", "/home/anna"}));
    EXPECT_TRUE(huelle.verstoesse().empty());
}

TEST(HuelleAttrappe, DialogsAnswerInTurnAndCancelWhenNoneIsLeft) {
    HuelleAttrappe huelle;
    huelle.ordnerdialog_antwortet(std::filesystem::path("/a"));
    huelle.dateidialog_antwortet({"/x.csv", "/y.csv"});
    const Dateidialog csv{"CSV wählen", {{"CSV", {"csv"}}}, true};
    std::thread([&] {
        EXPECT_EQ(huelle.ordner_waehlen({"Ordner"}), std::filesystem::path("/a"));
        EXPECT_EQ(huelle.ordner_waehlen({"Ordner"}), std::nullopt);
        EXPECT_EQ(huelle.dateien_waehlen(csv), (std::vector<std::filesystem::path>{"/x.csv", "/y.csv"}));
        EXPECT_TRUE(huelle.dateien_waehlen(csv).empty());
    }).join();
    EXPECT_EQ(huelle.dialogjournal(),
              (std::vector<HuelleAttrappe::Dialog>{Ordnerdialog{"Ordner"}, Ordnerdialog{"Ordner"}, csv, csv}));
    EXPECT_TRUE(huelle.verstoesse().empty());
}

TEST(HuelleAttrappe, DesktopServicesRecordOrFail) {
    using Dienst = HuelleAttrappe::Dienst;
    HuelleAttrappe huelle;
    ASSERT_TRUE(huelle.ordner_oeffnen("/b").has_value());
    ASSERT_TRUE(huelle.datei_zeigen("/b/Briefe/a.md").has_value());
    ASSERT_TRUE(huelle.autostart_setzen(true).has_value());
    huelle.dienst_fehlschlagen_lassen(Dienst::papierkorb, "Datei nicht gefunden");
    EXPECT_EQ(huelle.in_papierkorb("/b/x.md"), std::unexpected(std::string("Datei nicht gefunden")));
    huelle.dienst_fehlschlagen_lassen(Dienst::papierkorb, "");
    ASSERT_TRUE(huelle.in_papierkorb("/b/y.md").has_value());
    ASSERT_TRUE(huelle.link_oeffnen("https://kerbo.ch/").has_value());
    EXPECT_EQ(huelle.dienstjournal(Dienst::ordner_oeffnen), std::vector<std::string>{"/b"});
    EXPECT_EQ(huelle.dienstjournal(Dienst::datei_zeigen), std::vector<std::string>{"/b/Briefe/a.md"});
    EXPECT_EQ(huelle.dienstjournal(Dienst::autostart), std::vector<std::string>{"an"});
    EXPECT_EQ(huelle.dienstjournal(Dienst::papierkorb), std::vector<std::string>{"/b/y.md"});
    EXPECT_EQ(huelle.dienstjournal(Dienst::link_oeffnen), std::vector<std::string>{"https://kerbo.ch/"});
}

}  // namespace
}  // namespace kerbo::app

// The settings commands through the dispatcher on a real store: the view, the hotkey rule before anything, the
// save, the reactions to each changed setting in their order, and the events they send.
#include "app/befehle/einstellungen_befehle.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/huelle/fenster.hpp"
#include "app/huelle/traymenue.hpp"
#include "app/konto/konto/anstoss.hpp"
#include "app/konto/konto/konto.hpp"
#include "app/speicher/waechter.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/json.hpp"
#include "kern/sprache.hpp"
#include "plattform/schluesselbund.hpp"
#include "tests/gemeinsam/kernumgebung.hpp"
#include "tests/gemeinsam/leerer_schluesselbund.hpp"
#include "tests/gemeinsam/tiefes_json.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using kern::Json;
using test::Kernumgebung;

// A credential store without entries: the account state starts logged out.
using test::LeererSchluesselbund;

// The page form of the defaults with the given changes.
std::string werte(const std::function<void(Einstellungen&)>& aendern = {}) {
    Einstellungen einstellungen = einstellungen_standard();
    if (aendern) aendern(einstellungen);
    Json objekt = Json::object();
    objekt["werte"] = einstellungen_als_json(einstellungen);
    return kern::json_kompakt(objekt);
}

// The store reads its base folder from the settings here, not from KERBO_BASIS.
struct Platz {
    explicit Platz(std::string einstellungen = R"({"log":true})") : u(std::move(einstellungen), false) {
        kern::sprache_setzen("de");
    }

    std::shared_ptr<Konto> konto_anmelden() {
        auto konto = Konto::konto_neu(u.ordner / "konto", MerkmalSpeicher(std::make_shared<LeererSchluesselbund>()));
        auto [sender, neu] = anstosskanal_neu();
        konto->anstoss_sender_setzen(std::move(sender));
        empfaenger.emplace(std::move(neu));
        u.app.registrieren(konto);
        return konto;
    }
    std::vector<Anstoss> anstoesse() {
        std::vector<Anstoss> alle;
        while (auto anstoss = empfaenger->sofort()) alle.push_back(*anstoss);
        return alle;
    }
    fs::path datei() const { return u.konfiguration / "einstellungen.json"; }

    Kernumgebung u;
    std::optional<AnstossEmpfaenger> empfaenger;
};

TEST(EinstellungenLesen, ViewHoldsTheSettingsAndWhatIsInForce) {
    Platz p(R"({"log":true,"theme":"dark","restore_delay_ms":10})");
    const std::string heim = (p.u.ordner / "heim").native();
    EXPECT_EQ(p.u.rufen("einstellungen_lesen"),
              R"(={"basisordner":null,"tastenkombination":"CommandOrControl+Shift+Space","autostart":false,)"
              R"("thema":"dunkel","protokoll":true,"warten_ms":50,"erster_start_erledigt":false,"sprache":"system",)"
              R"("abgleich_selbst":true,"aktualisierung":"taeglich","sprache_wirksam":"de","basis_wirksam":")" +
                  heim + R"(/kerbo","basis_vorschlag":")" + heim +
                  R"(/kerbo","protokoll_an":true,"warten_min":50,"warten_max":2000})");
}

TEST(EinstellungenLesen, BaseFolderFromTheEnvironmentIsInForceButNotStored) {
    Kernumgebung u(R"({"base_folder":"/anders"})");
    const std::string antwort = u.rufen("einstellungen_lesen");
    EXPECT_NE(antwort.find(R"("basisordner":"/anders")"), std::string::npos) << antwort;
    EXPECT_NE(antwort.find(R"("basis_wirksam":")" + u.basis.native() + "\""), std::string::npos) << antwort;
    EXPECT_NE(antwort.find(R"("protokoll_an":false)"), std::string::npos) << antwort;
}

TEST(EinstellungenSchreiben, HotkeyRuleIsCheckedBeforeAnything) {
    Platz p;
    const std::string datei = test::datei_inhalt(p.datei());
    for (const std::string kombination : {"Shift+A", "Ctrl+Tab", "Ctrl+K+L", " "}) {
        SCOPED_TRACE(kombination);
        EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                                e.tastenkombination = kombination;
                                e.thema = "dunkel";
                            })),
                  "!" + kern::uebersetzen("error.hotkey_rule", {{"keys", kombination}}));
    }
    EXPECT_EQ(test::datei_inhalt(p.datei()), datei);
    EXPECT_EQ(p.u.kern->einstellungen().thema, "system");
    EXPECT_TRUE(p.u.ereignisnamen().empty());
}

// Nothing is written below wherever the program happens to run; an empty folder counts as none, as in the
// environment.
TEST(EinstellungenSchreiben, ARelativeBaseFolderIsRefusedAndChangesNothing) {
    struct Fall {
        std::string_view name;
        std::string basisordner;
        bool genommen;
    };
    const test::TempOrdner absolut;
    const Fall faelle[] = {
        {"relative", "rel/b", false},
        {"below the working folder", "./x", false},
        {"empty", "", true},
        {"absolute", absolut.pfad().string(), true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Platz p;
        const std::string datei = test::datei_inhalt(p.datei());
        const Einstellungen vorher = p.u.kern->einstellungen();
        const std::string antwort = p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                                                  e.protokoll = true;
                                                  e.thema = "dunkel";
                                                  e.basisordner = fall.basisordner;
                                              }));
        if (fall.genommen) {
            EXPECT_EQ(antwort, "=null");
            EXPECT_EQ(p.u.kern->einstellungen().basisordner, fs::path(fall.basisordner));
            continue;
        }
        EXPECT_EQ(antwort, "!" + kern::uebersetzen("base.relative", {{"path", fall.basisordner}}));
        EXPECT_EQ(test::datei_inhalt(p.datei()), datei);
        EXPECT_EQ(p.u.kern->einstellungen(), vorher);
        EXPECT_TRUE(p.u.ereignisnamen().empty());
    }
}

// The deep member is followed by another, so that its record grows after it.
TEST(EinstellungenSchreiben, APayloadNestedTooDeepIsAnArgumentErrorAndChangesNothing) {
    Platz p;
    const std::string datei = test::datei_inhalt(p.datei());
    const Einstellungen vorher = p.u.kern->einstellungen();
    EXPECT_EQ(p.u.rufen("einstellungen_schreiben",
                        R"({"werte":{)" + test::tiefes_mitglied("thema") + R"(,"autostart":true}})"),
              "!invalid args `werte` for command `einstellungen_schreiben`: nested deeper than 64 levels");
    EXPECT_EQ(test::datei_inhalt(p.datei()), datei);
    EXPECT_EQ(p.u.kern->einstellungen(), vorher);
    EXPECT_TRUE(p.u.ereignisnamen().empty());
}

TEST(EinstellungenSchreiben, SaveErrorIsAnsweredAndNothingIsApplied) {
    Platz p;
    // The temporary file cannot be written where a folder stands.
    fs::create_directories(p.u.konfiguration / "einstellungen.json.neu" / "drin");
    const Einstellungen vorher = p.u.kern->einstellungen();
    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([](Einstellungen& e) {
                            e.sprache = "fr";
                            e.protokoll = false;
                        })),
              "!" + kern::betriebsfehler_text(EISDIR));
    EXPECT_EQ(p.u.kern->einstellungen(), vorher);
    EXPECT_EQ(kern::aktuelle_sprache(), "de");
    EXPECT_TRUE(protokoll_an());
    EXPECT_TRUE(p.u.ereignisnamen().empty());
}

TEST(EinstellungenSchreiben, UnchangedSettingsAreSavedAndOnlyTheTwoLastEventsFollow) {
    Platz p(R"({"log":true,"restore_delay_ms":50})");
    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([](Einstellungen& e) {
                            e.protokoll = true;
                            e.warten_ms = 10;  // stored as 50, which it was already
                        })),
              "=null");
    EXPECT_TRUE(fs::exists(p.datei()));
    EXPECT_EQ(p.u.kern->einstellungen().warten_ms, 50U);
    EXPECT_EQ(p.u.ereignisnamen(), (std::vector<std::string>{"einstellungen-geaendert", "status-geaendert"}));
    EXPECT_TRUE(p.u.huelle->dienstjournal(HuelleAttrappe::Dienst::autostart).empty());
    EXPECT_TRUE(p.u.huelle->tastenkombinationen().empty());
}

TEST(EinstellungenSchreiben, MissingKeysTakeTheDefaultsNotTheStoredValues) {
    Platz p(R"({"log":true,"theme":"dark","autostart":true,"language":"fr"})");
    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", R"({"werte":{"warten_ms":300}})"), "=null");
    Einstellungen erwartet = einstellungen_standard();
    erwartet.warten_ms = 300;
    EXPECT_EQ(p.u.kern->einstellungen(), erwartet);
    EXPECT_FALSE(protokoll_an());
    EXPECT_EQ(kern::aktuelle_sprache(), "de");
}

TEST(EinstellungenSchreiben, ReactionsRunInTheirOrderAndTheEventsFollow) {
    struct Fall {
        std::string name;
        std::function<void(Einstellungen&)> aendern;
        std::vector<std::string> ereignisse;
    };
    const auto basis = [](Einstellungen& e) { e.basisordner = "/anderswo"; };
    const std::vector<Fall> faelle = {
        {"language",
         [](Einstellungen& e) { e.sprache = "fr"; },
         {"bausteine-geaendert", "einstellungen-geaendert", "status-geaendert"}},
        {"base folder", basis, {"bausteine-geaendert", "einstellungen-geaendert", "status-geaendert"}},
        {"language and base folder",
         [&](Einstellungen& e) {
             e.sprache = "fr";
             basis(e);
         },
         {"bausteine-geaendert", "bausteine-geaendert", "einstellungen-geaendert", "status-geaendert"}},
        {"automatic sync",
         [](Einstellungen& e) { e.abgleich_selbst = false; },
         {"konto-geaendert", "einstellungen-geaendert", "status-geaendert"}},
        {"all of them",
         [&](Einstellungen& e) {
             e.sprache = "it";
             basis(e);
             e.autostart = true;
             e.abgleich_selbst = false;
             e.tastenkombination = "Ctrl+Alt+K";
         },
         {"bausteine-geaendert", "bausteine-geaendert", "konto-geaendert", "einstellungen-geaendert",
          "status-geaendert"}},
        {"theme only", [](Einstellungen& e) { e.thema = "hell"; }, {"einstellungen-geaendert", "status-geaendert"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Platz p;
        EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                                e.protokoll = true;
                                fall.aendern(e);
                            })),
                  "=null");
        EXPECT_EQ(p.u.ereignisnamen(), fall.ereignisse);
    }
}

TEST(EinstellungenSchreiben, LanguageRenamesOpenWindowsRenewsTheTrayAndReloads) {
    Platz p;
    p.u.ordner.datei("heim/kerbo/G/a.md", "---\ntitle: A\nshortcut: ab\n---\nx\n");
    p.u.ordner.datei("heim/kerbo/G/b.md", "---\ntitle: B\nshortcut: ab\n---\nx\n");
    p.u.kern->neu_laden();
    for (const std::string label : {"haupt", "suche", "einstellungen", "ueber"}) fenster_zeigen(p.u.app, label);
    Trayplan plan{std::string(tray_kennung), "kerbo", {}};
    plan.eintraege.push_back({Trayeintrag::Art::text, "status", "Erkennung aktiv", false, false});
    plan.eintraege.push_back({Trayeintrag::Art::haken, "pause", "Pause", true, false});
    for (const auto& eintrag : TrayMenue{}.texteintraege) {
        plan.eintraege.push_back({Trayeintrag::Art::text, eintrag.id, "alt", true, false});
    }
    ASSERT_TRUE(p.u.huelle->tray_bauen(plan, [](const std::string&) {}));
    p.u.app.registrieren(std::make_shared<TrayMenue>());

    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([](Einstellungen& e) {
                            e.protokoll = true;
                            e.sprache = "en";
                        })),
              "=null");
    EXPECT_EQ(kern::aktuelle_sprache(), "en");
    EXPECT_EQ(p.u.huelle->fenster_lage("haupt")->titel, "kerbo");
    for (const std::string label : {"suche", "einstellungen", "ueber"}) {
        EXPECT_EQ(p.u.huelle->fenster_lage(label)->titel, kern::uebersetzen(fensterzeile(label)->titelschluessel))
            << label;
    }
    EXPECT_FALSE(p.u.huelle->fenster_existiert("eingabe"));
    const auto tray = *p.u.huelle->tray();
    EXPECT_EQ(tray.eintraege[0].text, kern::uebersetzen("status.active"));
    EXPECT_NE(tray.eintraege[0].text, "Erkennung aktiv");
    EXPECT_EQ(tray.tooltip, "kerbo 0.2.0: " + kern::uebersetzen("status.active"));
    EXPECT_EQ(tray.eintraege[1].text, kern::uebersetzen("menu.pause"));
    EXPECT_EQ(tray.eintraege[2].text, kern::uebersetzen("menu.open"));
    EXPECT_EQ(tray.eintraege[7].text, kern::uebersetzen("menu.quit"));
    // The conflict texts were made again in the new language.
    ASSERT_EQ(p.u.kern->bestand()->konflikte.size(), 1U);
    EXPECT_EQ(
        p.u.kern->bestand()->konflikte[0].text,
        kern::uebersetzen("conflict.duplicate", {{"shortcut", "ab"}, {"count", "2"}, {"files", "G/a.md, G/b.md"}}));
    kern::sprache_setzen("de");
}

TEST(EinstellungenSchreiben, BaseFolderChangeRewritesReloadsAndRestartsTheWatcher) {
    Platz p;
    auto platz = std::make_shared<BeobachterPlatz>(
        waechteraufgaben(
            p.u.kern, [app = p.u.app] { ereignis_senden(app, ereignis_bausteine_geaendert); }, nullptr),
        std::chrono::milliseconds(20));
    p.u.app.registrieren(platz);
    const fs::path alt = p.u.ordner / "alt";
    p.u.ordner.datei("alt/G/a.md", "---\ntitle: A\n---\nx\n");
    p.u.ordner.datei("neu/G/b.md", "---\ntitel: B\n---\nx\n");
    p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                  e.protokoll = true;
                  e.basisordner = alt;
              }));
    EXPECT_TRUE(platz->beobachtet());
    EXPECT_EQ(p.u.kern->bestand()->inhalt.bausteine.at(0).id, "G/a.md");

    // To a folder with old front matter: it is rewritten with a backup before the reload.
    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                            e.protokoll = true;
                            e.basisordner = p.u.ordner / "neu";
                        })),
              "=null");
    EXPECT_EQ(p.u.kern->bestand()->inhalt.bausteine.at(0).titel, "B");
    ASSERT_TRUE(p.u.kern->umschreibung_bericht());
    EXPECT_TRUE(p.u.kern->umschreibung_bericht()->sicherung);

    // To a folder that does not exist: the snapshot reports it, and nothing is watched.
    const fs::path fehlt = p.u.ordner / "fehlt";
    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                            e.protokoll = true;
                            e.basisordner = fehlt;
                        })),
              "=null");
    EXPECT_EQ(p.u.kern->bestand()->inhalt.fehler, kern::uebersetzen("base.missing", {{"path", fehlt.native()}}));
    EXPECT_FALSE(platz->beobachtet());
    p.u.app.registrieren<BeobachterPlatz>(nullptr);
}

TEST(EinstellungenSchreiben, StartAtLogOnFollowsTheSettingAndItsFailureIsIgnored) {
    Platz p;
    const auto schreiben = [&](bool an) {
        return p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                             e.protokoll = true;
                             e.autostart = an;
                         }));
    };
    EXPECT_EQ(schreiben(true), "=null");
    EXPECT_EQ(schreiben(false), "=null");
    p.u.huelle->dienst_fehlschlagen_lassen(HuelleAttrappe::Dienst::autostart, "kein Autostart-Ordner");
    EXPECT_EQ(schreiben(true), "=null");
    EXPECT_EQ(p.u.huelle->dienstjournal(HuelleAttrappe::Dienst::autostart), (std::vector<std::string>{"an", "aus"}));
    EXPECT_TRUE(p.u.kern->einstellungen().autostart);
}

TEST(EinstellungenSchreiben, AutomaticSyncSwapsTheAccountFlagAndRequestsOnlyWhenSwitchedOn) {
    Platz p;
    const auto konto = p.konto_anmelden();
    const auto schreiben = [&](bool an) {
        return p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                             e.protokoll = true;
                             e.abgleich_selbst = an;
                         }));
    };
    EXPECT_EQ(schreiben(false), "=null");
    EXPECT_FALSE(konto->abgleich_selbst());
    EXPECT_TRUE(p.anstoesse().empty());
    EXPECT_EQ(schreiben(true), "=null");
    EXPECT_TRUE(konto->abgleich_selbst());
    EXPECT_EQ(p.anstoesse(), std::vector<Anstoss>{Anstoss::Selbst});
    // Unchanged: no reaction at all.
    EXPECT_EQ(schreiben(true), "=null");
    EXPECT_TRUE(p.anstoesse().empty());
    EXPECT_EQ(p.u.protokollzeilen(),
              (std::vector<std::string>{"konto abgleich_selbst=false", "konto abgleich_selbst=true"}));
}

TEST(EinstellungenSchreiben, AutomaticSyncWithoutAnAccountStillLogsAndTells) {
    Platz p;
    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([&](Einstellungen& e) {
                            e.protokoll = true;
                            e.abgleich_selbst = false;
                        })),
              "=null");
    EXPECT_EQ(p.u.protokollzeilen(), std::vector<std::string>{"konto abgleich_selbst=false"});
    EXPECT_EQ(p.u.ereignisnamen().front(), "konto-geaendert");
}

TEST(EinstellungenSchreiben, RefusedHotkeyIsAnsweredAfterEverythingElse) {
    Platz p;
    p.u.huelle->kombination_verweigern("Ctrl+Alt+K", "von einem anderen Programm belegt");
    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([](Einstellungen& e) {
                            e.protokoll = true;
                            e.tastenkombination = "Ctrl+Alt+K";
                            e.abgleich_selbst = false;
                        })),
              "!" + kern::uebersetzen("error.hotkey",
                                      {{"keys", "Ctrl+Alt+K"}, {"error", "von einem anderen Programm belegt"}}));
    EXPECT_EQ(p.u.kern->einstellungen().tastenkombination, "Ctrl+Alt+K");
    EXPECT_TRUE(p.u.huelle->tastenkombinationen().empty());
    EXPECT_EQ(p.u.ereignisnamen(),
              (std::vector<std::string>{"konto-geaendert", "einstellungen-geaendert", "status-geaendert"}));

    EXPECT_EQ(p.u.rufen("einstellungen_schreiben", werte([](Einstellungen& e) {
                            e.protokoll = true;
                            e.tastenkombination = "Ctrl+Alt+J";
                            e.abgleich_selbst = false;
                        })),
              "=null");
    EXPECT_EQ(p.u.huelle->tastenkombinationen(), std::vector<std::string>{"Ctrl+Alt+J"});
    // Registered from the main thread, where the command runs.
    EXPECT_TRUE(p.u.huelle->verstoesse().empty());
}

}  // namespace
}  // namespace kerbo::app

// The update commands through the dispatcher against a download service on 127.0.0.1, with the updater's handle
// registered as a shared state; and the handle bound to the shell, which tells the updater when the user is busy.
#include "app/befehle/aktualisierung_befehle.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "app/aktualisierung/stand.hpp"
#include "app/befehle/suche_eingabe.hpp"
#include "app/huelle/fenster.hpp"
#include "kern/json_voll.hpp"
#include "kern/sprache.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/aktualisierung/ladedienst.hpp"
#include "tests/aktualisierung/signierer.hpp"
#include "tests/aktualisierung/testgriff.hpp"
#include "tests/gemeinsam/befehlsumgebung.hpp"

namespace kerbo::app {
namespace {

using namespace std::string_literals;
using Zeilen = std::vector<std::string>;

const std::string installer_bytes = "MZ\x90\x00 ein Installationsprogramm"s;
constexpr std::string_view busy_de = "!Es läuft bereits eine Suche.";
constexpr std::string_view netz_de =
    "!Die Suche nach einer neuen Fassung ist fehlgeschlagen. Prüfe die Verbindung und versuche es später noch "
    "einmal.";

class Aktualisierungsbefehle : public ::testing::Test {
  protected:
    void SetUp() override { kern::sprache_setzen("de"); }

    // Registers the updater's handle for a service at `basis` with the test key (or the key given).
    std::shared_ptr<Anwendungsgriff> registrieren(const std::string& basis,
                                                  std::optional<std::string> schluessel = std::nullopt) {
        auto griff = std::make_shared<Anwendungsgriff>(
            u.griff(basis, schluessel.value_or(test::schluesseltext(testschluessel))));
        befehle.app.registrieren(griff);
        return griff;
    }

    void anbieten(const std::string& version, const std::string& bytes, const test::Testschluessel& signierer) {
        const std::string pfad = "/installer/kerbo-setup.exe";
        test::Signierart art;
        art.vertraut = "timestamp:1\tversion:" + version;
        kern::Json antwort = {
            {"version", version},
            {"platforms",
             {{"windows-x86_64",
               {{"url", dienst.adresse(pfad)}, {"signature", test::signaturtext(signierer, bytes, art)}}}}}};
        dienst.pruefantwort(200, antwort.dump());
        dienst.setzen(pfad, {200, bytes});
    }

    test::Ladedienst dienst;
    test::Testumgebung u;
    test::Testschluessel testschluessel = test::schluessel_erzeugen();
    test::Befehlsumgebung befehle;
};

TEST_F(Aktualisierungsbefehle, WithoutAKeyUpdatesAreOff) {
    registrieren(dienst.basis(), " \t\n");
    u.ordner.datei("app/aktualisierung", "1700000000");
    u.lage.suche_laeuft = true;  // untouched, whoever holds it
    EXPECT_EQ(befehle.rufen("aktualisierung_sicht"), R"(={"stand":"aus","version":null,"gesucht":1700000000})");
    EXPECT_EQ(befehle.rufen("aktualisierung_suchen"), R"(={"stand":"aus","version":null,"gesucht":null})");
    EXPECT_EQ(befehle.rufen("aktualisierung_installieren"), "=false");
    EXPECT_EQ(befehle.rufen("aktualisierung_bereit"), "=null");
    EXPECT_TRUE(u.lage.suche_laeuft.load());
    EXPECT_TRUE(u.auf.protokoll().empty());
    EXPECT_TRUE(dienst.anfragen().empty());
}

TEST_F(Aktualisierungsbefehle, SearchAnswersTheStateAndViewStaysCurrent) {
    u.uhr->stellen(1'760'000'000);
    registrieren(dienst.basis());
    dienst.pruefantwort(204, "");
    EXPECT_EQ(befehle.rufen("aktualisierung_suchen"), R"(={"stand":"aktuell","version":null,"gesucht":1760000000})");
    anbieten("0.3.0", installer_bytes, testschluessel);
    EXPECT_EQ(befehle.rufen("aktualisierung_suchen"),
              R"(={"stand":"verfuegbar","version":"0.3.0","gesucht":1760000000})");
    EXPECT_EQ(befehle.rufen("aktualisierung_sicht"), R"(={"stand":"aktuell","version":null,"gesucht":1760000000})");
    EXPECT_EQ(befehle.rufen("aktualisierung_bereit"), "=null") << "a search from the page remembers nothing";
    dienst.pruefantwort(500, "");
    EXPECT_EQ(befehle.rufen("aktualisierung_suchen"), netz_de);
    EXPECT_FALSE(u.lage.suche_laeuft.load());
    EXPECT_TRUE(befehle.huelle->ereignisse().empty());
}

// While one search waits for the service, every other search or installation is refused; afterwards a new one runs.
TEST_F(Aktualisierungsbefehle, ASecondRequestWhileOneRunsIsRefused) {
    std::shared_ptr<test::Antworten> erste;
    {
        // Its answer stalls after two bytes until the service ends.
        test::Ladedienst haltend;
        haltend.setzen(test::Ladedienst::pruefpfad, {200, R"({"version":"0.3.0"})", "application/json", {}, 2});
        registrieren(haltend.basis());
        erste = befehle.senden("aktualisierung_suchen", "{}"s);
        ASSERT_TRUE(haltend.erwarten(test::Ladedienst::pruefpfad));
        const auto rufen = [&](std::string name) { return befehle.abwarten(befehle.senden(std::move(name), "{}"s)); };
        EXPECT_EQ(rufen("aktualisierung_suchen"), busy_de);
        EXPECT_EQ(rufen("aktualisierung_installieren"), busy_de);
        EXPECT_EQ(rufen("aktualisierung_suchen"), busy_de);
        EXPECT_TRUE(rufen("aktualisierung_sicht").starts_with(R"(={"stand":"aktuell",)")) << "never waits";
        EXPECT_EQ(erste->anzahl(), 0u);
        EXPECT_EQ(haltend.anfragen().size(), 1u);
    }
    ASSERT_TRUE(befehle.app.laeufer().warten_bis_leer(test::antwortgrenze));
    {
        std::lock_guard sperre(erste->sperre);
        EXPECT_EQ(test::als_text(erste->ergebnisse.at(0)), netz_de);
    }
    EXPECT_FALSE(u.lage.suche_laeuft.load());
    registrieren(dienst.basis());
    dienst.pruefantwort(204, "");
    EXPECT_TRUE(befehle.rufen("aktualisierung_suchen").starts_with(R"(={"stand":"aktuell",)"));
}

// A search that ends in an exception answers "intern" and gives the running mark back.
TEST_F(Aktualisierungsbefehle, ASearchThatThrowsClearsTheRunningMark) {
    const auto griff = registrieren(dienst.basis());
    griff->anwendungsordner = []() -> std::expected<std::filesystem::path, std::string> {
        throw std::runtime_error("Ordner");
    };
    dienst.pruefantwort(204, "");
    EXPECT_EQ(befehle.rufen("aktualisierung_suchen"), "!intern");
    EXPECT_EQ(befehle.rufen("aktualisierung_installieren"), "!intern");
    EXPECT_FALSE(u.lage.suche_laeuft.load());
    griff->anwendungsordner = [this]() -> std::expected<std::filesystem::path, std::string> { return u.appordner(); };
    EXPECT_TRUE(befehle.rufen("aktualisierung_suchen").starts_with(R"(={"stand":"aktuell",)"));
}

TEST_F(Aktualisierungsbefehle, InstallNothingNewerEmptiesThePendingVersion) {
    registrieren(dienst.basis());
    {
        const std::lock_guard sperre(u.lage.sperre);
        u.lage.vorgemerkte_version = "0.3.0";
    }
    EXPECT_EQ(befehle.rufen("aktualisierung_bereit"), R"(="0.3.0")");
    dienst.pruefantwort(204, "");
    EXPECT_EQ(befehle.rufen("aktualisierung_installieren"), "=false");
    EXPECT_EQ(befehle.rufen("aktualisierung_bereit"), "=null");
    EXPECT_EQ(befehle.huelle->neustarts(), 0);
}

TEST_F(Aktualisierungsbefehle, InstallEndsTheProcessAndRestartsIt) {
    registrieren(dienst.basis());
    anbieten("0.3.0", installer_bytes, testschluessel);
    befehle.rufen("aktualisierung_installieren");
    befehle.huelle->pumpen();
    // The shell was asked to end and to start anew; the real shell does not come back to answer.
    EXPECT_EQ(befehle.huelle->beendet(), std::vector<int>{0});
    EXPECT_EQ(befehle.huelle->neustarts(), 1);
    ASSERT_EQ(u.auf.plaene.size(), 1u);
    EXPECT_EQ(u.auf.protokoll(), (Zeilen{"aktualisierung suche=fertig neu=0.3.0", "aktualisierung laden version=0.3.0",
                                         "aktualisierung installiert, neu starten"}));
}

TEST_F(Aktualisierungsbefehle, ABadSignatureInstallsNothing) {
    registrieren(dienst.basis());
    anbieten("0.3.0", installer_bytes, test::schluessel_erzeugen("fremd-id"));
    EXPECT_EQ(befehle.rufen("aktualisierung_installieren"),
              "!Die neue Fassung wurde nicht installiert: Ihre Signatur ist ungültig.");
    EXPECT_EQ(u.auf.protokoll().back(), "aktualisierung laden=fehler art=signatur");
    EXPECT_TRUE(u.auf.plaene.empty());
    EXPECT_EQ(befehle.huelle->neustarts(), 0);
    EXPECT_FALSE(u.lage.suche_laeuft.load());
}

TEST_F(Aktualisierungsbefehle, WithoutAHandleTheCommandsSaySoAndTheCellIsTheProcesss) {
    EXPECT_EQ(befehle.rufen("aktualisierung_sicht"),
              "!command aktualisierung_sicht needs the shared state Anwendungsgriff, which is not registered");
    EXPECT_EQ(befehle.rufen("aktualisierung_suchen"),
              "!command aktualisierung_suchen needs the shared state Anwendungsgriff, which is not registered");
    EXPECT_EQ(befehle.rufen("aktualisierung_bereit"), "=null");
}

// The handle bound to the shell: the background check installs at once only while nobody uses the program.
TEST_F(Aktualisierungsbefehle, TheBoundHandleSeesTheMainWindowTheFormAndARunningInsertion) {
    struct Fall {
        std::string_view was;
        std::function<void(test::Befehlsumgebung&, Motorumgebung&, std::unique_lock<std::mutex>&)> lage;
        bool installiert;
    };
    const Fall faelle[] = {
        {"nothing open", [](test::Befehlsumgebung&, Motorumgebung&, auto&) {}, true},
        {"the main window shown",
         [](test::Befehlsumgebung& b, Motorumgebung&, auto&) { fenster_zeigen(b.app, "haupt"); }, false},
        {"the main window minimised",
         [](test::Befehlsumgebung& b, Motorumgebung&, auto&) {
             fenster_zeigen(b.app, "haupt");
             b.huelle->minimieren("haupt");
         },
         true},
        {"the main window hidden",
         [](test::Befehlsumgebung& b, Motorumgebung&, auto&) {
             fenster_zeigen(b.app, "haupt");
             b.huelle->fenster_verbergen("haupt");
         },
         true},
        {"a fill-in form open",
         [](test::Befehlsumgebung& b, Motorumgebung&, auto&) {
             eingabe_zeigen(b.app, Eingabeanfrage{});
             b.huelle->pumpen();
         },
         false},
        {"a fill-in form asked for, not shown yet",
         [](test::Befehlsumgebung& b, Motorumgebung&, auto&) { eingabe_zeigen(b.app, Eingabeanfrage{}); }, false},
        {"a fill-in form completed and hidden",
         [](test::Befehlsumgebung& b, Motorumgebung&, auto&) {
             eingabe_zeigen(b.app, Eingabeanfrage{});
             b.huelle->pumpen();
             b.huelle->fenster_verbergen("eingabe");
         },
         true},
        {"an insertion holds the desktop",
         [](test::Befehlsumgebung&, Motorumgebung& m, std::unique_lock<std::mutex>& sperre) {
             sperre = std::unique_lock(m.einsatzsperre);
         },
         false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.was));
        test::Testumgebung umgebung;
        test::Befehlsumgebung b;
        auto motor = std::make_shared<Motorumgebung>(plattform::sim::Welt::neu()->arbeitsplatz());
        b.app.registrieren(motor);
        flusszustaende_registrieren(b.app);
        anbieten("0.3.0", installer_bytes, testschluessel);
        const Anwendungsgriff griff =
            an_anwendung_gebunden(umgebung.griff(dienst.basis(), test::schluesseltext(testschluessel)), b.app);
        std::unique_lock<std::mutex> laufender_einsatz;
        fall.lage(b, *motor, laufender_einsatz);
        // The scheduler's own thread.
        std::thread([&] { hintergrund_pruefung(griff); }).join();
        b.huelle->pumpen();
        EXPECT_EQ(umgebung.auf.plaene.size(), fall.installiert ? 1u : 0u);
        EXPECT_EQ(b.huelle->neustarts(), fall.installiert ? 1 : 0);
        std::vector<std::string> ereignisse;
        for (const auto& e : b.huelle->ereignisse()) ereignisse.push_back(e.name + " " + e.nutzlast);
        EXPECT_EQ(ereignisse, fall.installiert ? Zeilen{} : Zeilen{R"(aktualisierung-bereit "0.3.0")"});
    }
}

}  // namespace
}  // namespace kerbo::app

// The updater against a download service on 127.0.0.1: the check, the last-check file, the download with its
// verification, the installer start, the flag, the remembered version and the background check.
#include "app/aktualisierung/aktualisierung.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "app/aktualisierung/angebot.hpp"
#include "app/aktualisierung/stand.hpp"
#include "kern/sprache.hpp"
#include "tests/aktualisierung/ladedienst.hpp"
#include "tests/aktualisierung/signierer.hpp"
#include "tests/aktualisierung/testgriff.hpp"
#include "tests/aktualisierung/zip_bauen.hpp"

namespace kerbo::app {
namespace {

using namespace std::string_literals;
using Zeilen = std::vector<std::string>;

const std::string installer_bytes = "MZ\x90\x00 ein Installationsprogramm"s;

class Aktualisierung : public ::testing::Test {
  protected:
    Anwendungsgriff griff() { return u.griff(dienst.basis(), test::schluesseltext(schluessel)); }

    // The service offers `version` with the installer at `pfad`, signed as `art` says.
    void anbieten(const std::string& version, const std::string& bytes, test::Signierart art = {},
                  const std::string& pfad = "/installer/kerbo-setup.exe") {
        if (art.vertraut == test::Signierart{}.vertraut) art.vertraut = "timestamp:1\tversion:" + version;
        anbieten_mit(version, dienst.adresse(pfad), test::signaturtext(schluessel, bytes, art));
        dienst.setzen(pfad, {200, bytes});
    }
    void anbieten_mit(const std::string& version, const std::string& adresse, const std::string& signatur) {
        kern::Json antwort = {{"version", version},
                              {"platforms", {{"windows-x86_64", {{"url", adresse}, {"signature", signatur}}}}}};
        dienst.pruefantwort(200, antwort.dump());
    }
    void vormerken(const std::string& version) {
        const std::lock_guard sperre(u.lage.sperre);
        u.lage.vorgemerkte_version = version;
    }

    test::Ladedienst dienst;
    test::Testumgebung u;
    test::Testschluessel schluessel = test::schluessel_erzeugen();
};

TEST_F(Aktualisierung, SucheUndLetzteSuche) {
    struct Fall {
        std::string name;
        int status;
        std::string koerper;
        std::string ergebnis;  // version, "-" for none, or the error text
        std::string zeile;
        bool datei_neu;
    };
    const Fall faelle[] = {
        {"204", 204, "", "-", "aktualisierung suche=fertig neu=-", true},
        {"neuere Version mit v", 200,
         R"({"version":"v0.3.0","platforms":{"windows-x86_64":{"url":"https://h/i.exe","signature":"s"}}})", "0.3.0",
         "aktualisierung suche=fertig neu=0.3.0", true},
        {"gleiche Version", 200, R"({"version":"0.2.0","platforms":{}})", "-", "aktualisierung suche=fertig neu=-",
         true},
        {"404", 404, "", "netz", "aktualisierung suche=fehler art=andere", false},
        {"500", 500, R"({"version":"0.3.0"})", "netz", "aktualisierung suche=fehler art=andere", false},
        {"Weiterleitung", 302, "", "netz", "aktualisierung suche=fehler art=andere", false},
        {"kein JSON", 200, "<html>", "netz", "aktualisierung suche=fehler art=netz", false},
        {"ohne version", 200, R"({"url":"https://h/i","signature":"s"})", "netz",
         "aktualisierung suche=fehler art=andere", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::Testumgebung umgebung;
        umgebung.uhr->stellen(1'750'000'000);
        umgebung.ordner.datei("app/aktualisierung", "12");
        dienst.pruefantwort(fall.status, fall.koerper);
        const auto ergebnis = suche_ausfuehren(umgebung.griff(dienst.basis(), "schluessel"));
        EXPECT_EQ(ergebnis ? (*ergebnis ? (*ergebnis)->version : "-") : ergebnis.error(), fall.ergebnis);
        EXPECT_EQ(umgebung.auf.protokoll(), Zeilen{fall.zeile});
        EXPECT_EQ(test::datei_inhalt(umgebung.appordner() / "aktualisierung"), fall.datei_neu ? "1750000000" : "12");
    }
    const auto anfrage = dienst.anfragen().back();
    EXPECT_EQ(anfrage.pfad, "/download/aktuell/windows/0.2.0");
    EXPECT_EQ(anfrage.accept, "application/json");
    EXPECT_EQ(anfrage.agent, "kerbo-aktualisierer/0.2.0");
}

TEST_F(Aktualisierung, SucheOhneDienstOderAdresse) {
    auto g = u.griff("https://127.0.0.1:1", "schluessel");
    EXPECT_EQ(suche_ausfuehren(g).error(), "netz");
    g.basis_url = "kein url";
    EXPECT_EQ(suche_ausfuehren(g).error(), "adresse");
    // Only https: the same service asked over http is not reached.
    g.basis_url = "http://127.0.0.1:1";
    EXPECT_EQ(suche_ausfuehren(g).error(), "netz");
    EXPECT_EQ(u.auf.protokoll(),
              (Zeilen{"aktualisierung suche=fehler art=netz", "aktualisierung suche=fehler art=netz"}));
    EXPECT_FALSE(std::filesystem::exists(u.appordner() / "aktualisierung"));
    // A service whose certificate no trusted CA signed.
    g = griff();
    g.abruf.zertifikate = "/nonexistent-ca.pem";
    dienst.pruefantwort(204, "");
    EXPECT_EQ(suche_ausfuehren(g).error(), "netz");
}

TEST_F(Aktualisierung, OrdnerUnbekanntSucheGiltDoch) {
    auto g = griff();
    g.anwendungsordner = []() -> std::expected<std::filesystem::path, std::string> {
        return std::unexpected("ordner");
    };
    dienst.pruefantwort(204, "");
    const auto ergebnis = suche_ausfuehren(g);
    ASSERT_TRUE(ergebnis);
    EXPECT_FALSE(*ergebnis);
    EXPECT_EQ(u.auf.protokoll(), Zeilen{"aktualisierung suche=fertig neu=-"});
    EXPECT_FALSE(std::filesystem::exists(u.appordner() / "aktualisierung"));
}

TEST_F(Aktualisierung, ProxyVariablenUnbeachtet) {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::setenv(name, "http://127.0.0.1:9", 1);
    dienst.pruefantwort(204, "");
    const auto ergebnis = suche_ausfuehren(griff());
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    EXPECT_TRUE(ergebnis);
}

TEST_F(Aktualisierung, InstallationGelingt) {
    struct Fall {
        std::string name;
        std::string bytes;
        test::Signierart art;
        std::string datei;
        std::string inhalt;
    };
    test::Signierart alt;
    alt.vorgehasht = false;
    test::Signierart mit_v;
    mit_v.vertraut = "timestamp:1\tversion:v0.3.0";
    test::Signierart bau;
    bau.vertraut = "version:0.3.0+anderer.bau";
    const std::string msi = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 paket"s;
    const std::string zip = test::zip_bauen({{"liesmich.txt", "x"}, {"kerbo.msi", msi}});
    const Fall faelle[] = {
        {"exe vorgehasht", installer_bytes, {}, "installer.exe", installer_bytes},
        {"exe alte Form", installer_bytes, alt, "installer.exe", installer_bytes},
        {"signierte Version mit v", installer_bytes, mit_v, "installer.exe", installer_bytes},
        {"andere Baumetadaten", installer_bytes, bau, "installer.exe", installer_bytes},
        {"msi", msi, {}, "installer.msi", msi},
        {"zip mit msi", zip, {}, "installer.msi", msi},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::Testumgebung umgebung;
        anbieten("0.3.0", fall.bytes, fall.art);
        auto g = umgebung.griff(dienst.basis(), test::schluesseltext(schluessel));
        g.systemroot = "C:\\Windows";
        EXPECT_EQ(laden_und_installieren(g), true);
        EXPECT_EQ(umgebung.auf.protokoll(),
                  (Zeilen{"aktualisierung suche=fertig neu=0.3.0", "aktualisierung laden version=0.3.0",
                          "aktualisierung installiert, neu starten"}));
        ASSERT_EQ(umgebung.auf.plaene.size(), 1u);
        const Installationsplan& plan = umgebung.auf.plaene.front();
        EXPECT_EQ(umgebung.auf.ablauf(),
                  (Zeilen{"aufraeumen", "starten " + plan.programm, "beenden 0", "neu_starten"}));
        EXPECT_EQ(plan.datei.filename(), fall.datei);
        EXPECT_EQ(test::datei_inhalt(plan.datei), fall.inhalt);
        EXPECT_EQ(std::filesystem::status(plan.datei.parent_path()).permissions(), std::filesystem::perms::owner_all);
        EXPECT_EQ(plan.datei.parent_path().parent_path(), umgebung.tempbasis());
        EXPECT_FALSE(umgebung.lage.suche_laeuft.load());
    }
    EXPECT_EQ(dienst.anfragen().back().accept, "application/octet-stream");
}

TEST_F(Aktualisierung, DownloadUndPruefungScheitern) {
    const auto fremd = test::schluessel_erzeugen("fremd-id");
    std::string gekippt = installer_bytes;
    gekippt.back() ^= 1;
    struct Fall {
        std::string name;
        std::function<void()> vorbereiten;
        std::string art;
        std::string antwort;
        std::chrono::milliseconds zeitlimit = std::chrono::seconds(600);
    };
    const std::string pfad = "/installer/kerbo-setup.exe";
    const auto signatur = [&](const std::string& bytes, std::string vertraut = "version:0.3.0") {
        test::Signierart art;
        art.vertraut = std::move(vertraut);
        return test::signaturtext(schluessel, bytes, art);
    };
    const Fall faelle[] = {
        {"404",
         [&] {
             anbieten("0.3.0", installer_bytes);
             dienst.setzen(pfad, {404, "fehlt"});
         },
         "netz", "netz"},
        {"Weiterleitung",
         [&] {
             anbieten("0.3.0", installer_bytes);
             dienst.setzen("/anders.exe", {200, installer_bytes});
             dienst.setzen(pfad, {302, "", "text/plain", {}, {}, dienst.adresse("/anders.exe")});
         },
         "netz", "netz"},
        {"veraenderte Bytes",
         [&] {
             anbieten("0.3.0", installer_bytes);
             dienst.setzen(pfad, {200, gekippt});
         },
         "signatur", "signatur"},
        {"fremder Schluessel",
         [&] {
             anbieten_mit("0.3.0", dienst.adresse(pfad), test::signaturtext(fremd, installer_bytes));
             dienst.setzen(pfad, {200, installer_bytes});
         },
         "signatur", "signatur"},
        {"Signatur kein base64",
         [&] {
             anbieten_mit("0.3.0", dienst.adresse(pfad), "%%%");
             dienst.setzen(pfad, {200, installer_bytes});
         },
         "signatur", "signatur"},
        {"andere signierte Version",
         [&] {
             anbieten_mit("0.3.0", dienst.adresse(pfad), signatur(installer_bytes, "timestamp:1\tversion:0.2.9"));
             dienst.setzen(pfad, {200, installer_bytes});
         },
         "signatur", "signatur"},
        {"keine signierte Version",
         [&] {
             anbieten_mit("0.3.0", dienst.adresse(pfad), signatur(installer_bytes, "timestamp:1\tfile:setup.exe"));
             dienst.setzen(pfad, {200, installer_bytes});
         },
         "signatur", "signatur"},
        {"kein Installer", [&] { anbieten("0.3.0", "#!/bin/sh\nrm -rf /\n"); }, "andere", "netz"},
        {"zip ohne Installer",
         [&] {
             anbieten("0.3.0", test::zip_bauen({{"a.txt", "x"}}));
         },
         "andere", "netz"},
        {"Content-Length zu lang",
         [&] {
             anbieten("0.3.0", installer_bytes);
             dienst.setzen(pfad, {200, installer_bytes, "application/octet-stream", installer_bytes.size() + 100});
         },
         "netz", "netz"},
        {"Content-Length zu kurz",
         [&] {
             anbieten("0.3.0", installer_bytes);
             dienst.setzen(pfad, {200, installer_bytes, "application/octet-stream", installer_bytes.size() - 3});
         },
         "signatur", "signatur"},
        {"ueber 256 MiB angekuendigt",
         [&] {
             anbieten("0.3.0", installer_bytes);
             dienst.setzen(pfad, {200, installer_bytes, "application/octet-stream", groesste_installation + 1});
         },
         "andere", "netz"},
        {"stockt",
         [&] {
             anbieten("0.3.0", installer_bytes);
             dienst.setzen(pfad, {200, installer_bytes, "application/octet-stream", {}, 4});
         },
         "netz", "netz", std::chrono::milliseconds(500)},
        {"http statt https", [&] { anbieten_mit("0.3.0", "http://127.0.0.1:1/setup.exe", signatur(installer_bytes)); },
         "netz", "netz"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::Testumgebung umgebung;
        {
            const std::lock_guard sperre(umgebung.lage.sperre);
            umgebung.lage.vorgemerkte_version = "0.3.0";
        }
        fall.vorbereiten();
        auto g = umgebung.griff(dienst.basis(), test::schluesseltext(schluessel));
        g.abruf.zeitlimit = fall.zeitlimit;
        EXPECT_EQ(laden_und_installieren(g), std::unexpected(fall.antwort));
        EXPECT_EQ(umgebung.auf.protokoll(),
                  (Zeilen{"aktualisierung suche=fertig neu=0.3.0", "aktualisierung laden version=0.3.0",
                          "aktualisierung laden=fehler art=" + fall.art}));
        EXPECT_FALSE(umgebung.lage.suche_laeuft.load());
        EXPECT_EQ(gemeldete_version(umgebung.lage), "0.3.0");
        EXPECT_TRUE(umgebung.auf.ablauf().empty()) << "nothing cleaned up, started, ended or restarted";
        EXPECT_TRUE(umgebung.temp_reste().empty()) << "the private folder is gone";
    }
}

TEST_F(Aktualisierung, SchluesselUnlesbar) {
    anbieten("0.3.0", installer_bytes);
    auto g = griff();
    g.oeffentlicher_schluessel = "RWQ kein Schluessel";
    EXPECT_EQ(aktualisierung_installieren(g), std::unexpected(aktualisierung_fehlertext("signatur")));
    EXPECT_EQ(u.auf.protokoll().back(), "aktualisierung laden=fehler art=signatur");
}

TEST_F(Aktualisierung, LinuxStartetKeinenInstaller) {
    anbieten("0.3.0", installer_bytes);
    auto g = griff();
    g.starter = linux_starter(g.protokoll);
    EXPECT_EQ(laden_und_installieren(g), std::unexpected("netz"s));
    EXPECT_EQ(u.auf.protokoll(), (Zeilen{"aktualisierung suche=fertig neu=0.3.0", "aktualisierung laden version=0.3.0",
                                         "aktualisierung installer=nicht_gestartet system=linux",
                                         "aktualisierung laden=fehler art=datei"}));
    EXPECT_TRUE(u.auf.ablauf().empty());
    EXPECT_TRUE(u.temp_reste().empty());
}

TEST_F(Aktualisierung, NichtsNeuesLeertVorgemerkte) {
    vormerken("0.3.0");
    dienst.pruefantwort(204, "");
    EXPECT_EQ(laden_und_installieren(griff()), false);
    EXPECT_EQ(gemeldete_version(u.lage), std::nullopt);
    EXPECT_FALSE(u.lage.suche_laeuft.load());
    EXPECT_EQ(u.auf.protokoll(), Zeilen{"aktualisierung suche=fertig neu=-"});
}

TEST_F(Aktualisierung, BesetzteFlaggeBleibtBesetzt) {
    anbieten("0.3.0", installer_bytes);
    u.lage.suche_laeuft = true;
    EXPECT_EQ(laden_und_installieren(griff()), std::unexpected("laeuft"s));
    kern::sprache_setzen("de");
    EXPECT_EQ(aktualisierung_suchen(griff()), std::unexpected("Es läuft bereits eine Suche."s));
    EXPECT_EQ(aktualisierung_installieren(griff()), std::unexpected("Es läuft bereits eine Suche."s));
    u.nutzer.haupt_da = true;
    u.nutzer.haupt_sichtbar = true;
    hintergrund_pruefung(griff());
    EXPECT_TRUE(u.lage.suche_laeuft.load());
    EXPECT_TRUE(u.auf.protokoll().empty());
    EXPECT_EQ(dienst.anfragen_an(test::Ladedienst::pruefpfad), 0u);
}

// A dropped task (its stop token set) clears the flag while it waits for the search or for the download.
TEST_F(Aktualisierung, AbgebrochenerAuftragGibtFlaggeFrei) {
    struct Fall {
        std::string name;
        std::string erwartet;  // the path the task waits on when it is dropped
    };
    const Fall faelle[] = {{"waehrend der Suche", test::Ladedienst::pruefpfad},
                           {"waehrend des Downloads", "/installer/kerbo-setup.exe"}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::Ladedienst eigener;
        test::Testumgebung umgebung;
        const std::string pfad = "/installer/kerbo-setup.exe";
        kern::Json antwort = {{"version", "0.3.0"},
                              {"url", eigener.adresse(pfad)},
                              {"signature", test::signaturtext(schluessel, installer_bytes)}};
        test::Ladeantwort stockend{200, installer_bytes, "application/octet-stream", {}, 2};
        if (fall.erwartet == pfad) {
            eigener.pruefantwort(200, antwort.dump());
            eigener.setzen(pfad, stockend);
        } else {
            stockend.koerper = antwort.dump();
            eigener.setzen(test::Ladedienst::pruefpfad, stockend);
        }
        auto g = umgebung.griff(eigener.basis(), test::schluesseltext(schluessel));
        std::stop_source stopp;
        std::expected<bool, std::string> ergebnis;
        std::thread auftrag([&] { ergebnis = laden_und_installieren(g, stopp.get_token()); });
        ASSERT_TRUE(eigener.erwarten(fall.erwartet));
        EXPECT_TRUE(umgebung.lage.suche_laeuft.load());
        stopp.request_stop();
        auftrag.join();
        EXPECT_FALSE(umgebung.lage.suche_laeuft.load());
        EXPECT_TRUE(umgebung.temp_reste().empty());
        for (const std::string& zeile : umgebung.auf.protokoll()) EXPECT_EQ(zeile.find("fehler"), std::string::npos);
    }
}

TEST_F(Aktualisierung, HintergrundMeldetWaehrendHauptGezeigt) {
    u.nutzer.haupt_da = true;
    u.nutzer.haupt_sichtbar = true;
    u.nutzer.haupt_minimiert = std::unexpected("unbekannt"s);  // counts as not minimised
    anbieten("0.3.0", installer_bytes);
    hintergrund_pruefung(griff());
    EXPECT_EQ(u.auf.protokoll(),
              (Zeilen{"aktualisierung suche=fertig neu=0.3.0", "aktualisierung gemeldet version=0.3.0"}));
    EXPECT_EQ(gemeldete_version(u.lage), "0.3.0");
    ASSERT_EQ(u.auf.ereignisse.size(), 1u);
    EXPECT_EQ(u.auf.ereignisse[0].first, "aktualisierung-bereit");
    EXPECT_EQ(u.auf.ereignisse[0].second, kern::Json("0.3.0"));
    EXPECT_FALSE(u.lage.suche_laeuft.load());
    EXPECT_EQ(dienst.anfragen_an("/installer/kerbo-setup.exe"), 0u);

    // A later check finds another version: the cell holds the later one; one that finds nothing keeps it.
    anbieten("0.4.0-rc.1", installer_bytes);
    hintergrund_pruefung(griff());
    EXPECT_EQ(gemeldete_version(u.lage), "0.4.0-rc.1");
    dienst.pruefantwort(204, "");
    hintergrund_pruefung(griff());
    EXPECT_EQ(gemeldete_version(u.lage), "0.4.0-rc.1");
    // A failed search: no event, the cell unchanged, the flag cleared.
    dienst.pruefantwort(500, "");
    hintergrund_pruefung(griff());
    EXPECT_EQ(gemeldete_version(u.lage), "0.4.0-rc.1");
    EXPECT_EQ(u.auf.ereignisse.size(), 2u);
    EXPECT_FALSE(u.lage.suche_laeuft.load());
    EXPECT_TRUE(u.auf.ablauf().empty());
}

TEST_F(Aktualisierung, HintergrundEntscheidetNachFensterUndArbeit) {
    struct Fall {
        std::string name;
        test::Nutzerlage nutzer;
        bool installiert;
    };
    const std::unexpected<std::string> fehlt("Abfrage fehlgeschlagen");
    const Fall faelle[] = {
        {"versteckt", {true, false, false, false, false}, true},
        {"minimiert", {true, true, true, false, false}, true},
        {"nie geoeffnet", {false, true, false, false, false}, true},
        {"Sichtbarkeit unbekannt", {true, fehlt, false, false, false}, true},
        {"gezeigt", {true, true, false, false, false}, false},
        {"Eingabefenster offen", {false, false, false, true, false}, false},
        {"Einfuegung laeuft", {true, false, false, false, true}, false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::Testumgebung umgebung;
        umgebung.nutzer = fall.nutzer;
        anbieten("0.3.0", installer_bytes);
        hintergrund_pruefung(umgebung.griff(dienst.basis(), test::schluesseltext(schluessel)));
        EXPECT_EQ(umgebung.auf.plaene.size(), fall.installiert ? 1u : 0u);
        EXPECT_EQ(umgebung.auf.ereignisse.size(), fall.installiert ? 0u : 1u);
        EXPECT_EQ(gemeldete_version(umgebung.lage), fall.installiert ? std::nullopt : std::optional("0.3.0"s));
    }
}

TEST_F(Aktualisierung, BefehlSuchen) {
    kern::sprache_setzen("en");
    u.uhr->stellen(1'760'000'000);
    dienst.pruefantwort(204, "");
    EXPECT_EQ(aktualisierung_suchen(griff()), R"({"stand":"aktuell","version":null,"gesucht":1760000000})");
    anbieten("0.3.0", installer_bytes);
    EXPECT_EQ(aktualisierung_suchen(griff()), R"({"stand":"verfuegbar","version":"0.3.0","gesucht":1760000000})");
    EXPECT_EQ(gemeldete_version(u.lage), std::nullopt) << "a search from the page remembers nothing";
    EXPECT_TRUE(u.auf.ereignisse.empty());
    EXPECT_EQ(aktualisierung_sicht(griff()), R"({"stand":"aktuell","version":null,"gesucht":1760000000})");
    dienst.pruefantwort(500, "");
    EXPECT_EQ(aktualisierung_suchen(griff()),
              std::unexpected("Checking for a new version failed. Check your connection and try again later."s));
    EXPECT_FALSE(u.lage.suche_laeuft.load());
    kern::sprache_setzen("de");
}

}  // namespace
}  // namespace kerbo::app

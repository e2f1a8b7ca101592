// What the tests of sync runs, the worker, conflict resolution, the preview and the account views share: one
// account on the loopback service, a Konto for this device with the simulated clock and credential store, a
// recycle bin that records what it took, the base folder, the log, and threads the fixture joins.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/konto/konto/konto.hpp"
#include "app/konto/konto/merkmal.hpp"
#include "app/speicher/protokoll.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/gemeinsam/kontodienst.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/konto/abgleich/abgleichumgebung.hpp"
#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::test {

// Members are open to the tables of cases, which set up the service and the disk through them.
class Laufumgebung : public ::testing::Test {
  public:
    void SetUp() override {
        ::setenv("LOCALAPPDATA", (ordner / "lokal").c_str(), 1);
        app::protokoll_schalten(true);
        proxies_leeren();
        welt->blockierend(true);
        std::filesystem::create_directories(basis());
    }
    void TearDown() override {
        faeden_beenden();
        app::protokoll_schalten(false);
        ::unsetenv("LOCALAPPDATA");
    }

    // This device, linked to anna's account (or logged out), with the given state file in its folder.
    std::shared_ptr<app::Konto> konto_neu(bool angemeldet = true) {
        if (angemeldet) {
            merkmal = konten.geraet_verbinden(anna);
            EXPECT_TRUE(app::MerkmalSpeicher(welt->schluesselbund()).merkmal_speichern("geraet", merkmal));
        }
        app::Kontoumgebung umgebung;
        umgebung.dienst = zugang_zu(dienst);
        umgebung.uhr = welt;
        umgebung.papierkorb = papierkorb;
        umgebung.faden_starten = [this](std::function<void()> koerper) {
            std::lock_guard sperre(faeden_sperre);
            faeden.emplace_back([koerper = std::move(koerper)] { koerper(); });
        };
        konto = app::Konto::konto_neu(daten(), app::MerkmalSpeicher(welt->schluesselbund()), std::move(umgebung));
        konto->konto_rueckruf_setzen([this] { melden(); });
        return konto;
    }
    // A state confirmed for the base folder, bound to anna's account, as the first sync leaves it.
    void bestaetigt_speichern(std::optional<std::string> basisordner = std::nullopt) const {
        app::Ablage ablage;
        ablage.konto_adresse = anna;
        ablage.bestaetigt = true;
        ablage.basisordner = basisordner;
        ASSERT_TRUE(app::ablage_schreiben(daten(), ablage));
    }

    // Closes the request channel, lets time run by itself and joins every thread.
    void faeden_beenden() {
        if (konto) konto->anstoss_sender_abgeben();
        welt->blockierend(false);
        welt->vorruecken(std::chrono::hours(24));
        std::vector<std::thread> alle;
        {
            std::lock_guard sperre(faeden_sperre);
            alle.swap(faeden);
        }
        for (std::thread& faden : alle) faden.join();
        welt->blockierend(true);
    }

    std::filesystem::path basis() const { return ordner / "Basis"; }
    std::filesystem::path daten() const { return ordner / "daten"; }
    std::string dateien() const { return baum(basis()); }

    // The log lines without their time stamps.
    std::vector<std::string> protokoll() const {
        std::vector<std::string> zeilen;
        const std::filesystem::path datei = ordner / "lokal" / "kerbo" / "logs" / "kerbo.log";
        if (!std::filesystem::exists(datei)) return zeilen;
        std::istringstream text(datei_inhalt(datei));
        for (std::string zeile; std::getline(text, zeile);) zeilen.push_back(zeile.substr(zeile.find(' ', 11) + 1));
        return zeilen;
    }
    // Requests to the service as "GET ich", "PUT bausteine", from the entry `ab` on.
    std::vector<std::string> anfragen(std::size_t ab = 0) const {
        std::vector<std::string> liste;
        const auto alle = dienst.anfragen();
        for (std::size_t i = ab; i < alle.size(); ++i) {
            const std::string rest = alle[i].pfad.substr(std::string("/api/app/v1/").size());
            liste.push_back(alle[i].methode + " " + rest.substr(0, rest.find('/')));
        }
        return liste;
    }

    TempOrdner ordner;
    std::shared_ptr<plattform::sim::Welt> welt = plattform::sim::Welt::neu();
    Testdienst dienst;
    Kontodienst konten{dienst, [w = welt] { return w->jetzt(); }};
    std::shared_ptr<Papierkorbaufzeichnung> papierkorb =
        std::make_shared<Papierkorbaufzeichnung>(ordner / "Papierkorb");
    std::string merkmal;
    std::shared_ptr<app::Konto> konto;

    // The change callback's calls.
    void melden() {
        std::lock_guard sperre(meldung_sperre);
        ++meldungen_;
        meldung_signal.notify_all();
    }
    int meldungen() const {
        std::lock_guard sperre(meldung_sperre);
        return meldungen_;
    }
    bool meldungen_warten(int anzahl) {
        std::unique_lock sperre(meldung_sperre);
        return meldung_signal.wait_for(sperre, std::chrono::seconds(30), [&] { return meldungen_ >= anzahl; });
    }
    mutable std::mutex meldung_sperre;
    std::condition_variable meldung_signal;
    int meldungen_ = 0;

    std::mutex faeden_sperre;
    std::vector<std::thread> faeden;
};

}  // namespace kerbo::test

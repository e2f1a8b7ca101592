// The updater's application handle for tests: every seam records what the updater did, the clock is set by
// the test, folders are temporary, and the shared flag and pending version are the test's own.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/aktualisierung/aktualisierung.hpp"
#include "kern/json_voll.hpp"
#include "tests/aktualisierung/ladedienst.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::test {

class Testuhr final : public plattform::Uhr {
  public:
    std::chrono::steady_clock::time_point jetzt() override { return {}; }
    void schlafen(std::chrono::milliseconds dauer) override {
        std::function<void()> danach;
        {
            const std::lock_guard sperre(sperre_);
            schlaefe_.push_back(dauer);
            danach = nach_schlaf_;
        }
        if (danach) danach();
    }
    std::chrono::system_clock::time_point systemzeit() override {
        const std::lock_guard sperre(sperre_);
        return std::chrono::system_clock::time_point(std::chrono::seconds(jetzt_));
    }
    void stellen(std::int64_t unix) {
        const std::lock_guard sperre(sperre_);
        jetzt_ = unix;
    }
    void nach_jedem_schlaf(std::function<void()> tun) {
        const std::lock_guard sperre(sperre_);
        nach_schlaf_ = std::move(tun);
    }
    std::vector<std::chrono::milliseconds> schlaefe() const {
        const std::lock_guard sperre(sperre_);
        return schlaefe_;
    }

  private:
    mutable std::mutex sperre_;
    std::int64_t jetzt_ = 1'700'000'000;
    std::vector<std::chrono::milliseconds> schlaefe_;
    std::function<void()> nach_schlaf_;
};

// What the updater asked of the application.
struct Aufzeichnung {
    mutable std::mutex sperre;
    std::vector<std::string> zeilen;
    std::vector<std::pair<std::string, kern::Json>> ereignisse;
    std::vector<std::string> schritte;  // "aufraeumen", "beenden 0", "neu_starten", "starten <programm>"
    std::vector<app::Installationsplan> plaene;

    std::vector<std::string> protokoll() const {
        const std::lock_guard s(sperre);
        return zeilen;
    }
    std::vector<std::string> ablauf() const {
        const std::lock_guard s(sperre);
        return schritte;
    }
};

// The main window and the user's work, as the queries answer them.
struct Nutzerlage {
    bool haupt_da = false;
    std::expected<bool, std::string> haupt_sichtbar = false;
    std::expected<bool, std::string> haupt_minimiert = false;
    bool eingabe = false;
    bool einfuegung = false;
};

struct Testumgebung {
    TempOrdner ordner;
    app::Aktualisierungslage lage;
    std::shared_ptr<Testuhr> uhr = std::make_shared<Testuhr>();
    Aufzeichnung auf;
    Nutzerlage nutzer;
    std::string einstellung = "taeglich";

    std::filesystem::path appordner() const { return ordner / "app"; }
    std::filesystem::path tempbasis() const { return ordner / "tmp"; }

    // A starter that records the plan and the clean-up and starts nothing.
    app::Installerstarter aufzeichnender_starter() {
        return [this](const app::Installationsplan& plan,
                      const std::function<void()>& aufraeumen) -> std::expected<void, app::Aktualisierungsfehler> {
            aufraeumen();
            const std::lock_guard s(auf.sperre);
            auf.schritte.push_back("starten " + plan.programm);
            auf.plaene.push_back(plan);
            return {};
        };
    }

    app::Anwendungsgriff griff(const std::string& basis, std::string schluessel) {
        std::filesystem::create_directories(appordner());
        std::filesystem::create_directories(tempbasis());
        app::Anwendungsgriff g;
        g.basis_url = basis;
        g.oeffentlicher_schluessel = std::move(schluessel);
        g.abruf.zertifikate = Ladedienst::ca();
        g.temp_basis = tempbasis();
        g.argumente = {"--minimiert"};
        g.anwendungsordner = [this]() -> std::expected<std::filesystem::path, std::string> { return appordner(); };
        g.protokoll = [this](std::string_view zeile) {
            const std::lock_guard s(auf.sperre);
            auf.zeilen.emplace_back(zeile);
        };
        g.einstellung = [this] { return einstellung; };
        g.haupt_vorhanden = [this] { return nutzer.haupt_da; };
        g.haupt_sichtbar = [this] { return nutzer.haupt_sichtbar; };
        g.haupt_minimiert = [this] { return nutzer.haupt_minimiert; };
        g.eingabe_offen = [this] { return nutzer.eingabe; };
        g.einfuegung_laeuft = [this] { return nutzer.einfuegung; };
        g.an_alle = [this](std::string_view name, const kern::Json& nutzlast) {
            const std::lock_guard s(auf.sperre);
            auf.ereignisse.emplace_back(std::string(name), nutzlast);
        };
        g.aufraeumen = [this] {
            const std::lock_guard s(auf.sperre);
            auf.schritte.emplace_back("aufraeumen");
        };
        g.beenden = [this](int code) {
            const std::lock_guard s(auf.sperre);
            auf.schritte.push_back("beenden " + std::to_string(code));
        };
        g.neu_starten = [this] {
            const std::lock_guard s(auf.sperre);
            auf.schritte.emplace_back("neu_starten");
        };
        g.starter = aufzeichnender_starter();
        g.uhr = uhr;
        g.lage = &lage;
        return g;
    }

    // Whatever is left in the folder for downloads.
    std::vector<std::filesystem::path> temp_reste() const {
        std::vector<std::filesystem::path> reste;
        for (const auto& eintrag : std::filesystem::recursive_directory_iterator(tempbasis()))
            reste.push_back(eintrag.path());
        return reste;
    }
};

}  // namespace kerbo::test

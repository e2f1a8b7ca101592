// Helpers of the engine's tests: seams that watch the simulated desktop's clipboard and keys, and a store on a
// temporary base folder with the log switched on.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/motor/motor.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/sim/hilfen.hpp"

namespace kerbo::app::test {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using plattform::Zwischenablageblock;
using plattform::sim::Millisekunden;
using plattform::sim::Welt;
using plattform::sim::test::bytes;
using plattform::sim::test::grenze;
using plattform::sim::test::utf16;
using plattform::sim::test::zeigen;

// The simulated clipboard, noting every format whose block was asked for, where each block handed out lives and
// where each block handed in lives: a block that is never copied on its way through keeps its address.
class Zwischenablagezeuge final : public plattform::Zwischenablage {
  public:
    explicit Zwischenablagezeuge(std::shared_ptr<Welt> welt) : welt_(std::move(welt)) {}

    std::vector<std::uint32_t> gelesen() const {
        std::lock_guard sperre(sperre_);
        return gelesen_;
    }
    std::vector<const std::byte*> ausgegeben() const {
        std::lock_guard sperre(sperre_);
        return ausgegeben_;
    }
    std::vector<const std::byte*> angenommen() const {
        std::lock_guard sperre(sperre_);
        return angenommen_;
    }

    bool oeffnen() override { return welt_->oeffnen(); }
    bool schliessen() override { return welt_->schliessen(); }
    std::uint32_t naechstes_format(std::uint32_t format) override { return welt_->naechstes_format(format); }
    std::optional<Zwischenablageblock> daten(std::uint32_t format) override {
        std::optional<Zwischenablageblock> block = welt_->daten(format);
        std::lock_guard sperre(sperre_);
        gelesen_.push_back(format);
        if (block) ausgegeben_.push_back(block->data());
        return block;
    }
    bool leeren() override { return welt_->leeren(); }
    bool setzen(std::uint32_t format, std::span<const std::byte> block) override {
        {
            std::lock_guard sperre(sperre_);
            angenommen_.push_back(block.data());
        }
        return welt_->setzen(format, block);
    }
    std::uint32_t format_registrieren(std::string_view name) override { return welt_->format_registrieren(name); }

  private:
    std::shared_ptr<Welt> welt_;
    mutable std::mutex sperre_;
    std::vector<std::uint32_t> gelesen_;
    std::vector<const std::byte*> ausgegeben_;
    std::vector<const std::byte*> angenommen_;
};

// The simulated keys, running an action after each batch the code under test sends: another program that acts
// at a given moment of a run.
class Tastenzeuge final : public plattform::Tasten {
  public:
    using Handlung = std::function<void(std::span<const plattform::Tastensatz>)>;
    Tastenzeuge(std::shared_ptr<Welt> welt, Handlung nach_senden)
        : welt_(std::move(welt)), nach_senden_(std::move(nach_senden)) {}

    plattform::Beobachtungsende beobachten(plattform::Tastenmelder tasten, plattform::Mausmelder maus) override {
        return welt_->beobachten(std::move(tasten), std::move(maus));
    }
    void beenden() override { welt_->beenden(); }
    void senden(std::span<const plattform::Tastensatz> saetze) override {
        welt_->senden(saetze);
        nach_senden_(saetze);
    }
    bool erreichbar(std::uint16_t taste) override { return welt_->erreichbar(taste); }

  private:
    std::shared_ptr<Welt> welt_;
    Handlung nach_senden_;
};

// A base folder in a temporary folder, a store on it, and the log written below the same folder.
class Speicherumgebung {
  public:
    Speicherumgebung() {
        ::setenv("LOCALAPPDATA", (ordner_ / "lokal").c_str(), 1);
        std::filesystem::create_directories(ordner_ / "basis");
        ordner_.datei("konfig/einstellungen.json", R"({"log": true})");
        kern_ = Kern::kern_anlegen(ordner_ / "konfig", [this](std::string_view name) -> std::optional<std::string> {
            if (name == "KERBO_BASIS") return (ordner_ / "basis").string();
            if (name == "USERPROFILE") return (ordner_ / "heim").string();
            return std::nullopt;
        });
    }
    ~Speicherumgebung() {
        protokoll_schalten(false);
        kern::sprache_setzen("en");
        ::unsetenv("LOCALAPPDATA");
    }
    Speicherumgebung(const Speicherumgebung&) = delete;
    Speicherumgebung& operator=(const Speicherumgebung&) = delete;

    // A snippet file in the group "g"; the store is reloaded.
    void baustein(const std::string& datei, const std::string& kopf, const std::string& inhalt) {
        ordner_.datei(ordner_ / "basis" / "g" / (datei + ".md"), "---\n" + kopf + "---\n" + inhalt);
        kern_->neu_laden();
    }
    void warten_setzen(std::uint64_t millisekunden) {
        Einstellungen werte = kern_->einstellungen();
        werte.warten_ms = millisekunden;
        ASSERT_TRUE(kern_->einstellungen_anwenden(werte));
    }

    // The log lines without their time stamps.
    std::vector<std::string> protokoll() const {
        const std::string text = kerbo::test::datei_inhalt(ordner_ / "lokal" / "kerbo" / "logs" / "kerbo.log");
        std::vector<std::string> zeilen;
        std::size_t anfang = 0;
        while (anfang < text.size()) {
            const std::size_t ende = text.find('\n', anfang);
            const std::string zeile = text.substr(anfang, ende - anfang);
            // "2024-03-05 14:07:09.000 " is 24 characters.
            zeilen.push_back(zeile.size() > 24 ? zeile.substr(24) : zeile);
            if (ende == std::string::npos) break;
            anfang = ende + 1;
        }
        return zeilen;
    }
    void protokoll_leeren() const { std::filesystem::remove(ordner_ / "lokal" / "kerbo" / "logs" / "kerbo.log"); }

    const std::shared_ptr<Kern>& kern() const { return kern_; }

  private:
    kerbo::test::TempOrdner ordner_;
    std::shared_ptr<Kern> kern_;
};

// A snippet as the store would hold it, without a file.
inline kern::Baustein baustein(std::string titel, std::string inhalt, std::optional<std::string> kuerzel = "xx",
                               kern::Schreibung schreibung = kern::Schreibung::sensitive) {
    return kern::Baustein{.id = "g/" + titel + ".md",
                          .gruppe = "g",
                          .titel = std::move(titel),
                          .kuerzel = std::move(kuerzel),
                          .schreibung = schreibung,
                          .inhalt = std::move(inhalt),
                          .pfad = {}};
}

}  // namespace kerbo::app::test

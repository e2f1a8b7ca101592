// Small helpers of the simulated desktop's tests: key records, clipboard blocks, an observer on its own thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plattform/sim/welt.hpp"

namespace kerbo::plattform::sim::test {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// Long enough never to be reached when the world behaves; only a failing test waits that long.
inline constexpr Millisekunden grenze = 10s;

inline Tastensatz druck(std::uint16_t taste, std::uint64_t extra = 0) {
    return {.taste = taste, .extra = extra};
}
inline Tastensatz los(std::uint16_t taste, std::uint64_t extra = 0) {
    return {.taste = taste, .losgelassen = true, .extra = extra};
}

// A key press with release, optionally inside a modifier, marked as the system's own.
inline std::vector<Tastensatz> eigener_anschlag(std::uint16_t taste, std::uint16_t modifier = 0) {
    std::vector<Tastensatz> saetze;
    if (modifier != 0) saetze.push_back(druck(modifier, eingabemarke));
    saetze.push_back(druck(taste, eingabemarke));
    saetze.push_back(los(taste, eingabemarke));
    if (modifier != 0) saetze.push_back(los(modifier, eingabemarke));
    return saetze;
}

inline Zwischenablageblock bytes(std::string_view text) {
    Zwischenablageblock block;
    for (const char c : text) block.push_back(static_cast<std::byte>(c));
    return block;
}

// UTF-16 little-endian units, without a final 0 unless the text holds one.
inline Zwischenablageblock utf16(std::u16string_view text) {
    Zwischenablageblock block;
    for (const char16_t e : text) {
        block.push_back(static_cast<std::byte>(e & 0xFF));
        block.push_back(static_cast<std::byte>(e >> 8));
    }
    return block;
}

// A key state with these keys down and Caps Lock on or off.
inline Tastenzustand zustand(std::initializer_list<std::uint16_t> unten, bool feststell = false) {
    Tastenzustand z{};
    for (const std::uint16_t t : unten) z[t] = 0x80;
    if (feststell) z[20] = 0x01;
    return z;
}

// A credential store's answer as one word: the secret in quotes, "ok", "kein_eintrag" or "gescheitert".
inline std::string ergebnis(const std::expected<std::string, Schluesselfehler>& e) {
    if (e) return "'" + *e + "'";
    return e.error() == Schluesselfehler::kein_eintrag ? "kein_eintrag" : "gescheitert";
}
inline std::string ergebnis(const std::expected<void, Schluesselfehler>& e) {
    if (e) return "ok";
    return ergebnis(std::expected<std::string, Schluesselfehler>(std::unexpected(e.error())));
}

// The text field with the caret as "|" and a selection in brackets.
inline std::string zeigen(const Textfeld& feld) {
    const std::string& text = feld.text();
    const bool auswahl = feld.anfang() != feld.ende();
    std::string bild;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (auswahl && i == feld.anfang()) bild += '[';
        if (i == feld.schreibmarke()) bild += '|';
        if (auswahl && i == feld.ende()) bild += ']';
        if (i < text.size()) bild += text[i];
    }
    return bild;
}

// Runs the observing loop on its own thread and writes one line per record it sees.
class Beobachter {
  public:
    explicit Beobachter(std::shared_ptr<Welt> welt) : welt_(std::move(welt)) {
        faden_ = std::jthread([this] {
            welt_->beobachten([this](const Tastensatz& satz) { schreiben(satz_zeile(satz)); },
                              [this](const Maussatz& satz) { schreiben(maus_zeile(satz)); });
        });
        EXPECT_TRUE(welt_->auf_beobachtung_warten(grenze));
    }
    ~Beobachter() {
        welt_->beenden();
        faden_.join();
    }
    Beobachter(const Beobachter&) = delete;
    Beobachter& operator=(const Beobachter&) = delete;

    std::vector<std::string> zeilen() {
        std::lock_guard sperre(sperre_);
        return zeilen_;
    }

  private:
    static std::string satz_zeile(const Tastensatz& satz) {
        return std::to_string(satz.taste) + (satz.losgelassen ? "^" : "") + (satz.erweitert ? "e" : "") +
               (satz.extra == eingabemarke ? " marke"
                : satz.extra == 0          ? ""
                                           : " extra");
    }
    static std::string maus_zeile(const Maussatz& satz) {
        static constexpr std::string_view namen[] = {"links", "rechts", "mitte", "seite", "rad"};
        return "maus " + std::string(namen[static_cast<int>(satz.taste)]) + (satz.losgelassen ? "^" : "");
    }
    void schreiben(std::string zeile) {
        std::lock_guard sperre(sperre_);
        zeilen_.push_back(std::move(zeile) + " @" + std::to_string(welt_->zeit().count()));
    }

    std::shared_ptr<Welt> welt_;
    std::mutex sperre_;
    std::vector<std::string> zeilen_;
    std::jthread faden_;
};

}  // namespace kerbo::plattform::sim::test

// Reading another program's clipboard: its list of targets within a short bound, then every target at once, each
// into a property of its own, also in pieces, the whole within a cap.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "plattform/x11/anzeige.hpp"
#include "plattform/zwischenablage.hpp"

namespace kerbo::plattform::x11 {

// One target as its owner gave it: the type's name, the item width (8, 16 or 32) and the items as bytes, 16- and
// 32-bit items little-endian in 2 and 4 bytes.
struct Zielinhalt {
    std::string ziel;
    std::string typ;
    int breite = 8;
    Zwischenablageblock daten;
    friend bool operator==(const Zielinhalt&, const Zielinhalt&) = default;
};

enum class Abholfehler : std::uint8_t {
    keine_anzeige,  // no connection to the server
    haengt,         // the owner did not answer the list of targets in time, now or just before
    zu_lange,       // the targets did not all arrive within the cap
};

class Abholung {
  public:
    using Uhrzeit = std::chrono::steady_clock::time_point;
    // How long the owner may take to tell its targets.
    static constexpr std::chrono::milliseconds zielgrenze{100};
    // How long an owner that did not tell them counts as hanging without being asked again.
    static constexpr std::chrono::milliseconds haengend{500};

    // The display by name; $DISPLAY when empty. Nothing connects before the first question.
    explicit Abholung(std::string anzeigename);
    ~Abholung();
    Abholung(const Abholung&) = delete;
    Abholung& operator=(const Abholung&) = delete;

    // The targets the clipboard's owner offers, without those that are requests rather than content (TARGETS,
    // MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, INSERT_*); empty without an owner.
    std::expected<std::vector<std::string>, Abholfehler> ziele();
    // The window that owns the clipboard now, as the server says; 0 for none or without a connection.
    unsigned long besitzer();
    // Every target at once; a target the owner refuses is left out. Fails when they are not all in by the cap.
    std::expected<std::vector<Zielinhalt>, Abholfehler> abholen(const std::vector<std::string>& ziele, Uhrzeit bis);

  private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
};

}  // namespace kerbo::plattform::x11

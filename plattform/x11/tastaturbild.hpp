// One picture of the server's keyboard layout: the virtual keys of every key in every group, the key that sends a
// virtual key, and what a key gives as text. A new picture is taken whenever the server's layout changes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "plattform/belegung.hpp"
#include "plattform/x11/anzeige.hpp"
#include "plattform/x11/tastencodes.hpp"

struct xkb_keymap;

namespace kerbo::plattform::x11 {

// The modifiers a key is translated with beside Shift and Caps Lock.
enum class Zusatz : std::uint8_t { keiner, strg, altgr };

class Tastaturbild {
  public:
    // The layout of the server's core keyboard; none when the server has no keyboard extension.
    static std::shared_ptr<const Tastaturbild> aufnehmen(Display* anzeige);
    // A layout compiled from names (rules "evdev", model "pc105"), for tests without a server.
    static std::shared_ptr<const Tastaturbild> aus_namen(const char* layout, const char* variante = "");
    ~Tastaturbild();
    Tastaturbild(const Tastaturbild&) = delete;
    Tastaturbild& operator=(const Tastaturbild&) = delete;

    // The group of a core event state (bits 13 and 14), within the groups the layout has.
    std::uint32_t gruppe(std::uint32_t kernzustand) const;
    bool num_lock(std::uint32_t kernzustand) const;

    const Windowstasten& tasten(std::uint8_t keycode, std::uint32_t gruppe, bool num_lock) const;
    Modifierart art(std::uint8_t keycode, std::uint32_t gruppe) const;
    // The key that sends the virtual key in the group; 0 when the layout has none. The generic Shift, Ctrl and Alt
    // are their left keys.
    std::uint8_t keycode(std::uint16_t taste, std::uint32_t gruppe) const;
    // The same in the group, else in the first other group that has such a key: a program in front finds its
    // shortcuts on that key, as when the user presses it. 0 when no group has one.
    std::uint8_t keycode_in_allen_gruppen(std::uint16_t taste, std::uint32_t gruppe) const;
    // A key that gives nothing in any group, above the given one; 0 when there is none.
    std::uint8_t freier_keycode(std::uint8_t nach = 0) const;

    // The text of the key as the key-to-text translation reports it: a dead key gives a negative result with its
    // own character; AltGr gives the third level, or nothing on a key that has none.
    Tastenzeichen zeichen(std::uint8_t keycode, std::uint32_t gruppe, bool num_lock, bool umschalt, bool feststell,
                          Zusatz zusatz) const;

  private:
    explicit Tastaturbild(xkb_keymap* keymap);

    struct Gruppe {
        std::array<std::array<Windowstasten, 256>, 2> tasten{};  // without and with Num Lock
        std::array<Modifierart, 256> arten{};
        std::array<std::uint8_t, 256> keycodes{};
    };

    xkb_keymap* keymap_;
    std::vector<Gruppe> gruppen_;
    std::uint32_t num_maske_ = 0;
    std::uint32_t altgr_maske_ = 0;
    // The library's reference counts are not atomic: one translation at a time.
    mutable std::mutex sperre_;
};

}  // namespace kerbo::plattform::x11

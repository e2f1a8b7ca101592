// A typist on the test desktop: it presses keys of the virtual server's own keyboard (so they arrive as typed by a
// person), or of the simulating device as another program would, with a human rhythm, Shift and AltGr as the
// layout needs them, dead keys for accented letters, held keys that repeat, held modifiers and mouse clicks.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerbo::x11test {

// CLOCK_MONOTONIC in nanoseconds, the clock of every stamp on the test desktop.
std::int64_t monoton_ns();

enum class Quelle : std::uint8_t {
    tastatur,     // the server's own keyboard and mouse: typed by hand
    simulierend,  // the device of simulated input, shared with every program that simulates keys
};

struct Anschlag {
    std::string zeichen;        // the character typed, or the key's name
    std::int64_t gedrueckt_ns;  // when the press went out
};

struct Takt {
    std::chrono::milliseconds abstand{100};  // from one key press to the next
    std::chrono::milliseconds halten{40};    // from a press to its release
    bool ueberlappend = false;               // the next key goes down before the last one is up
};

class Tipper {
  public:
    static std::unique_ptr<Tipper> verbinden(Quelle quelle = Quelle::tastatur, const std::string& anzeige = {});
    ~Tipper();
    Tipper(const Tipper&) = delete;
    Tipper& operator=(const Tipper&) = delete;

    // Types the text with the layout the server has now; false, and nothing typed, when a character has no key.
    // '\n' is Enter, '\t' is Tab, '\b' is Backspace.
    std::optional<std::vector<Anschlag>> tippen(std::string_view text, const Takt& takt = {});
    // A key by its keysym name ("Shift_L", "ISO_Level3_Shift", "Left", "a"); false when the layout has no such key.
    bool druecken(std::string_view keysym);
    bool loslassen(std::string_view keysym);
    // Holds the key down for the given time, so that the server repeats it.
    bool halten(std::string_view keysym, std::chrono::milliseconds dauer);
    // Presses and releases a mouse button (1 left, 2 middle, 3 right, 4 to 7 the wheel, 8 and 9 the side buttons;
    // the virtual server's mouse has only the first three, the others come from the simulating pointer).
    void klicken(unsigned int taste);
    // Moves the mouse pointer to the middle of the window.
    void zeiger_auf(unsigned long fenster);
    // Returns once the server has handled everything the typist sent so far.
    void verarbeitet();
    // Locks the keyboard group, as a group switch key does.
    void gruppe_sperren(unsigned int gruppe);
    // The keycode of a keysym in the current layout, 0 when none.
    std::uint8_t keycode(std::string_view keysym);

  private:
    struct Innen;
    explicit Tipper(std::unique_ptr<Innen> innen);
    std::unique_ptr<Innen> innen_;
};

}  // namespace kerbo::x11test

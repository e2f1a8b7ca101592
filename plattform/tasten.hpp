// Observing the keyboard and mouse of the whole desktop, and sending simulated key records.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace kerbo::plattform {

// One key record, as the low-level keyboard hook reports it (KBDLLHOOKSTRUCT) and SendInput takes it (KEYBDINPUT).
// WM_KEYDOWN and WM_SYSKEYDOWN are both a press.
struct Tastensatz {
    std::uint16_t taste = 0;  // virtual-key code
    std::uint16_t scancode = 0;
    bool losgelassen = false;
    bool erweitert = false;   // the extended-key flag
    std::uint64_t extra = 0;  // the extra information; the system's own records carry eingabemarke
    friend bool operator==(const Tastensatz&, const Tastensatz&) = default;
};

// The fixed extra information of every key record the system simulates, by which it knows its own input again.
inline constexpr std::uint64_t eingabemarke = 0x6B6572626F2D6B62;

enum class Maustaste : std::uint8_t { links, rechts, mitte, seite, rad };

// One mouse record of the low-level mouse hook: WM_LBUTTONDOWN/UP, WM_RBUTTON…, WM_MBUTTON…, WM_XBUTTON…, and
// WM_MOUSEWHEEL (never released). Moves are not reported.
struct Maussatz {
    Maustaste taste = Maustaste::links;
    bool losgelassen = false;
    friend bool operator==(const Maussatz&, const Maussatz&) = default;
};

// Called on the observing thread, one record at a time in input order; they must return quickly and never block.
using Tastenmelder = std::function<void(const Tastensatz&)>;
using Mausmelder = std::function<void(const Maussatz&)>;

enum class Beobachtungsende : std::uint8_t {
    nicht_installiert,  // the keyboard hook could not be set; nothing was observed
    schleife_beendet,   // the message loop ended
};

// Stands for SetWindowsHookExW with WH_KEYBOARD_LL and WH_MOUSE_LL, the GetMessageW loop, PostThreadMessageW with
// WM_QUIT, and SendInput. Records are only observed, never swallowed or changed.
class Tasten {
  public:
    virtual ~Tasten() = default;

    // Installs both hooks on the calling thread and runs its message loop until it ends. A mouse hook that cannot be
    // set is left out silently.
    virtual Beobachtungsende beobachten(Tastenmelder tasten, Mausmelder maus) = 0;
    // Ends a running beobachten from any thread.
    virtual void beenden() = 0;
    // Whether a call of beobachten has its hooks in place: from then on every key and click is reported. A backend
    // that cannot tell says no.
    virtual bool beobachtet() { return false; }
    // Sends the records as one uninterrupted batch; the observers see them like typed keys.
    virtual void senden(std::span<const Tastensatz> saetze) = 0;
    // Whether a press of the virtual key reaches the program in front with the keyboard layout of this moment; the
    // desktop's own simulated input carries the virtual key whatever the layout.
    virtual bool erreichbar(std::uint16_t) { return true; }
    // An insertion run has sent its last key: what was set up on the desktop for its keys is undone.
    virtual void lauf_beendet() {}
};

}  // namespace kerbo::plattform

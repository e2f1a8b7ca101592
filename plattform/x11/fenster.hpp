// The window in front on an X11 desktop, as its window manager announces it, the process behind a window, and
// asking the window manager to bring a window back to the front.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "plattform/fenster.hpp"
#include "plattform/x11/vordergrund.hpp"

namespace kerbo::plattform::x11 {

// The window in front is the root window's _NET_ACTIVE_WINDOW, followed through its change notifications, so that
// asking for it and for its process on every key costs no round trip to the server: only a change of the window in
// front is read anew. While the key stream passes the announcements on, a question reads nothing at all unless one
// came (or the window in front tells no process yet). The process of any other window is asked for each time,
// which also tells whether the window still exists. Without a window manager that announces the window in front,
// none is ever in front.
class X11Fenster final : public Fenster {
  public:
    // How long bringing a window to the front waits for the window manager to do it.
    static constexpr std::chrono::milliseconds vorngrenze{500};

    // The display by name; $DISPLAY when empty. Nothing connects before the first question.
    explicit X11Fenster(std::string anzeigename = {}, std::shared_ptr<const Vordergrundmeldung> meldung = nullptr);
    ~X11Fenster() override;
    X11Fenster(const X11Fenster&) = delete;
    X11Fenster& operator=(const X11Fenster&) = delete;

    std::optional<Fensterkennung> vorn() override;
    // The window's _NET_WM_PID; 0 when the window no longer exists or tells no process.
    std::uint32_t prozess(Fensterkennung fenster) override;
    // The target of /proc/PID/exe, without the " (deleted)" of a replaced executable; none when it cannot be read.
    std::optional<std::string> programmpfad(std::uint32_t pid) override;
    // Asks the window manager, as a tool acting for the user does, with a time of the server; true once the
    // window manager reports the window in front, false when it did not within the bound.
    bool nach_vorn(Fensterkennung fenster) override;
    std::uint32_t eigene_pid() override;

  private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
    const std::uint32_t eigene_pid_;
};

}  // namespace kerbo::plattform::x11

// The system's condition in one record, its one-line text for the tray, the pause switch, and the status monitor:
// a pass that reloads when the base folder appeared or vanished and, when the record changed, logs the hints,
// renews the tray and tells the pages; a thread repeats it every 2 s.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/befehle/aufruf.hpp"
#include "app/befehle/datensaetze.hpp"

namespace kerbo::app {

inline constexpr std::chrono::seconds statusabstand{2};

Systemstatus status_erheben(const Kern& kern);

// The first rule that applies: unsupported, the base-folder error itself, the missing permissions, secure input,
// paused, active; in the current language.
std::string status_text(const Systemstatus& status);

// The tray icon's tooltip for a status line: the program, its version and the line.
std::string tray_tooltip(const std::string& status_zeile);

// The hint lines for what is new in `neu` against `vorher` (none: the first pass).
void freigaben_protokollieren(const std::optional<Systemstatus>& vorher, const Systemstatus& neu);

// Switches expansion off (true) or on, logs it, renews the tray's check mark and status line and tells the pages;
// also when the value did not change. The tray's pause item calls it too.
void pause_setzen(Kern& kern, const Anwendung& app, bool pause);

Antwort status(const Aufruf& aufruf);
Antwort pause_setzen(const Aufruf& aufruf, bool pause);

// The monitor's memory between passes.
class Statuswaechter {
  public:
    explicit Statuswaechter(Anwendung app) : app_(std::move(app)) {}

    // One pass; holds no lock between its steps.
    void durchgang();

  private:
    Anwendung app_;
    std::optional<Systemstatus> vorher_;
};

// Waits between two passes; false ends the monitor (the process's monitor never ends).
using Statuswarten = std::function<bool()>;

// Passes, each after the wait, the first at once.
void status_waechter(const Anwendung& app, const Statuswarten& warten);

// Starts the monitor on a detached thread of its own that waits 2 s between passes.
void status_waechter_starten(const Anwendung& app);

}  // namespace kerbo::app

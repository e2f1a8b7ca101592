// The seam between the program and its window module: the module's one entry hands out the window works, which
// build the windows with their web views and carry the pages' messages to the program. The program loads the
// module when it builds its first window, so nothing of the web views is in the process before.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/huelle/huelle.hpp"

namespace kerbo::app {

// The answer to one page message: the JSON text the page's call resolves with. Called once, on any thread.
using Seitenantwort = std::move_only_function<void(std::string json)>;

// What the window works ask of the program; all are called on the main thread.
struct Fensterwerkumgebung {
    // A page's message, as the JSON text the page sent, from the window with the label.
    std::function<void(const std::string& label, std::string nachricht, Seitenantwort antwort)> botschaft;
    // Asked for every close request of the user; true keeps the window.
    std::function<bool(const std::string& label)> schliessen_gefragt;
    // Told after the mirror changed: a window built, shown, hidden, minimised or gone.
    std::function<void()> geaendert;
};

// The windows by label. Main thread, except lage and labels, which answer on any thread from a mirror.
class Fensterwerk {
  public:
    virtual ~Fensterwerk() = default;

    // A label in use is refused.
    virtual std::expected<void, std::string> bauen(const Fensterplan& plan) = 0;
    virtual std::optional<Fensterlage> lage(std::string_view label) const = 0;
    virtual std::vector<std::string> labels() const = 0;
    // The window's X window, or 0 while it has none.
    virtual std::uint64_t kennung(std::string_view label) const = 0;
    virtual void einblenden(const std::string& label) = 0;
    virtual void wiederherstellen(const std::string& label) = 0;
    // The X server time of the event that asked for it, or 0 for the current time.
    virtual void fokussieren(const std::string& label, std::uint32_t zeit) = 0;
    virtual void verbergen(const std::string& label) = 0;
    virtual void schliessen(const std::string& label) = 0;
    // Closes the window that has the label now, once the tasks queued before have run.
    virtual void spaeter_schliessen(const std::string& label) = 0;
    virtual void zentrieren(const std::string& label) = 0;
    virtual void titel_setzen(const std::string& label, const std::string& titel) = 0;
    // Moves the window with the pointer, from the last press in its page.
    virtual void ziehen(const std::string& label) = 0;
    // Runs the script in every window's page; nothing waits for it.
    virtual void skript_an_alle(const std::string& skript) = 0;
    // Runs the function body in the window's page; its result as JSON text, or the error.
    virtual void skript_ausfuehren(const std::string& label, const std::string& skript,
                                   std::function<void(std::expected<std::string, std::string>)> fertig) = 0;
};

// Raised whenever the seam changes, so a module of another build is refused rather than called.
inline constexpr int fensterwerk_fassung = 2;
inline constexpr const char* fensterwerk_einstieg = "kerbo_fensterwerk";
inline constexpr const char* fenstermodul_name = "kerbo_fenster.so";
// The entry: a new window work for the program's seam version, or null for another version. On the main thread,
// after gtk_init; the caller owns the result. Deleting it ends its windows and their web processes; a new one may
// be made afterwards.
using Fensterwerkeinstieg = Fensterwerk* (*)(int fassung, const Fensterwerkumgebung* umgebung);

}  // namespace kerbo::app

// What the commands and handlers need of the desktop shell: the main thread's task queue, windows by label,
// events, tray, hotkey, second launch, dialogs, start at log-on, opening folders and links, recycle bin, exit.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerbo::app {

// Work for the main thread, which runs the shell's event loop.
using Hauptaufgabe = std::move_only_function<void()>;

struct Fenstergroesse {
    double breite = 0;  // logical pixels
    double hoehe = 0;

    bool operator==(const Fenstergroesse&) const = default;
};

// Everything a new window is built from. It is created visible and centred on the screen.
struct Fensterplan {
    std::string label;
    std::string seite;  // a page of the page folder, such as "index.html"
    std::string titel;
    Fenstergroesse groesse;  // inner size
    Fenstergroesse mindestgroesse;
    bool rahmen = true;  // title bar and borders
    bool groesse_aenderbar = true;
    bool immer_oben = false;
    bool in_taskleiste = true;

    bool operator==(const Fensterplan&) const = default;
};

// The shell's mirror of one window, as far as the main thread has carried out the calls so far.
struct Fensterlage {
    bool sichtbar = true;    // hidden windows exist too
    bool minimiert = false;  // a minimised window still counts as visible
    std::string titel;

    bool operator==(const Fensterlage&) const = default;
};

struct Trayeintrag {
    enum class Art { text, haken, trenner };
    Art art = Art::text;
    std::string id;  // empty for a separator
    std::string text;
    bool aktiv = true;
    bool haken = false;  // the check mark of a check item

    bool operator==(const Trayeintrag&) const = default;
};

struct Trayplan {
    std::string id;
    std::string tooltip;
    std::vector<Trayeintrag> eintraege;  // top to bottom

    bool operator==(const Trayplan&) const = default;
};

enum class Tastenzustand { gedrueckt, losgelassen };

struct Ordnerdialog {
    std::string titel;

    bool operator==(const Ordnerdialog&) const = default;
};

struct Dateifilter {
    std::string name;
    std::vector<std::string> endungen;  // without the dot: "csv"

    bool operator==(const Dateifilter&) const = default;
};

struct Dateidialog {
    std::string titel;
    std::vector<Dateifilter> filter;
    bool mehrere = false;

    bool operator==(const Dateidialog&) const = default;
};

// Handed the label of a window whose close button the user pressed; true keeps the window (it is not closed).
using Schliesshandler = std::function<bool(const std::string& label)>;
// Handed the id of the clicked tray menu item.
using Trayhandler = std::function<void(const std::string& id)>;
// Handed the registered hotkey text and whether it went down or up.
using Tastenhandler = std::function<void(const std::string& kombination, Tastenzustand zustand)>;
// Handed the arguments and the working folder of a second launch, which then ends.
using Zweitstarthandler = std::function<void(const std::vector<std::string>& argumente, const std::string& ordner)>;

// The shell, seen from the commands. One instance per process, shared by every thread.
//
// Threads. The shell's event loop owns the main thread. Three kinds of calls:
// - Queries (fenster_lage, fenster_labels, im_hauptthread) answer at once on any thread from a mirror that the main
//   thread keeps; they never wait for the main thread. A query shows what the main thread has carried out so far.
// - Mutations (windows, events, tray texts, exit, restart) may be called on any thread and report nothing. On the
//   main thread they take effect before the call returns; from any other thread they are queued to the main thread
//   behind the tasks already queued, so one thread's calls take effect in its call order. Failures are dropped.
// - Main-thread calls (building a window or the tray, hotkeys, the handlers) have a result and must be made on the
//   main thread: wrap the work in auf_hauptthread when you are elsewhere.
// Dialogs block the calling thread until the user answers and must never be called on the main thread; the other
// services (start at log-on, folders, links, recycle bin) may be called on any thread.
// A window label is the only handle of a window; a call for a label that has no window does nothing.
class Huelle {
  public:
    virtual ~Huelle() = default;

    // --- main thread
    // Queues the task behind every task queued before; it runs on the main thread, also when queued from there.
    virtual void auf_hauptthread(Hauptaufgabe aufgabe) = 0;
    virtual bool im_hauptthread() const = 0;
    // On the main thread the task runs now; elsewhere it is queued.
    void jetzt_oder_auf_hauptthread(Hauptaufgabe aufgabe);

    // --- windows
    // Main thread. The error is the shell's description; a label in use is refused.
    virtual std::expected<void, std::string> fenster_bauen(const Fensterplan& plan) = 0;
    // None while no window has the label.
    virtual std::optional<Fensterlage> fenster_lage(std::string_view label) const = 0;
    // The labels of all existing windows, hidden ones included, in the order they were built.
    virtual std::vector<std::string> fenster_labels() const = 0;
    bool fenster_existiert(std::string_view label) const { return fenster_lage(label).has_value(); }
    virtual void fenster_einblenden(std::string label) = 0;
    virtual void fenster_wiederherstellen(std::string label) = 0;  // leaves the minimised state
    virtual void fenster_fokussieren(std::string label) = 0;
    virtual void fenster_verbergen(std::string label) = 0;
    // Closes and destroys the window without asking the close handler.
    virtual void fenster_schliessen(std::string label) = 0;
    virtual void fenster_zentrieren(std::string label) = 0;
    virtual void fenster_titel_setzen(std::string label, std::string titel) = 0;
    // Main thread. Asked for every close request of the user; without a handler every window closes.
    virtual void schliesshandler_setzen(Schliesshandler handler) = 0;
    // Keys typed from now on go to the window with the label, shown next, in their order, also while it and its
    // page are still being built; none goes to the program in front meanwhile. Esc meanwhile hides the window at
    // once; its page still acts on it. For windows opened for typing: the search and the fill-in form.
    virtual void tasten_halten(std::string label) = 0;
    // The program's colour theme ("hell", "dunkel", or "system" for the desktop's) for what the shell draws in and
    // around the pages itself: the lists a page opens and the form controls.
    virtual void thema_setzen(std::string thema) = 0;

    // --- events
    // To every window that exists when it takes effect, hidden ones included; `nutzlast` is a JSON text. Never waits
    // for a page; a window whose page cannot take it is skipped.
    virtual void ereignis_an_alle(std::string name, std::string nutzlast) = 0;

    // --- tray
    // Main thread. Builds the icon with its menu; the error is the shell's description.
    virtual std::expected<void, std::string> tray_bauen(const Trayplan& plan, Trayhandler handler) = 0;
    virtual void tray_text_setzen(std::string id, std::string text) = 0;
    virtual void tray_haken_setzen(std::string id, bool haken) = 0;
    virtual void tray_tooltip_setzen(std::string tooltip) = 0;

    // --- hotkey
    // Main thread. The handler sees presses and releases of every registered hotkey.
    virtual void tastenhandler_setzen(Tastenhandler handler) = 0;
    // Main thread. The text is modifier and key names joined by "+"; the error describes why the text cannot be
    // parsed or why the desktop refuses the combination.
    virtual std::expected<void, std::string> tastenkombination_registrieren(const std::string& kombination) = 0;
    virtual void tastenkombinationen_abmelden() = 0;  // main thread

    // --- second launch
    virtual void zweitstarthandler_setzen(Zweitstarthandler handler) = 0;  // main thread

    // --- dialogs: never on the main thread; they block the caller until the user answers
    virtual std::optional<std::filesystem::path> ordner_waehlen(const Ordnerdialog& dialog) = 0;  // none: cancelled
    virtual std::vector<std::filesystem::path> dateien_waehlen(const Dateidialog& dialog) = 0;    // empty: cancelled

    // --- desktop services, any thread; the error is the desktop's own text
    virtual std::expected<void, std::string> autostart_setzen(bool an) = 0;
    virtual std::expected<void, std::string> ordner_oeffnen(const std::filesystem::path& ordner) = 0;
    // Shows the file selected in the file manager.
    virtual std::expected<void, std::string> datei_zeigen(const std::filesystem::path& datei) = 0;
    virtual std::expected<void, std::string> link_oeffnen(const std::string& url) = 0;
    virtual std::expected<void, std::string> in_papierkorb(const std::filesystem::path& pfad) = 0;

    // --- the process
    // Ends the event loop; the process exits with the code after the shell's clean-up.
    virtual void beenden(int code) = 0;
    // Starts the program anew in place of this process; the real shell does not come back from it.
    virtual void neu_starten() = 0;
};

}  // namespace kerbo::app

// The insertion run: one snippet's expanded text put into the program in front through the clipboard and
// simulated keys, as if the user had typed it, with the fill-in hand-off, macro errors and the log lines; and the
// bodies of the one-shot threads that insert from the search window and the fill-in form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/motor/system.hpp"
#include "app/speicher/kern.hpp"
#include "kern/bausteine.hpp"
#include "kern/expansion.hpp"
#include "plattform/arbeitsplatz.hpp"

namespace kerbo::app {

// Where a run comes from; quelle_text gives its log word.
enum class Quelle : std::uint8_t { kuerzel, suche, eingabe };
std::string_view quelle_text(Quelle quelle);

// What a run knows besides the snippet.
struct Einsatzkontext {
    // The abbreviation as the user typed it: for a typed abbreviation, and for a form that one opened.
    std::optional<std::string> getippt = std::nullopt;
    // The form's values by field name; empty unless the run comes from the form.
    kern::Werte werte = {};
    // The typed delimiter of a delimiter-keep abbreviation, typed again after the text.
    std::optional<char32_t> trennzeichen = std::nullopt;
    bool operator==(const Einsatzkontext&) const = default;
};

// The fill-in request handed to the shell when a snippet needs values first.
struct Eingabeanfrage {
    kern::Baustein baustein;
    std::vector<kern::Feld> felder;    // in order of first appearance
    Einsatzkontext kontext;            // its werte empty
    std::optional<std::uint32_t> pid;  // the program in front when the run started; none when there was none
    bool operator==(const Eingabeanfrage&) const = default;
};

// A hint about a run for the pages; art is "makrofehler" here.
struct AusloesungHinweis {
    std::string art;
    std::string titel;
    std::string makro;
    std::string grund;
    bool operator==(const AusloesungHinweis&) const = default;
};

// The two callbacks the shell hands in: immutable, callable from any thread, and quick (they queue work for
// the main thread). A run calls them after it has let go of the desktop, never while it holds the insertion lock.
using Hinweisruf = std::function<void(AusloesungHinweis)>;
using Eingaberuf = std::function<void(Eingabeanfrage)>;

// Whether the user has typed or clicked since the abbreviation was recognised. Such input reached the program after
// the abbreviation, so Backspaces would erase it instead. Asked on the run's thread right before its first Backspace.
using Dazwischengetippt = std::function<bool()>;

// What every run works on, one per process and shared by the engine thread, the one-shot insertion threads and
// the shell: the desktop seams, the window last seen in front per process, and the insertion lock.
struct Motorumgebung {
    explicit Motorumgebung(plattform::Arbeitsplatz arbeitsplatz) : platz(std::move(arbeitsplatz)) {}
    Motorumgebung(const Motorumgebung&) = delete;
    Motorumgebung& operator=(const Motorumgebung&) = delete;

    const plattform::Arbeitsplatz platz;
    Fenstercache fenstercache;
    // Runs from the engine thread and from the search or fill-in threads would otherwise mix their keys and
    // clipboard writes, and a second run would save the first run's text as the user's clipboard. A run holds it
    // from its first simulated key or clipboard access to its end; the one-shot threads already from bringing
    // their window back. Nobody else needs to take it.
    std::mutex einsatzsperre;
};

// The program in front and bringing one back, through the process's window cache.
std::optional<Vordergrundprogramm> vordergrund_programm(Motorumgebung& umgebung);
bool fenster_nach_vorn(Motorumgebung& umgebung, std::uint32_t pid);

// Logs "hinweis ohne_abschluss" when a run is left before one of its ends: with grund "absturz" while an
// exception unwinds through it, else with grund ("abbruch" unless the run names another reason).
class Abschlusswache {
  public:
    Abschlusswache(std::string titel, std::string programm);
    ~Abschlusswache();
    Abschlusswache(const Abschlusswache&) = delete;
    Abschlusswache& operator=(const Abschlusswache&) = delete;

    std::string titel;
    std::string programm;
    bool fertig = false;
    std::string grund = "abbruch";

  private:
    int ausnahmen_ = 0;
};

// One key press with release (or as many strokes as asked for), each optionally inside a modifier press and
// release, sent as one batch of records that carry the input marker (arrow keys with the extended flag); then
// 2 ms pass.
void tasten_eingaben(plattform::Tasten& tasten, plattform::Uhr& uhr, std::uint16_t taste, bool mit_modifier,
                     std::uint16_t modifier, std::size_t anschlaege = 1);

// One insertion run on the calling thread, blocking it for the whole run (pastes, pauses and waits included).
// zu_loeschen Backspaces erase a typed abbreviation (source kuerzel only); when dazwischen tells of input since the
// abbreviation, the run ends there, erasing and inserting nothing. Every outcome is logged or handed to a callback;
// nothing is returned. An exception from a seam unwinds through it after the guard has logged it.
void baustein_einsetzen(Motorumgebung& umgebung, const Kern& kern, const kern::Baustein& baustein, Quelle quelle,
                        std::size_t zu_loeschen, Einsatzkontext kontext, const Hinweisruf& hinweis,
                        const Eingaberuf& eingabe, const Dazwischengetippt& dazwischen = {});

// Thread body after a pick in the search window: brings the remembered program's window back (when there is a
// pid), waits 250 ms and inserts with source suche. Swallows any exception, which the run has logged.
void einsetzen_nach_suche(std::shared_ptr<Motorumgebung> umgebung, std::shared_ptr<Kern> kern, kern::Baustein baustein,
                          std::optional<std::uint32_t> pid, Hinweisruf hinweis, Eingaberuf eingabe);

// Thread body after a completed form: the same with the request's pid, then inserts the request's snippet with
// source eingabe and the request's context, whose werte the form filled.
void einsetzen_nach_eingabe(std::shared_ptr<Motorumgebung> umgebung, std::shared_ptr<Kern> kern, Eingabeanfrage anfrage,
                            Hinweisruf hinweis, Eingaberuf eingabe);

}  // namespace kerbo::app

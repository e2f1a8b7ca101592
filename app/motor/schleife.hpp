// The engine thread: reads the key events in order, keeps the typed buffer, recognises abbreviations and runs the
// insertion; and the start of the hook thread and the engine thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "app/motor/erkennung.hpp"
#include "app/motor/motor.hpp"
#include "app/motor/puffer.hpp"
#include "app/speicher/kern.hpp"

namespace kerbo::app {

// What the engine thread keeps between two events: the typed buffer and the program last seen in front (0 at
// start, and when none was in front). dazwischen tells whether events came after the one being handled.
class Motorzustand {
  public:
    Motorzustand(std::shared_ptr<Motorumgebung> umgebung, std::shared_ptr<Kern> kern, Hinweisruf hinweis,
                 Eingaberuf eingabe, Dazwischengetippt dazwischen = {});

    // One event; a recognised abbreviation is inserted before this returns.
    void verarbeiten(const Tastenereignis& ereignis);

    const Puffer& puffer() const { return puffer_; }

  private:
    void text_verarbeiten(std::string_view text);

    std::shared_ptr<Motorumgebung> umgebung_;
    std::shared_ptr<Kern> kern_;
    Hinweisruf hinweis_;
    Eingaberuf eingabe_;
    Dazwischengetippt dazwischen_;
    Puffer puffer_;
    std::uint32_t letzte_pid_ = 0;
};

// The engine thread's body: every event in arrival order until the channel has closed and is empty.
void motor_schleife(Ereigniskanal::Empfaenger empfaenger, std::shared_ptr<Motorumgebung> umgebung,
                    std::shared_ptr<Kern> kern, Hinweisruf hinweis, Eingaberuf eingabe);

// The hook thread and the engine thread, running from motor_starten until beenden: the process ends them on its
// way out, tests to join them. beenden waits for an insertion in progress, and for the hook thread's 2 s pause
// before it tries to observe again. One at a time per process: the hooks reach their channel through the
// process-wide slot.
class Motorlauf {
  public:
    Motorlauf(std::shared_ptr<Kern> kern, Hinweisruf hinweis, Eingaberuf eingabe,
              std::shared_ptr<Motorumgebung> umgebung);
    ~Motorlauf() { beenden(); }
    Motorlauf(const Motorlauf&) = delete;
    Motorlauf& operator=(const Motorlauf&) = delete;

    // Waits, within the bound, until the hooks are in place; false when they are not by then.
    bool beobachtung_abwarten(std::chrono::milliseconds grenze);
    // Stops observing; the engine thread then handles the events already sent and ends.
    void beenden();

  private:
    std::shared_ptr<Motorumgebung> umgebung_;
    std::mutex sperre_;
    std::condition_variable wecker_;
    bool haken_beendet_ = false;
    std::jthread haken_;
    std::jthread motor_;
};

// Creates the event channel and starts the hook thread, then the engine thread.
std::unique_ptr<Motorlauf> motor_starten(std::shared_ptr<Kern> kern, Hinweisruf hinweis, Eingaberuf eingabe,
                                         std::shared_ptr<Motorumgebung> umgebung);

}  // namespace kerbo::app

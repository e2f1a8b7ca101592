// The page commands that wait (for a dialog, the network, the updater) run off the main thread as tasks; each
// request, synchronous or not, holds an answer channel that answers exactly once, whichever way the work ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kerbo::app {

// The compact JSON text of the answer, or the error text that the page's call fails with.
using Befehlsergebnis = std::expected<std::string, std::string>;

// What a request answers when its work ended without answering (it threw, or was dropped unrun).
inline constexpr std::string_view antwort_intern = "intern";

// Takes exactly one answer. Later answers are ignored; a channel released without an answer answers the error
// "intern", so no way out of a command leaves the page waiting. Moving hands the duty on.
class Antwortkanal {
  public:
    using Empfaenger = std::move_only_function<void(Befehlsergebnis)>;

    explicit Antwortkanal(Empfaenger empfaenger);
    Antwortkanal(Antwortkanal&& anderer) noexcept;
    Antwortkanal& operator=(Antwortkanal&& anderer) noexcept;
    Antwortkanal(const Antwortkanal&) = delete;
    Antwortkanal& operator=(const Antwortkanal&) = delete;
    ~Antwortkanal();

    void antworten(Befehlsergebnis ergebnis);
    bool beantwortet() const { return !empfaenger_; }

  private:
    Empfaenger empfaenger_;
};

// Runs each task on a thread of its own, so a task that waits for the user or the network never holds up another
// task or the main thread. Copies share one set of tasks in flight.
class Aufgabenlaeufer {
  public:
    using Aufgabe = std::move_only_function<void()>;

    Aufgabenlaeufer();

    // A task that throws ends there and is released like one that returned; when no thread can be started, the task
    // is released unrun. Either way what it owns is released before it stops counting as in flight.
    void starten(Aufgabe aufgabe) const;

    std::size_t laufend() const;
    // Waits until no task is in flight, at most `grenze`; whether none is.
    bool warten_bis_leer(std::chrono::milliseconds grenze) const;

  private:
    struct Zustand;
    std::shared_ptr<Zustand> zustand_;
};

}  // namespace kerbo::app

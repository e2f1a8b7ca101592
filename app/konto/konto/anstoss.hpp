// Sync requests and the unbounded channel that carries them from any thread to the sync worker.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "plattform/uhr.hpp"

namespace kerbo::app {

enum class Anstoss : std::uint8_t {
    Jetzt = 0,               // run now, whatever the automatic-sync switch says
    Selbst = 1,              // automatic: runs only while automatic sync is on
    LoeschenBestaetigt = 2,  // run now, with the held-back mass deletion confirmed
};

struct Anstosskanal;
class AnstossEmpfaenger;

// What a wait for the next request ended with: a request, the deadline, or the closed channel.
struct Empfangen {
    std::optional<Anstoss> anstoss;
    bool geschlossen = false;
};

// Keeps the receiver's deadline on a clock that tests move: its loop sleeps on that clock until the deadline the
// receiver waits for has passed and then wakes the receiver. Runs on a thread of its own until the receiver is gone.
class AnstossWecker {
  public:
    void laufen(plattform::Uhr& uhr);

  private:
    friend class AnstossEmpfaenger;
    explicit AnstossWecker(std::shared_ptr<Anstosskanal> kanal) : kanal_(std::move(kanal)) {}
    std::shared_ptr<Anstosskanal> kanal_;
};

// Copyable; the channel closes for the receiver when the last copy is gone. A moved-from sender sends nothing.
class AnstossSender {
  public:
    AnstossSender(const AnstossSender& anderer);
    AnstossSender(AnstossSender&& anderer) noexcept = default;
    AnstossSender& operator=(const AnstossSender& anderer);
    AnstossSender& operator=(AnstossSender&& anderer) noexcept;
    ~AnstossSender();

    // Never waits for the receiver; false when the receiver is gone.
    bool senden(Anstoss anstoss) const;
    // Waits until the receiver waits for the next request with nothing queued, or is gone; false when `grenze`
    // passed first. Lets an observer tell that the worker has dealt with everything sent so far.
    bool auf_ruhe_warten(std::chrono::milliseconds grenze) const;

  private:
    friend std::pair<AnstossSender, AnstossEmpfaenger> anstosskanal_neu();
    explicit AnstossSender(std::shared_ptr<Anstosskanal> kanal);
    std::shared_ptr<Anstosskanal> kanal_;
};

class AnstossEmpfaenger {
  public:
    AnstossEmpfaenger(AnstossEmpfaenger&&) = default;
    AnstossEmpfaenger& operator=(AnstossEmpfaenger&&) = default;
    ~AnstossEmpfaenger();

    // The oldest waiting request; none when `bis` passed first or every sender is gone.
    std::optional<Anstoss> empfangen_bis(std::chrono::steady_clock::time_point bis);
    // A waiting request, without waiting.
    std::optional<Anstoss> sofort();
    // Every sender is gone and nothing waits any more.
    bool geschlossen() const;

    // The oldest waiting request, else the next one that arrives before `frist` on the wecker's clock, else the
    // deadline (neither a request nor closed) or the closed channel. Needs a running wecker for the deadline.
    Empfangen warten_bis(std::chrono::steady_clock::time_point frist);
    AnstossWecker wecker() const { return AnstossWecker(kanal_); }

  private:
    friend std::pair<AnstossSender, AnstossEmpfaenger> anstosskanal_neu();
    explicit AnstossEmpfaenger(std::shared_ptr<Anstosskanal> kanal);
    std::shared_ptr<Anstosskanal> kanal_;
};

std::pair<AnstossSender, AnstossEmpfaenger> anstosskanal_neu();

}  // namespace kerbo::app

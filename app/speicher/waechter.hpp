// The base-folder watcher and its consumer: changes below the base folder come to rest for 300 ms, then the store
// is reloaded, the pages are told and a sync is requested.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "plattform/ordnerbeobachter.hpp"

namespace kerbo::app {

// Where the consumer's signals come from, and how it waits for them: the change channel, or in a test a timeline
// on a clock that the test moves.
class Signalquelle {
  public:
    enum class Ergebnis { signal, zeit_um, geschlossen };

    virtual ~Signalquelle() = default;
    // Waits for a signal; takes every signal that arrived meanwhile as one.
    virtual Ergebnis warten() = 0;
    virtual Ergebnis warten_hoechstens(std::chrono::steady_clock::duration dauer) = 0;
};

// A channel of signals without content; it closes when its sending side is released.
class Aenderungskanal final : public Signalquelle {
  public:
    void senden();
    void schliessen();
    Ergebnis warten() override;
    Ergebnis warten_hoechstens(std::chrono::steady_clock::duration dauer) override;

  private:
    std::mutex sperre_;
    std::condition_variable bedingung_;
    bool signal_ = false;
    bool geschlossen_ = false;
};

// What the consumer does once changes have come to rest.
struct Waechteraufgaben {
    std::function<std::filesystem::path()> basisordner;
    std::function<void()> neu_laden;
    std::function<void()> melden;              // emits bausteine-geaendert
    std::function<void()> abgleich_anstossen;  // may be empty: no account state yet
};

inline constexpr std::chrono::milliseconds ruhezeit{300};

class Kern;

// The consumer's work for a store: the effective base folder and the reload are the store's; telling the pages and
// requesting a sync are handed in by the shell and the account state (the latter may be empty).
Waechteraufgaben waechteraufgaben(std::shared_ptr<Kern> kern, std::function<void()> melden,
                                  std::function<void()> abgleich_anstossen);

// The consumer thread's body; returns when the channel closes.
void ordner_waechter(Signalquelle& kanal, const Waechteraufgaben& aufgaben,
                     std::chrono::steady_clock::duration ruhe = ruhezeit);

// The current watcher with its consumer. Starting anew replaces both; releasing the slot stops them.
class BeobachterPlatz {
  public:
    explicit BeobachterPlatz(Waechteraufgaben aufgaben, std::chrono::steady_clock::duration ruhe = ruhezeit);
    ~BeobachterPlatz();
    BeobachterPlatz(const BeobachterPlatz&) = delete;
    BeobachterPlatz& operator=(const BeobachterPlatz&) = delete;

    // Watches the effective base folder of this moment; a folder that cannot be watched leaves no watcher, and the
    // log line "hinweis beobachter" says why.
    void beobachter_starten();
    bool beobachtet() const;

  private:
    struct Paar;
    Waechteraufgaben aufgaben_;
    std::chrono::steady_clock::duration ruhe_;
    mutable std::mutex sperre_;
    std::unique_ptr<Paar> paar_;
};

}  // namespace kerbo::app

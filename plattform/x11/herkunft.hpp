// Where a key event of the stream came from: the device that produced it, found among the device events, and
// whether it is one of the keys this process simulated itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace kerbo::plattform::x11 {

// One device event of a key as the server reports it beside the stream, with the device that produced it.
struct Rohtaste {
    std::uint8_t keycode = 0;
    bool losgelassen = false;
    int quelle = 0;          // the producing device
    std::uint32_t zeit = 0;  // server time in ms
};

// Pairs each key event of the stream with the device event of the same key, press or release and time. Both come
// in the server's order, but device events may have no stream event (a release of a key that was not down is
// dropped), and repeats have no device event.
class Rohabgleich {
  public:
    void hinzufuegen(const Rohtaste& roh);
    // The producing device of the stream event; device events before the match are ones without a stream event and
    // go. None when no device event matches (yet): the caller may wait for more and ask again.
    std::optional<int> quelle(std::uint8_t keycode, bool losgelassen, std::uint32_t zeit);
    std::size_t wartend() const { return rohe_.size(); }

  private:
    std::deque<Rohtaste> rohe_;
};

// The keys this process sent, in order. A key event from the simulating device that matches the oldest entry is
// one of them; entries older than a second were lost on the way and go.
class Sendebuch {
  public:
    using Zeitpunkt = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds haltbarkeit{1};

    void eintragen(std::uint8_t keycode, bool losgelassen, Zeitpunkt jetzt);
    // Takes the oldest entry when it matches.
    bool abhaken(std::uint8_t keycode, bool losgelassen, Zeitpunkt jetzt);

  private:
    struct Eintrag {
        std::uint8_t keycode;
        bool losgelassen;
        Zeitpunkt zeit;
    };
    std::mutex sperre_;
    std::deque<Eintrag> eintraege_;
};

}  // namespace kerbo::plattform::x11

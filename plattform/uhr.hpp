// The clocks behind every wait and time stamp of the typing engine and the workers, so that tests can move time.
#pragma once

#include <chrono>
#include <memory>

namespace kerbo::plattform {

// Stands for GetTickCount64 (monotonic instant), Sleep and GetSystemTimePreciseAsFileTime (wall clock).
// Local date and time are derived from the wall clock by kern::lokale_zeit.
class Uhr {
  public:
    virtual ~Uhr() = default;

    // Monotonic: only differences between two instants of one run mean anything.
    virtual std::chrono::steady_clock::time_point jetzt() = 0;
    virtual void schlafen(std::chrono::milliseconds dauer) = 0;
    // The wall clock: may jump, also backwards.
    virtual std::chrono::system_clock::time_point systemzeit() = 0;
};

// The process's real clocks.
std::shared_ptr<Uhr> echte_uhr();

}  // namespace kerbo::plattform

// Waiting, within a bound, for what a test can only look at and not be told of: another process, the desktop, a
// worker thread's traces.
#pragma once

#include <chrono>
#include <thread>
#include <type_traits>

namespace kerbo::test {

// Asks the condition again and again, `takt` apart, until it gives a value that counts as true (true, a filled
// optional, a pointer) or the bound has passed; that value, or an empty one. A cheap question may be asked often; one
// that costs the desktop or another process work is asked less often.
template <class Bedingung>
std::remove_cvref_t<std::invoke_result_t<Bedingung&>> warten_bis(
    Bedingung&& bedingung, std::chrono::milliseconds grenze,
    std::chrono::milliseconds takt = std::chrono::milliseconds(10)) {
    const auto ende = std::chrono::steady_clock::now() + grenze;
    for (;;) {
        if (auto wert = bedingung()) return wert;
        if (std::chrono::steady_clock::now() > ende) return {};
        std::this_thread::sleep_for(takt);
    }
}

}  // namespace kerbo::test

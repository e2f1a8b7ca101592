// What the key stream passes on to the window in front: that the desktop announced another window in front. The
// stream reads the announcements together with the keys, so the question for the window in front on every key
// needs no read of the server of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace kerbo::plattform::x11 {

class Vordergrundmeldung {
  public:
    // The announcements counted so far while the stream follows them; none while it does not, and then only the
    // server can tell. A new start counts as an announcement: what came in between is unknown.
    std::optional<std::uint64_t> stand() const {
        if (!verfolgt_.load(std::memory_order_acquire)) return std::nullopt;
        return zaehler_.load(std::memory_order_acquire);
    }
    void verfolgen(bool an) {
        if (an) zaehler_.fetch_add(1, std::memory_order_acq_rel);
        verfolgt_.store(an, std::memory_order_release);
    }
    void gemeldet() { zaehler_.fetch_add(1, std::memory_order_acq_rel); }

  private:
    std::atomic<std::uint64_t> zaehler_ = 0;
    std::atomic<bool> verfolgt_ = false;
};

}  // namespace kerbo::plattform::x11

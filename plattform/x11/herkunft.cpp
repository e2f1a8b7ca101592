// Where a key event of the stream came from.
#include "plattform/x11/herkunft.hpp"

#include <algorithm>

namespace kerbo::plattform::x11 {
namespace {

// Server times wrap after 49 days; a difference tells which of two is earlier.
bool frueher(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

// Device events that no stream event claimed within this many are dropped, so the queue stays small.
constexpr std::size_t hoechstens = 512;

}  // namespace

void Rohabgleich::hinzufuegen(const Rohtaste& roh) {
    rohe_.push_back(roh);
    if (rohe_.size() > hoechstens) rohe_.pop_front();
}

std::optional<int> Rohabgleich::quelle(std::uint8_t keycode, bool losgelassen, std::uint32_t zeit) {
    const auto treffer = std::ranges::find_if(rohe_, [&](const Rohtaste& r) {
        return r.keycode == keycode && r.losgelassen == losgelassen && r.zeit == zeit;
    });
    if (treffer == rohe_.end()) {
        // Earlier device events can no longer find their stream event: stream times never go back.
        while (!rohe_.empty() && frueher(rohe_.front().zeit, zeit)) rohe_.pop_front();
        return std::nullopt;
    }
    const int quelle = treffer->quelle;
    rohe_.erase(rohe_.begin(), std::next(treffer));
    return quelle;
}

void Sendebuch::eintragen(std::uint8_t keycode, bool losgelassen, Zeitpunkt jetzt) {
    std::lock_guard sperre(sperre_);
    eintraege_.push_back({keycode, losgelassen, jetzt});
}

bool Sendebuch::abhaken(std::uint8_t keycode, bool losgelassen, Zeitpunkt jetzt) {
    std::lock_guard sperre(sperre_);
    while (!eintraege_.empty() && jetzt - eintraege_.front().zeit > haltbarkeit) eintraege_.pop_front();
    if (eintraege_.empty() || eintraege_.front().keycode != keycode || eintraege_.front().losgelassen != losgelassen)
        return false;
    eintraege_.pop_front();
    return true;
}

}  // namespace kerbo::plattform::x11

// The request channel: a queue under a mutex, with a count of the senders so that the receiver learns when it
// closes.
#include "app/konto/konto/anstoss.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kerbo::app {

struct Anstosskanal {
    std::mutex sperre;
    std::condition_variable signal;
    std::deque<Anstoss> warteschlange;
    std::size_t sender = 0;
    bool empfaenger = true;
    // The deadline the receiver waits for, and whether the wecker found it passed.
    std::optional<std::chrono::steady_clock::time_point> frist;
    bool geweckt = false;
};

AnstossSender::AnstossSender(std::shared_ptr<Anstosskanal> kanal) : kanal_(std::move(kanal)) {
    if (!kanal_) return;  // a copy of a moved-from sender
    std::lock_guard sperre(kanal_->sperre);
    ++kanal_->sender;
}

AnstossSender::AnstossSender(const AnstossSender& anderer) : AnstossSender(anderer.kanal_) {}

AnstossSender& AnstossSender::operator=(const AnstossSender& anderer) {
    AnstossSender kopie(anderer);
    std::swap(kanal_, kopie.kanal_);
    return *this;
}

AnstossSender& AnstossSender::operator=(AnstossSender&& anderer) noexcept {
    AnstossSender genommen(std::move(anderer));
    std::swap(kanal_, genommen.kanal_);
    return *this;
}

AnstossSender::~AnstossSender() {
    if (!kanal_) return;  // moved from
    {
        std::lock_guard sperre(kanal_->sperre);
        --kanal_->sender;
    }
    kanal_->signal.notify_all();
}

bool AnstossSender::senden(Anstoss anstoss) const {
    if (!kanal_) return false;
    {
        std::lock_guard sperre(kanal_->sperre);
        if (!kanal_->empfaenger) return false;
        kanal_->warteschlange.push_back(anstoss);
    }
    kanal_->signal.notify_all();
    return true;
}

bool AnstossSender::auf_ruhe_warten(std::chrono::milliseconds grenze) const {
    if (!kanal_) return false;
    std::unique_lock sperre(kanal_->sperre);
    return kanal_->signal.wait_for(sperre, grenze, [&] {
        return !kanal_->empfaenger || (kanal_->frist.has_value() && kanal_->warteschlange.empty());
    });
}

AnstossEmpfaenger::AnstossEmpfaenger(std::shared_ptr<Anstosskanal> kanal) : kanal_(std::move(kanal)) {}

AnstossEmpfaenger::~AnstossEmpfaenger() {
    if (!kanal_) return;  // moved from
    {
        std::lock_guard sperre(kanal_->sperre);
        kanal_->empfaenger = false;
        kanal_->warteschlange.clear();
    }
    kanal_->signal.notify_all();  // the wecker ends
}

std::optional<Anstoss> AnstossEmpfaenger::empfangen_bis(std::chrono::steady_clock::time_point bis) {
    std::unique_lock sperre(kanal_->sperre);
    kanal_->signal.wait_until(sperre, bis, [&] { return !kanal_->warteschlange.empty() || kanal_->sender == 0; });
    if (kanal_->warteschlange.empty()) return std::nullopt;
    const Anstoss anstoss = kanal_->warteschlange.front();
    kanal_->warteschlange.pop_front();
    return anstoss;
}

std::optional<Anstoss> AnstossEmpfaenger::sofort() {
    return empfangen_bis(std::chrono::steady_clock::time_point::min());
}

bool AnstossEmpfaenger::geschlossen() const {
    std::lock_guard sperre(kanal_->sperre);
    return kanal_->sender == 0 && kanal_->warteschlange.empty();
}

Empfangen AnstossEmpfaenger::warten_bis(std::chrono::steady_clock::time_point frist) {
    std::unique_lock sperre(kanal_->sperre);
    kanal_->frist = frist;
    kanal_->geweckt = false;
    kanal_->signal.notify_all();
    kanal_->signal.wait(sperre,
                        [&] { return !kanal_->warteschlange.empty() || kanal_->sender == 0 || kanal_->geweckt; });
    kanal_->frist.reset();
    const bool geweckt = std::exchange(kanal_->geweckt, false);
    if (!kanal_->warteschlange.empty()) {
        const Anstoss anstoss = kanal_->warteschlange.front();
        kanal_->warteschlange.pop_front();
        return {.anstoss = anstoss};
    }
    return {.anstoss = std::nullopt, .geschlossen = !geweckt};
}

void AnstossWecker::laufen(plattform::Uhr& uhr) {
    std::unique_lock sperre(kanal_->sperre);
    while (kanal_->empfaenger) {
        if (!kanal_->frist) {
            kanal_->signal.wait(sperre, [&] { return kanal_->frist.has_value() || !kanal_->empfaenger; });
            continue;
        }
        const auto frist = *kanal_->frist;
        const auto jetzt = uhr.jetzt();
        if (jetzt >= frist) {
            kanal_->frist.reset();
            kanal_->geweckt = true;
            kanal_->signal.notify_all();
            continue;
        }
        // The receiver may take a request and set a later deadline meanwhile: the next pass sleeps on to that.
        sperre.unlock();
        uhr.schlafen(std::chrono::ceil<std::chrono::milliseconds>(frist - jetzt));
        sperre.lock();
    }
}

std::pair<AnstossSender, AnstossEmpfaenger> anstosskanal_neu() {
    auto kanal = std::make_shared<Anstosskanal>();
    return {AnstossSender(kanal), AnstossEmpfaenger(kanal)};
}

}  // namespace kerbo::app

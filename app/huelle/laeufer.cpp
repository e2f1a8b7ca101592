// Answer channels and the task runner for the page commands that wait.
#include "app/huelle/laeufer.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace kerbo::app {

Antwortkanal::Antwortkanal(Empfaenger empfaenger) : empfaenger_(std::move(empfaenger)) {}

Antwortkanal::Antwortkanal(Antwortkanal&& anderer) noexcept : empfaenger_(std::exchange(anderer.empfaenger_, {})) {}

Antwortkanal& Antwortkanal::operator=(Antwortkanal&& anderer) noexcept {
    if (this != &anderer) {
        if (empfaenger_) antworten(std::unexpected(std::string(antwort_intern)));
        empfaenger_ = std::exchange(anderer.empfaenger_, {});
    }
    return *this;
}

Antwortkanal::~Antwortkanal() {
    if (empfaenger_) antworten(std::unexpected(std::string(antwort_intern)));
}

void Antwortkanal::antworten(Befehlsergebnis ergebnis) {
    if (!empfaenger_) return;
    Empfaenger empfaenger = std::exchange(empfaenger_, {});
    empfaenger(std::move(ergebnis));
}

struct Aufgabenlaeufer::Zustand {
    std::mutex sperre;
    std::condition_variable leer;
    std::size_t laufend = 0;

    void fertig() {
        std::lock_guard lock(sperre);
        if (--laufend == 0) leer.notify_all();
    }
};

Aufgabenlaeufer::Aufgabenlaeufer() : zustand_(std::make_shared<Zustand>()) {}

void Aufgabenlaeufer::starten(Aufgabe aufgabe) const {
    {
        std::lock_guard lock(zustand_->sperre);
        ++zustand_->laufend;
    }
    try {
        std::thread([zustand = zustand_, aufgabe = std::move(aufgabe)]() mutable {
            try {
                aufgabe();
            } catch (...) {
                // The task's own clean-up (its answer channel) reports the abnormal end.
            }
            aufgabe = nullptr;
            zustand->fertig();
        }).detach();
    } catch (...) {
        // std::thread released the task unrun (and with it its answer channel).
        zustand_->fertig();
    }
}

std::size_t Aufgabenlaeufer::laufend() const {
    std::lock_guard lock(zustand_->sperre);
    return zustand_->laufend;
}

bool Aufgabenlaeufer::warten_bis_leer(std::chrono::milliseconds grenze) const {
    std::unique_lock lock(zustand_->sperre);
    return zustand_->leer.wait_for(lock, grenze, [this] { return zustand_->laufend == 0; });
}

}  // namespace kerbo::app

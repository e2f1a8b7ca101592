// Counts the calls of a folder watcher's handler and waits for them, for the watcher's tests on every platform. A
// held handler waits until released before it counts: it keeps the watcher's thread busy while changes pile up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "plattform/ordnerbeobachter.hpp"

namespace kerbo::test {

class Meldungen {
  public:
    enum Art { frei, aufgehalten };

    explicit Meldungen(Art art = frei) : frei_(art == frei) {}

    plattform::Aenderungsmelder melder() {
        return [this] {
            std::unique_lock warten(sperre_);
            bedingung_.wait(warten, [&] { return frei_; });
            ++zahl_;
            bedingung_.notify_all();
        };
    }

    void freigeben() {
        {
            std::lock_guard gesperrt(sperre_);
            frei_ = true;
        }
        bedingung_.notify_all();
    }

    // Releases a held handler when it ends: declared after the watcher, so that a test that ends early never
    // leaves the watcher's thread waiting while the watcher is released.
    class Freigabe {
      public:
        explicit Freigabe(Meldungen& meldungen) : meldungen_(meldungen) {}
        ~Freigabe() { meldungen_.freigeben(); }
        Freigabe(const Freigabe&) = delete;
        Freigabe& operator=(const Freigabe&) = delete;

      private:
        Meldungen& meldungen_;
    };

    // Whether a call came after the n-th: waits at most `grenze`, and then for calls still under way.
    bool nach(int n, std::chrono::milliseconds grenze) {
        std::unique_lock warten(sperre_);
        const bool gekommen = bedingung_.wait_for(warten, grenze, [&] { return zahl_ > n; });
        ruhe_abwarten(warten, std::chrono::milliseconds(100));
        return gekommen;
    }

    // The number of calls once none has come for `ruhe`.
    int ruhig(std::chrono::milliseconds ruhe) {
        std::unique_lock warten(sperre_);
        ruhe_abwarten(warten, ruhe);
        return zahl_;
    }

    int zahl() {
        std::lock_guard gesperrt(sperre_);
        return zahl_;
    }

  private:
    void ruhe_abwarten(std::unique_lock<std::mutex>& warten, std::chrono::milliseconds ruhe) {
        for (int gesehen = zahl_; bedingung_.wait_for(warten, ruhe, [&] { return zahl_ != gesehen; });
             gesehen = zahl_) {
        }
    }

    std::mutex sperre_;
    std::condition_variable bedingung_;
    bool frei_;
    int zahl_ = 0;
};

}  // namespace kerbo::test

// The inotify folder watcher on its own: notifications lost to a full queue still leave every folder watched.
#include "plattform/ordnerbeobachter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::plattform {
namespace {

using namespace std::chrono_literals;

TEST(Ordnerbeobachter, AfterLostNotificationsFoldersCreatedMeanwhileAreWatched) {
    std::size_t grenze = 16384;
    if (std::ifstream quelle("/proc/sys/fs/inotify/max_queued_events"); quelle) quelle >> grenze;
    if (grenze > 200000) GTEST_SKIP() << "the kernel's queue is too long to fill here";

    test::TempOrdner ordner;
    std::filesystem::create_directory(ordner / "viele");
    std::mutex sperre;
    std::condition_variable bedingung;
    bool frei = false;
    int meldungen = 0;
    auto beobachter = ordner_beobachten(ordner.pfad(), [&] {
        std::unique_lock warten(sperre);
        bedingung.wait(warten, [&] { return frei; });
        ++meldungen;
        bedingung.notify_all();
    });
    ASSERT_TRUE(beobachter);
    const auto freigeben = [&] {
        {
            std::lock_guard gesperrt(sperre);
            frei = true;
        }
        bedingung.notify_all();
    };
    struct Freigabe {
        std::function<void()> aufruf;
        ~Freigabe() { aufruf(); }
    } freigabe{freigeben};

    // The first notification holds the watcher's thread while the kernel's queue overflows behind it; the new
    // folder's own notification is among those lost.
    for (std::size_t i = 0; i < grenze / 2 + 2000; ++i)
        ordner.datei(std::filesystem::path("viele") / std::to_string(i));
    std::filesystem::create_directories(ordner / "Neu" / "tief");
    freigeben();
    // Every notification that was queued is handled once none has come for a while.
    int vorher = 0;
    {
        std::unique_lock warten(sperre);
        for (vorher = meldungen; bedingung.wait_for(warten, 300ms, [&] { return meldungen != vorher; });
             vorher = meldungen) {
        }
    }
    ordner.datei("Neu/tief/x.md", "x");
    std::unique_lock warten(sperre);
    EXPECT_TRUE(bedingung.wait_for(warten, 5s, [&] { return meldungen > vorher; }));
}

}  // namespace
}  // namespace kerbo::plattform

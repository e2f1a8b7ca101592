// The inotify folder watcher on its own: what it watches, and that notifications lost to a full queue still leave
// every group folder watched.
#include "plattform/ordnerbeobachter.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "tests/gemeinsam/meldungen.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::plattform {
namespace {

using namespace std::chrono_literals;

// Only what the loader reads is watched: the base folder and the group folders directly in it, a linked one
// included; nothing deeper, so a link to a large tree inside a group costs nothing.
TEST(Ordnerbeobachter, WatchesTheBaseFolderAndItsGroupFoldersOnly) {
    test::TempOrdner basis;
    test::TempOrdner draussen;
    std::filesystem::create_directories(basis / "G" / "tief");
    std::filesystem::create_directories(basis / ".git");
    std::filesystem::create_directories(draussen / "A" / "B");
    std::filesystem::create_directory_symlink(draussen / "A", basis / "Link");
    std::filesystem::create_directory_symlink(draussen.pfad(), basis / "G" / "verweis");
    test::Meldungen meldungen;
    auto beobachter = ordner_beobachten(basis.pfad(), meldungen.melder());
    ASSERT_TRUE(beobachter);

    struct Fall {
        std::string_view name;
        std::function<void()> aendern;
        bool gesehen;
    };
    const Fall faelle[] = {
        {"a file in the base folder", [&] { basis.datei("x.md"); }, true},
        {"a snippet in a group", [&] { basis.datei("G/a.md"); }, true},
        {"a file in a group's subfolder", [&] { basis.datei("G/tief/a.md"); }, false},
        {"a file in a hidden folder", [&] { basis.datei(".git/a"); }, false},
        {"a snippet in a linked group", [&] { draussen.datei("A/a.md"); }, true},
        {"a file below a linked group", [&] { draussen.datei("A/B/a.md"); }, false},
        {"a file reached through a link inside a group", [&] { draussen.datei("c.md"); }, false},
        {"a new group", [&] { std::filesystem::create_directory(basis / "Neu"); }, true},
        {"a snippet in the new group", [&] { basis.datei("Neu/a.md"); }, true},
        {"a subfolder of the new group", [&] { std::filesystem::create_directory(basis / "Neu" / "tief"); }, true},
        {"a file in that subfolder", [&] { basis.datei("Neu/tief/a.md"); }, false},
        {"a group renamed", [&] { std::filesystem::rename(basis / "Neu", basis / "Umbenannt"); }, true},
        {"a snippet in the renamed group", [&] { basis.datei("Umbenannt/b.md"); }, true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const int vorher = meldungen.zahl();
        fall.aendern();
        EXPECT_EQ(meldungen.nach(vorher, fall.gesehen ? 5000ms : 200ms), fall.gesehen);
    }
}

TEST(Ordnerbeobachter, AFolderThatCannotBeWatchedGivesTheSystemsError) {
    test::TempOrdner ordner;
    const auto datei = ordner.datei("datei", "x");
    struct Fall {
        std::string_view name;
        std::filesystem::path pfad;
        std::errc fehler;
    };
    const Fall faelle[] = {
        {"missing", ordner / "fehlt", std::errc::no_such_file_or_directory},
        {"a file", datei, std::errc::not_a_directory},
        {"a path through a file", datei / "unter", std::errc::not_a_directory},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto beobachter = ordner_beobachten(fall.pfad, [] {});
        ASSERT_FALSE(beobachter);
        EXPECT_EQ(beobachter.error(), fall.fehler);
    }
}

// Out of file descriptors, no watching instance can be made: the error says so. Tried in a child process, whose
// limit can be lowered without touching this one.
TEST(Ordnerbeobachter, TheSystemsLimitsAreErrorsToo) {
    GTEST_FLAG_SET(death_test_style, "fast");
    test::TempOrdner ordner;
    const auto versuchen = [&] {
        rlimit grenze{};
        if (::getrlimit(RLIMIT_NOFILE, &grenze) != 0) std::exit(2);
        rlimit eng = grenze;
        eng.rlim_cur = 0;
        if (::setrlimit(RLIMIT_NOFILE, &eng) != 0) std::exit(2);
        const auto beobachter = ordner_beobachten(ordner.pfad(), [] {});
        // The limit goes back before anything else runs: the child's own exit needs files too.
        ::setrlimit(RLIMIT_NOFILE, &grenze);
        std::fprintf(stderr, "%s\n", beobachter ? "beobachtet" : beobachter.error().message().c_str());
        std::exit(beobachter ? 1 : 0);
    };
    EXPECT_EXIT(versuchen(), ::testing::ExitedWithCode(0), "Too many open files\n");
}

TEST(Ordnerbeobachter, AfterLostNotificationsFoldersCreatedMeanwhileAreWatched) {
    std::size_t grenze = 16384;
    if (std::ifstream quelle("/proc/sys/fs/inotify/max_queued_events"); quelle) quelle >> grenze;
    if (grenze > 200000) GTEST_SKIP() << "the kernel's queue is too long to fill here";

    test::TempOrdner ordner;
    std::filesystem::create_directory(ordner / "viele");
    test::Meldungen meldungen(test::Meldungen::aufgehalten);
    auto beobachter = ordner_beobachten(ordner.pfad(), meldungen.melder());
    ASSERT_TRUE(beobachter);
    const test::Meldungen::Freigabe freigabe(meldungen);

    // The first notification holds the watcher's thread while the kernel's queue overflows behind it; the new
    // folder's own notification is among those lost.
    for (std::size_t i = 0; i < grenze / 2 + 2000; ++i)
        ordner.datei(std::filesystem::path("viele") / std::to_string(i));
    std::filesystem::create_directories(ordner / "Neu");
    meldungen.freigeben();
    // Every notification that was queued is handled once none has come for a while.
    const int vorher = meldungen.ruhig(300ms);
    ordner.datei("Neu/x.md", "x");
    EXPECT_TRUE(meldungen.nach(vorher, 5s));
}

}  // namespace
}  // namespace kerbo::plattform

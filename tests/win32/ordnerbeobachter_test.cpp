// The folder watcher on Windows: the base folder and its group folders are watched and nothing deeper, groups that
// come later too; what cannot be watched gives the system's error; changes that pile up while the handler is busy
// leave every group watched.
#include "plattform/ordnerbeobachter.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "tests/gemeinsam/meldungen.hpp"
#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32::test {
namespace {

void schreiben(const std::filesystem::path& datei, std::string_view text = "x") {
    std::ofstream(datei, std::ios::binary) << text;
}

TEST(WindowsOrdnerbeobachter, WatchesTheBaseFolderAndItsGroupFoldersOnly) {
    TempOrdner ordner;
    const std::filesystem::path& basis = ordner.pfad();
    // A name beyond the ANSI code page and the BMP: paths stay wide all the way.
    const std::filesystem::path gruppe = basis / L"Grüße \U0001F600";
    std::filesystem::create_directories(gruppe / L"tief");
    std::filesystem::create_directories(basis / L".git");
    schreiben(gruppe / L"alt.md");
    kerbo::test::Meldungen meldungen;
    auto beobachter = ordner_beobachten(basis, meldungen.melder());
    ASSERT_TRUE(beobachter) << beobachter.error().message();

    struct Fall {
        std::string_view name;
        std::function<void()> aendern;
        bool gesehen;
    };
    const Fall faelle[] = {
        {"a file in the base folder", [&] { schreiben(basis / L"x.md"); }, true},
        {"a snippet in a group", [&] { schreiben(gruppe / L"a.md"); }, true},
        {"a snippet changed", [&] { schreiben(gruppe / L"alt.md", "neu"); }, true},
        {"a file in a group's subfolder", [&] { schreiben(gruppe / L"tief" / L"a.md"); }, false},
        {"a file in a hidden folder", [&] { schreiben(basis / L".git" / L"a"); }, false},
        {"a new group", [&] { std::filesystem::create_directory(basis / L"Neu"); }, true},
        {"a snippet in the new group", [&] { schreiben(basis / L"Neu" / L"a.md"); }, true},
        {"a subfolder of the new group", [&] { std::filesystem::create_directory(basis / L"Neu" / L"tief"); }, true},
        {"a file in that subfolder", [&] { schreiben(basis / L"Neu" / L"tief" / L"a.md"); }, false},
        {"a group renamed", [&] { std::filesystem::rename(basis / L"Neu", basis / L"Umbenannt"); }, true},
        {"a snippet in the renamed group", [&] { schreiben(basis / L"Umbenannt" / L"b.md"); }, true},
        {"a snippet removed", [&] { std::filesystem::remove(gruppe / L"a.md"); }, true},
        // Wine keeps a removed folder as long as a handle to it is open, and tells that handle's watch nothing: a
        // folder made again under the same name is not tried here.
        {"a group removed", [&] { std::filesystem::remove_all(basis / L"Umbenannt"); }, true},
        {"a file in the base folder after that", [&] { schreiben(basis / L"z.md"); }, true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const int vorher = meldungen.zahl();
        fall.aendern();
        EXPECT_EQ(meldungen.nach(vorher, fall.gesehen ? grenze : 200ms), fall.gesehen);
    }

    // Once released, nothing more is reported.
    beobachter->reset();
    const int danach = meldungen.zahl();
    schreiben(basis / L"y.md");
    schreiben(gruppe / L"y.md");
    EXPECT_FALSE(meldungen.nach(danach, 200ms));
}

TEST(WindowsOrdnerbeobachter, AFolderThatCannotBeWatchedGivesTheSystemsError) {
    TempOrdner ordner;
    const std::filesystem::path datei = ordner.pfad() / L"datei";
    schreiben(datei);
    struct Fall {
        std::string_view name;
        std::filesystem::path pfad;
        std::errc fehler;
    };
    const Fall faelle[] = {
        {"missing", ordner.pfad() / L"fehlt", std::errc::no_such_file_or_directory},
        {"missing on the way", ordner.pfad() / L"fehlt" / L"unter", std::errc::no_such_file_or_directory},
        {"a file", datei, std::errc::not_a_directory},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto beobachter = ordner_beobachten(fall.pfad, [] {});
        ASSERT_FALSE(beobachter);
        EXPECT_EQ(beobachter.error(), fall.fehler) << beobachter.error().message();
    }
}

TEST(WindowsOrdnerbeobachter, ChangesPilingUpWhileBusyLeaveNewGroupsWatched) {
    TempOrdner ordner;
    const std::filesystem::path& basis = ordner.pfad();
    kerbo::test::Meldungen meldungen(kerbo::test::Meldungen::aufgehalten);
    auto beobachter = ordner_beobachten(basis, meldungen.melder());
    ASSERT_TRUE(beobachter);
    const kerbo::test::Meldungen::Freigabe freigabe(meldungen);

    // The first notification holds the watcher's thread while far more changes than one read's buffer holds pile
    // up behind it (Windows drops them and says so; Wine keeps them all); the new group's own notification is
    // among them.
    for (int i = 0; i < 600; ++i) schreiben(basis / (L"ein-langer-dateiname-" + std::to_wstring(i) + L".md"));
    std::filesystem::create_directory(basis / L"Neu");
    meldungen.freigeben();
    // Every notification that was queued is handled once none has come for a while.
    const int vorher = meldungen.ruhig(300ms);
    schreiben(basis / L"Neu" / L"x.md");
    EXPECT_TRUE(meldungen.nach(vorher, grenze));
}

}  // namespace
}  // namespace kerbo::plattform::win32::test

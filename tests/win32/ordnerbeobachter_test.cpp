// The folder watcher on Windows: changes anywhere below the folder, in folders made later too, are reported; no
// watcher for what is not a folder.
#include "plattform/ordnerbeobachter.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32::test {
namespace {

TEST(WindowsOrdnerbeobachter, ReportsChangesAnywhereBelowTheFolder) {
    TempOrdner ordner;
    std::atomic<int> meldungen = 0;
    auto beobachter = ordner_beobachten(ordner.pfad(), [&] { ++meldungen; });
    ASSERT_NE(beobachter, nullptr);

    struct Schritt {
        std::string_view name;
        std::function<void()> aenderung;
    };
    const std::filesystem::path gruppe = ordner.pfad() / L"Grüße \U0001F600";
    const Schritt schritte[] = {
        {"a file made", [&] { std::ofstream(ordner.pfad() / L"a.md") << "a"; }},
        {"a folder made", [&] { std::filesystem::create_directory(gruppe); }},
        {"a file in the new folder", [&] { std::ofstream(gruppe / L"b.md") << "b"; }},
        {"a file in the new folder renamed", [&] { std::filesystem::rename(gruppe / L"b.md", gruppe / L"c.md"); }},
        {"a file removed", [&] { std::filesystem::remove(ordner.pfad() / L"a.md"); }},
    };
    for (const Schritt& schritt : schritte) {
        SCOPED_TRACE(std::string(schritt.name));
        const int vorher = meldungen;
        schritt.aenderung();
        EXPECT_TRUE(warten_bis([&] { return meldungen > vorher; }));
    }
    beobachter.reset();
}

TEST(WindowsOrdnerbeobachter, NothingToWatchButAFolder) {
    TempOrdner ordner;
    std::ofstream(ordner.pfad() / L"datei") << "x";
    EXPECT_EQ(ordner_beobachten(ordner.pfad() / L"fehlt", [] {}), nullptr);
    EXPECT_EQ(ordner_beobachten(ordner.pfad() / L"datei", [] {}), nullptr);
}

}  // namespace
}  // namespace kerbo::plattform::win32::test

// The recycle bin: a file and a folder with names outside the ANSI code page leave their place, and the first path
// that is not there stops the rest with the system's text.
#include "plattform/papierkorb.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32::test {
namespace {

// Wine keeps the recycle bin in the home folder's trash, as the Linux desktop does; Wine names that home folder
// in WINEHOMEDIR, as an NT path (a drive path after "\??\"). Empty elsewhere.
std::filesystem::path muelleimer() {
    const wchar_t* heim = _wgetenv(L"WINEHOMEDIR");
    if (heim == nullptr) return {};
    std::wstring pfad = heim;
    if (pfad.starts_with(L"\\??\\")) pfad.erase(0, 4);
    return std::filesystem::path(pfad) / L".local" / L"share" / L"Trash" / L"files";
}

void anlegen(const std::filesystem::path& datei, std::string_view inhalt) {
    std::ofstream(datei, std::ios::binary) << inhalt;
}

TEST(WindowsPapierkorb, MovesFilesAndFoldersToTheRecycleBin) {
    TempOrdner ordner;
    const std::filesystem::path datei = ordner.pfad() / L"Grüße \U0001F600.md";
    const std::filesystem::path gruppe = ordner.pfad() / L"Прога";
    anlegen(datei, "---\ntitle: x\n---\n");
    std::filesystem::create_directory(gruppe);
    anlegen(gruppe / L"a.md", "a");

    const auto ergebnis = in_den_papierkorb({datei, gruppe});
    ASSERT_TRUE(ergebnis) << ergebnis.error();
    EXPECT_FALSE(std::filesystem::exists(datei));
    EXPECT_FALSE(std::filesystem::exists(gruppe));
    EXPECT_TRUE(std::filesystem::is_empty(ordner.pfad()));
    // Not deleted for good: the bin holds both, the folder with its file.
    ASSERT_FALSE(muelleimer().empty());
    EXPECT_TRUE(std::filesystem::exists(muelleimer() / datei.filename()));
    EXPECT_TRUE(std::filesystem::exists(muelleimer() / gruppe.filename() / L"a.md"));
}

TEST(WindowsPapierkorb, AMissingPathStopsWithTheSystemsText) {
    TempOrdner ordner;
    const std::filesystem::path erste = ordner.pfad() / L"erste.md";
    const std::filesystem::path fehlt = ordner.pfad() / L"fehlt.md";
    const std::filesystem::path dritte = ordner.pfad() / L"dritte.md";
    anlegen(erste, "1");
    anlegen(dritte, "3");

    const auto ergebnis = in_den_papierkorb({erste, fehlt, dritte});
    ASSERT_FALSE(ergebnis);
    EXPECT_TRUE(ergebnis.error().ends_with("(os error 2)")) << ergebnis.error();
    EXPECT_FALSE(std::filesystem::exists(erste));
    EXPECT_TRUE(std::filesystem::exists(dritte));
}

}  // namespace
}  // namespace kerbo::plattform::win32::test

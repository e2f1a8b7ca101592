// Windows and processes: another program's window in front with its process and image path (also a path outside
// the ANSI code page), activation back to it, and a closed window that is never activated.
#include "plattform/win32/fenster.hpp"

#include <gtest/gtest.h>

#include "plattform/win32/text.hpp"
#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32::test {
namespace {

// The window in front once it belongs to the process.
std::optional<Fensterkennung> vorn_von(Fenster& fenster, std::uint32_t pid) {
    std::optional<Fensterkennung> gefunden;
    warten_bis(
        [&] {
            gefunden = fenster.vorn();
            return gefunden && fenster.prozess(*gefunden) == pid;
        },
        grenze);
    if (gefunden && fenster.prozess(*gefunden) == pid) return gefunden;
    return std::nullopt;
}

TEST(WindowsFenster, TheProgramInFrontWithItsProcessAndImagePath) {
    TempOrdner ordner;
    const std::filesystem::path ablage = ordner.pfad() / L"Zoë Прога \U0001F600";
    std::filesystem::create_directory(ablage);
    const std::filesystem::path programm = ablage / L"gegenstelle.exe";
    std::filesystem::copy_file(gegenstelle_pfad(), programm);

    const auto fenster = windows_fenster();
    Gegenstelle andere(L"fenster", {}, programm);
    const auto vorn = vorn_von(*fenster, andere.pid());
    ASSERT_TRUE(vorn);
    const auto pfad = fenster->programmpfad(andere.pid());
    ASSERT_TRUE(pfad);
    EXPECT_EQ(std::filesystem::path(win32::utf16(*pfad)), std::filesystem::canonical(programm));
    EXPECT_EQ(fenster->programmpfad(fenster->eigene_pid()),
              utf8(std::filesystem::canonical(programmordner() / L"win32_desktop_tests.exe").native()));
    EXPECT_EQ(fenster->eigene_pid(), GetCurrentProcessId());
    EXPECT_EQ(fenster->programmpfad(0x7FFFFFF0), std::nullopt);
}

TEST(WindowsFenster, FocusGoesBackToAWindowButNotToAClosedOne) {
    const auto fenster = windows_fenster();
    Gegenstelle erste(L"fenster");
    const auto a = vorn_von(*fenster, erste.pid());
    ASSERT_TRUE(a);
    Gegenstelle zweite(L"fenster");
    const auto b = vorn_von(*fenster, zweite.pid());
    ASSERT_TRUE(b);

    // The window's own thread completes the activation.
    EXPECT_TRUE(fenster->nach_vorn(*a));
    EXPECT_TRUE(warten_bis([&] { return fenster->vorn() == a; }, grenze));

    erste.beenden();
    EXPECT_TRUE(warten_bis([&] { return fenster->prozess(*a) == 0; }, grenze));
    EXPECT_TRUE(fenster->nach_vorn(*b));
    EXPECT_TRUE(warten_bis([&] { return fenster->vorn() == b; }, grenze));
    EXPECT_FALSE(fenster->nach_vorn(*a));
    EXPECT_EQ(fenster->vorn(), b);
}

}  // namespace
}  // namespace kerbo::plattform::win32::test

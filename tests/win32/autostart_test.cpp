// Start at log-on: the Run value holds the quoted program path, also one outside the ANSI code page, is replaced,
// and removed (also when there is none).
#include "plattform/win32/autostart.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace kerbo::plattform::win32 {
namespace {

constexpr const wchar_t* run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::optional<std::wstring> run_wert(const wchar_t* name) {
    wchar_t wert[2048] = {};
    DWORD groesse = sizeof(wert);
    if (RegGetValueW(HKEY_CURRENT_USER, run, name, RRF_RT_REG_SZ, nullptr, wert, &groesse) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(wert);
}

TEST(WindowsAutostart, TheRunValueHoldsTheQuotedProgramPath) {
    const auto eintrag = windows_autostart("kerbo-test");
    const std::filesystem::path alt = L"C:\\Program Files\\kerbo alt\\kerbo.exe";
    const std::filesystem::path neu = L"C:\\Users\\Zoë\\Прога \U0001F600\\kerbo.exe";

    ASSERT_TRUE(eintrag->eintragen(alt));
    EXPECT_EQ(run_wert(L"kerbo-test"), L"\"C:\\Program Files\\kerbo alt\\kerbo.exe\"");
    ASSERT_TRUE(eintrag->eintragen(neu));
    EXPECT_EQ(run_wert(L"kerbo-test"), L"\"" + neu.native() + L"\"");

    EXPECT_TRUE(eintrag->entfernen());
    EXPECT_EQ(run_wert(L"kerbo-test"), std::nullopt);
    EXPECT_TRUE(eintrag->entfernen());
}

TEST(WindowsAutostart, OtherValuesOfTheRunKeyStay) {
    const auto unserer = windows_autostart("kerbo-test-2");
    const auto fremder = windows_autostart("anderes-programm");
    ASSERT_TRUE(fremder->eintragen(L"C:\\anderes.exe"));
    ASSERT_TRUE(unserer->eintragen(L"C:\\kerbo.exe"));
    EXPECT_TRUE(unserer->entfernen());
    EXPECT_EQ(run_wert(L"anderes-programm"), L"\"C:\\anderes.exe\"");
    EXPECT_TRUE(fremder->entfernen());
}

}  // namespace
}  // namespace kerbo::plattform::win32

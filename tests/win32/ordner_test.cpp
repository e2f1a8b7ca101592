// Known folders, the environment read wide, and the preferred languages on Windows.
#include "plattform/ordner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "plattform/sprachen.hpp"
#include "plattform/umgebung.hpp"

namespace kerbo::plattform {
namespace {

Umgebungsleser aus(const std::map<std::string, std::string>& werte) {
    return [werte](std::string_view name) -> std::optional<std::string> {
        const auto wert = werte.find(std::string(name));
        if (wert == werte.end()) return std::nullopt;
        return wert->second;
    };
}

TEST(WindowsOrdner, ASetVariableWinsOtherwiseTheAccountsKnownFolders) {
    const std::filesystem::path profil = heimordner(aus({}));
    const std::filesystem::path lokal = lokale_daten_ordner(aus({}));
    const std::filesystem::path roaming = anwendungsdaten_ordner(aus({}));
    for (const auto& ordner : {profil, lokal, roaming}) {
        SCOPED_TRACE(ordner.string());
        EXPECT_TRUE(ordner.is_absolute());
        EXPECT_TRUE(std::filesystem::is_directory(ordner));
    }
    EXPECT_EQ(roaming.filename(), L"Roaming");
    EXPECT_EQ(lokal.filename(), L"Local");

    // Values are UTF-8; the folders keep every character, also outside the ANSI code page.
    const auto umgebung = aus({{"USERPROFILE", "C:\\Users\\Zo\xC3\xAB \xF0\x9F\x98\x80"},
                               {"LOCALAPPDATA", "D:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD0\xB0"},
                               {"HOME", "/home/a"}});
    EXPECT_EQ(heimordner(umgebung), std::filesystem::path(L"C:\\Users\\Zoë \U0001F600"));
    EXPECT_EQ(lokale_daten_ordner(umgebung), std::filesystem::path(L"D:\\Прога"));
    EXPECT_EQ(anwendungsdaten_ordner(umgebung), roaming);

    const auto leer = aus({{"USERPROFILE", ""}, {"LOCALAPPDATA", ""}});
    EXPECT_EQ(heimordner(leer), profil);
    EXPECT_EQ(lokale_daten_ordner(leer), lokal);
}

TEST(WindowsUmgebung, ValuesComeBackInUtf8) {
    ASSERT_EQ(_wputenv_s(L"KERBO_TEST_WERT", L"Zoë \U0001F600"), 0);
    EXPECT_EQ(umgebung_lesen("KERBO_TEST_WERT"), "Zo\xC3\xAB \xF0\x9F\x98\x80");
    EXPECT_EQ(umgebung_lesen("KERBO_TEST_FEHLT"), std::nullopt);
}

TEST(WindowsSprachen, TheUsersListWithoutRepeats) {
    const std::vector<std::string> liste = bevorzugte_sprachen();
    ASSERT_FALSE(liste.empty());
    for (const std::string& sprache : liste) {
        EXPECT_FALSE(sprache.empty());
        EXPECT_EQ(std::count(liste.begin(), liste.end(), sprache), 1) << sprache;
    }
    // The environment has no say on Windows.
    EXPECT_EQ(bevorzugte_sprachen(aus({{"LANGUAGE", "it"}, {"LANG", "it_IT.UTF-8"}})), liste);
}

}  // namespace
}  // namespace kerbo::plattform

// Known folders: the Windows variables win, then the XDG folders, then the home folder's defaults.
#include "plattform/ordner.hpp"

#include <gtest/gtest.h>

#include <map>

namespace kerbo::plattform {
namespace {

TEST(Ordner, FromTheEnvironment) {
    struct Fall {
        std::map<std::string, std::string> umgebung;
        std::filesystem::path heim, anwendungsdaten, lokal;
    };
    const Fall faelle[] = {
        {{{"HOME", "/home/a"}}, "/home/a", "/home/a/.config", "/home/a/.local/state"},
        {{{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "/state"}}, "/home/a", "/cfg", "/state"},
        {{{"HOME", "/home/a"}, {"USERPROFILE", "/p"}, {"LOCALAPPDATA", "/l"}, {"XDG_STATE_HOME", "/state"}},
         "/p",
         "/p/.config",
         "/l"},
        {{{"HOME", "/home/a"}, {"USERPROFILE", ""}, {"LOCALAPPDATA", ""}},
         "/home/a",
         "/home/a/.config",
         "/home/a/.local/state"},
        // A relative XDG folder is ignored, as the XDG rules ask.
        {{{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "rel"}}, "/home/a", "/home/a/.config", "/home/a/.local/state"},
    };
    for (const Fall& fall : faelle) {
        const Umgebungsleser umgebung = [&](std::string_view name) -> std::optional<std::string> {
            const auto wert = fall.umgebung.find(std::string(name));
            if (wert == fall.umgebung.end()) return std::nullopt;
            return wert->second;
        };
        EXPECT_EQ(heimordner(umgebung), fall.heim);
        EXPECT_EQ(anwendungsdaten_ordner(umgebung), fall.anwendungsdaten);
        EXPECT_EQ(lokale_daten_ordner(umgebung), fall.lokal);
    }
}

TEST(Ordner, WithoutHomeTheAccountsFolder) {
    const Umgebungsleser leer = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    // Running as any account, the password database names some absolute folder.
    EXPECT_TRUE(heimordner(leer).is_absolute());
}

}  // namespace
}  // namespace kerbo::plattform

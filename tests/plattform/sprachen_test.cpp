// Preferred languages read from the locale variables.
#include "plattform/sprachen.hpp"

#include <gtest/gtest.h>

#include <map>

namespace kerbo::plattform {
namespace {

TEST(Sprachen, FromTheLocaleVariables) {
    struct Fall {
        std::map<std::string, std::string> umgebung;
        std::vector<std::string> erwartet;
    };
    const Fall faelle[] = {
        {{}, {}},
        {{{"LANG", "de_CH.UTF-8@euro"}}, {"de-CH"}},
        {{{"LANGUAGE", "fr_CH:it:en_GB"}, {"LANG", "de_CH.UTF-8"}}, {"fr-CH", "it", "en-GB", "de-CH"}},
        {{{"LC_ALL", "it_IT.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, {"it-IT", "fr-FR", "de-DE"}},
        {{{"LANGUAGE", ":de::"}, {"LANG", "de.UTF-8"}}, {"de"}},
        {{{"LANG", ""}, {"LC_ALL", "C"}}, {"C"}},
    };
    for (const Fall& fall : faelle) {
        const auto liste = bevorzugte_sprachen([&](std::string_view name) -> std::optional<std::string> {
            const auto wert = fall.umgebung.find(std::string(name));
            if (wert == fall.umgebung.end()) return std::nullopt;
            return wert->second;
        });
        EXPECT_EQ(liste, fall.erwartet);
    }
}

}  // namespace
}  // namespace kerbo::plattform

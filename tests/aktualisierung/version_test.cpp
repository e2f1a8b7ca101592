// Semantic versions as the download service and the signatures write them, and RFC 3339 times.
#include "app/aktualisierung/version.hpp"

#include <gtest/gtest.h>

namespace kerbo::app {
namespace {

TEST(Version, LesenUndText) {
    struct Fall {
        std::string_view text;
        std::optional<std::string_view> kanonisch;
    };
    const Fall faelle[] = {
        {"0.2.0", "0.2.0"},
        {"1.2.3-rc.1+b.5", "1.2.3-rc.1+b.5"},
        {"1.0.0-alpha-1.x", "1.0.0-alpha-1.x"},
        {"1.0.0+001", "1.0.0+001"},  // build metadata may have leading zeros
        {"18446744073709551615.0.0", "18446744073709551615.0.0"},
        {"18446744073709551616.0.0", std::nullopt},
        {"01.0.0", std::nullopt},
        {"1.0.0-01", std::nullopt},
        {"1.0", std::nullopt},
        {"1.0.0.0", std::nullopt},
        {"1.0.0-", std::nullopt},
        {"1.0.0-a..b", std::nullopt},
        {"1.0.0+", std::nullopt},
        {"1.0.0-ä", std::nullopt},
        {"v1.0.0", std::nullopt},
        {" 1.0.0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        const auto version = version_lesen(fall.text);
        ASSERT_EQ(version.has_value(), fall.kanonisch.has_value());
        if (version) {
            EXPECT_EQ(version_text(*version), *fall.kanonisch);
        }
    }
    EXPECT_EQ(version_text(*version_lesen_ohne_v("vvv0.3.0")), "0.3.0");
    EXPECT_FALSE(version_lesen_ohne_v("V0.3.0"));
}

TEST(Version, Rangfolge) {
    // Each is lower than the next; build metadata never ranks.
    const std::string_view reihe[] = {"0.2.0-rc.1",
                                      "0.2.0",
                                      "0.2.1-alpha",
                                      "0.2.1-alpha.1",
                                      "0.2.1-alpha.beta",
                                      "0.2.1-beta",
                                      "0.2.1-beta.2",
                                      "0.2.1-beta.11",
                                      "0.2.1-rc.1",
                                      "0.2.1",
                                      "0.10.0",
                                      "1.0.0",
                                      "18446744073709551615.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(reihe); ++i) {
        SCOPED_TRACE(std::string(reihe[i]) + " < " + std::string(reihe[i + 1]));
        EXPECT_EQ(version_vergleichen(*version_lesen(reihe[i]), *version_lesen(reihe[i + 1])),
                  std::strong_ordering::less);
        EXPECT_EQ(version_vergleichen(*version_lesen(reihe[i + 1]), *version_lesen(reihe[i])),
                  std::strong_ordering::greater);
    }
    EXPECT_EQ(version_vergleichen(*version_lesen("0.3.0+a"), *version_lesen("0.3.0+b")), std::strong_ordering::equal);
    EXPECT_EQ(version_vergleichen(*version_lesen("0.2.0+build.9"), *version_lesen("0.2.0")),
              std::strong_ordering::equal);
}

TEST(Version, Rfc3339) {
    struct Fall {
        std::string_view text;
        bool gueltig;
    };
    const Fall faelle[] = {
        {"2025-03-14T09:30:00Z", true},
        {"2025-03-14t09:30:00z", true},
        {"2025-03-14T09:30:00.123456+01:00", true},
        {"2024-02-29T00:00:00-23:59", true},
        {"2016-12-31T23:59:60Z", true},
        {"2025-02-29T00:00:00Z", false},
        {"1900-02-29T00:00:00Z", false},
        {"2000-02-29T00:00:00Z", true},
        {"2025-13-01T00:00:00Z", false},
        {"2025-03-14T24:00:00Z", false},
        {"2025-03-14T09:60:00Z", false},
        {"2025-03-14T09:30:00", false},
        {"2025-03-14 09:30:00Z", false},
        {"2025-03-14T09:30:00.Z", false},
        {"2025-03-14T09:30:00+0100", false},
        {"2025-03-14", false},
        {"14.03.2025", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(rfc3339_gueltig(fall.text), fall.gueltig);
    }
}

}  // namespace
}  // namespace kerbo::app

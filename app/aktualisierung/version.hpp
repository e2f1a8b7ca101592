// Versions of the program as the download service and the signatures name them: semantic versions with their
// precedence, and the publication times in RFC 3339 form.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerbo::app {

struct Version {
    std::uint64_t haupt = 0;
    std::uint64_t neben = 0;
    std::uint64_t flick = 0;
    std::vector<std::string> vorab;  // pre-release identifiers
    std::vector<std::string> bau;    // build metadata, kept for the text only
};

// A strict semantic version ("1.2.3-rc.1+b5"): no leading zeros, no empty identifiers, numbers within 64 bits.
std::optional<Version> version_lesen(std::string_view text);

// The same after dropping any number of leading "v".
std::optional<Version> version_lesen_ohne_v(std::string_view text);
std::string_view ohne_v(std::string_view text);

// The canonical text, build metadata included.
std::string version_text(const Version& version);

// Precedence: numbers, then pre-release identifiers; build metadata never ranks two versions.
std::strong_ordering version_vergleichen(const Version& a, const Version& b);

// "2025-03-14T09:30:00Z", "2025-03-14t09:30:00.5+01:00": a full date, "T", a full time and an offset, every
// field within its range (leap days and a leap second included).
bool rfc3339_gueltig(std::string_view text);

}  // namespace kerbo::app

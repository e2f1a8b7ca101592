// The date and time macros: reading their argument, moving a date by an offset and formatting it in the
// four languages. Dates are local wall-clock times without a zone; only lokale_zeit looks at the zone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kerbo::kern {

// A local calendar date and wall-clock time, to the second.
using Datumzeit = std::chrono::local_seconds;

struct Versatz {
    std::int64_t sekunden = 0;
    std::int32_t monate = 0;
    bool operator==(const Versatz&) const = default;
};

struct DatumArgument {
    std::string format;
    Versatz versatz;
    bool operator==(const DatumArgument&) const = default;
};

// The machine's wall-clock time at that instant, by the process's time-zone rules (TZ). The caller reads
// the clock, so tests can fix both the instant and the zone.
Datumzeit lokale_zeit(std::chrono::system_clock::time_point zeitpunkt);

// None when the macro must stay literal text.
std::optional<DatumArgument> datum_argument_lesen(std::string_view argument);
// None also when a term is above 100000 or the sum of the terms overflows.
std::optional<Versatz> versatz_lesen(std::string_view text);

// Months first (day clamped to the target month), then seconds; a step whose result lies outside the
// years std::chrono::year can hold (-32767 to 32767) is left out.
Datumzeit versatz_anwenden(Datumzeit zeit, Versatz versatz);

// A time outside the representable range is formatted as the nearest representable one.
std::string datum_formatieren(Datumzeit zeit, std::string_view format, std::string_view sprache);

}  // namespace kerbo::kern

// The project's JSON entry points, light enough for any header: the value type as a declaration only, the readers and
// writers that keep nlohmann-json's exceptions inside this module. A source that builds or reads values includes
// kern/json_voll.hpp.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace kerbo::kern {

using Json = nlohmann::ordered_json;

// Parses a whole text; the error is the parser's message. nlohmann-json skips a leading byte-order mark
// and keeps the last of duplicate keys: callers that must refuse either check for them themselves. Like every
// reader here, it refuses a text nested deeper than json_tiefe_hoechstens.
std::expected<Json, std::string> json_lesen(std::string_view text);

// Whether a key repeated within one object is an error; `tiefe` is 1 for the outermost object.
using Doppelpruefung = std::function<bool(std::size_t tiefe, std::string_view schluessel)>;

// Like json_lesen, but a byte-order mark is an error, and so is a repeated key: every one, or those that
// `verboten` names (any other repeat keeps the last value).
std::expected<Json, std::string> json_lesen_streng(std::string_view text, const Doppelpruefung& verboten = {});

// Where a repeated key stands: its depth (1 for the outermost object) and the key of the outermost object's member
// that holds it (the repeated key itself at depth 1; empty when the outermost value is not an object).
struct Doppelstelle {
    std::size_t tiefe;
    std::string_view mitglied;
    std::string_view schluessel;
};
using Doppelmelder = std::function<void(const Doppelstelle&)>;

// Like json_lesen_streng, but a repeated key does not end the reading: it is handed to `melden` and keeps the last
// value, so that a caller can refuse just the member that holds it.
std::expected<Json, std::string> json_lesen_melden(std::string_view text, const Doppelmelder& melden);

// The kind of a value for a reader's message, scalars with their value: "integer 2", "string \"a\"", "map".
std::string json_art(const Json& wert);

// No file or message of the program nests more than a handful of levels. Every reader here and in
// kern/json_voll.hpp refuses a deeper text as soon as it gets there, before anything below is built: copying a value
// recurses once per level, and a few ten thousand levels exhaust a thread's stack.
inline constexpr std::size_t json_tiefe_hoechstens = 64;

// The error of every reader for a text nested deeper than the bound.
std::string json_zu_tief();

// Compact form, as the pages receive it. Invalid UTF-8 inside strings is replaced, never thrown.
std::string json_kompakt(const Json& wert);

// Indented by two blanks per level, members in their stored order.
std::string json_eingerueckt(const Json& wert);

}  // namespace kerbo::kern

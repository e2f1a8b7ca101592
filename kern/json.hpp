// The project's JSON entry points: nlohmann-json with its exceptions kept inside this module. The parse-event reader
// below needs the whole library here; a header that only names values includes <nlohmann/json_fwd.hpp> instead.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kerbo::kern {

using Json = nlohmann::ordered_json;

// Parses a whole text; the error is the parser's message. nlohmann-json skips a leading byte-order mark
// and keeps the last of duplicate keys: callers that must refuse either check for them themselves.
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

// The strict rules of json_lesen_streng (no byte-order mark, nothing but white space after the value) for a reader
// that builds its own result from the library's parse events (nlohmann's SAX interface) instead of a whole value.
// The error says why when the text is not JSON; a reader that refused an event keeps its own reason.
template <typename Leser>
std::expected<void, std::string> json_ereignisse_streng(std::string_view text, Leser& leser) {
    if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("byte-order mark"));
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &leser)) return std::unexpected(std::string("invalid JSON"));
    } catch (const Json::exception& fehler) {
        return std::unexpected(std::string(fehler.what()));
    }
    return {};
}

// Compact form, as the pages receive it. Invalid UTF-8 inside strings is replaced, never thrown.
std::string json_kompakt(const Json& wert);

// Indented by two blanks per level, members in their stored order.
std::string json_eingerueckt(const Json& wert);

}  // namespace kerbo::kern

// The project's JSON entry points: nlohmann-json with its exceptions kept inside this module. Only its forward
// declarations come with this header; a source file that builds or reads values includes <nlohmann/json.hpp>.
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
// and keeps the last of duplicate keys: callers that must refuse either check for them themselves.
std::expected<Json, std::string> json_lesen(std::string_view text);

// Whether a key repeated within one object is an error; `tiefe` is 1 for the outermost object.
using Doppelpruefung = std::function<bool(std::size_t tiefe, std::string_view schluessel)>;

// Like json_lesen, but a byte-order mark is an error, and so is a repeated key: every one, or those that
// `verboten` names (any other repeat keeps the last value).
std::expected<Json, std::string> json_lesen_streng(std::string_view text, const Doppelpruefung& verboten = {});

// Compact form, as the pages receive it. Invalid UTF-8 inside strings is replaced, never thrown.
std::string json_kompakt(const Json& wert);

// Indented by two blanks per level, members in their stored order.
std::string json_eingerueckt(const Json& wert);

}  // namespace kerbo::kern

// The project's JSON entry points: nlohmann-json with its exceptions kept inside this module.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kerbo::kern {

using Json = nlohmann::ordered_json;

// Parses a whole text; the error is the parser's message. nlohmann-json skips a leading byte-order mark
// and keeps the last of duplicate keys: callers that must refuse either check for them themselves.
std::expected<Json, std::string> json_lesen(std::string_view text);

// Like json_lesen, but a byte-order mark and a key repeated within one object are errors too.
std::expected<Json, std::string> json_lesen_streng(std::string_view text);

// Compact form, as the pages receive it. Invalid UTF-8 inside strings is replaced, never thrown.
std::string json_kompakt(const Json& wert);

// Indented by two blanks per level, members in their stored order.
std::string json_eingerueckt(const Json& wert);

}  // namespace kerbo::kern

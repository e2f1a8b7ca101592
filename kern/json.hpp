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

// No file or message of the program nests more than a handful of levels. Every reader here refuses a deeper text
// as soon as it gets there, before anything below is built: copying a value recurses once per level, and a few
// ten thousand levels exhaust a thread's stack.
inline constexpr std::size_t json_tiefe_hoechstens = 64;

// Hands the library's parse events (nlohmann's SAX interface) on to `leser`, but refuses to open an object or an
// array below the deepest level allowed.
template <typename Leser>
class Tiefengrenze {
  public:
    explicit Tiefengrenze(Leser& leser) : leser_(leser) {}
    bool zu_tief() const { return zu_tief_; }

    bool null() { return leser_.null(); }
    bool boolean(bool wert) { return leser_.boolean(wert); }
    bool number_integer(Json::number_integer_t wert) { return leser_.number_integer(wert); }
    bool number_unsigned(Json::number_unsigned_t wert) { return leser_.number_unsigned(wert); }
    bool number_float(Json::number_float_t wert, const Json::string_t& text) { return leser_.number_float(wert, text); }
    bool string(Json::string_t& wert) { return leser_.string(wert); }
    bool binary(Json::binary_t& wert) { return leser_.binary(wert); }
    bool key(Json::string_t& schluessel) { return leser_.key(schluessel); }
    bool start_object(std::size_t anzahl) { return tiefer() && leser_.start_object(anzahl); }
    bool start_array(std::size_t anzahl) { return tiefer() && leser_.start_array(anzahl); }
    bool end_object() {
        --tiefe_;
        return leser_.end_object();
    }
    bool end_array() {
        --tiefe_;
        return leser_.end_array();
    }
    bool parse_error(std::size_t stelle, const std::string& zeichen, const nlohmann::detail::exception& ausnahme) {
        return leser_.parse_error(stelle, zeichen, ausnahme);
    }

  private:
    bool tiefer() {
        if (tiefe_ == json_tiefe_hoechstens) {
            zu_tief_ = true;
            return false;
        }
        ++tiefe_;
        return true;
    }

    Leser& leser_;
    std::size_t tiefe_ = 0;
    bool zu_tief_ = false;
};

// The error of every reader here for a text nested deeper than the bound.
std::string json_zu_tief();

// The one way this program reads JSON text: the library's parse events handed to `leser`, within the depth bound.
// A byte-order mark is skipped, as the library does. The error says why when the text is not JSON; a reader that
// refused an event keeps its own reason.
template <typename Leser>
std::expected<void, std::string> json_ereignisse(std::string_view text, Leser& leser) {
    Tiefengrenze<Leser> grenze(leser);
    try {
        if (Json::sax_parse(text.begin(), text.end(), &grenze)) return {};
    } catch (const Json::exception& fehler) {
        return std::unexpected(std::string(fehler.what()));
    }
    return std::unexpected(grenze.zu_tief() ? json_zu_tief() : std::string("invalid JSON"));
}

// The strict rules of json_lesen_streng (no byte-order mark, nothing but white space after the value) for a reader
// that builds its own result from the parse events instead of a whole value.
template <typename Leser>
std::expected<void, std::string> json_ereignisse_streng(std::string_view text, Leser& leser) {
    if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("byte-order mark"));
    return json_ereignisse(text, leser);
}

// Compact form, as the pages receive it. Invalid UTF-8 inside strings is replaced, never thrown.
std::string json_kompakt(const Json& wert);

// Indented by two blanks per level, members in their stored order.
std::string json_eingerueckt(const Json& wert);

}  // namespace kerbo::kern

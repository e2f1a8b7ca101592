// The whole JSON library, for the source files that build or read values (headers that only pass values through
// include kern/json.hpp); with the reader that hands a text's parse events to a reader of its own.
#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "kern/json.hpp"

namespace kerbo::kern {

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

}  // namespace kerbo::kern

// Wrapping nlohmann-json so that none of its exceptions leaves the module.
#include "kern/json.hpp"

#include <vector>

namespace kerbo::kern {
namespace {

// Builds the value like nlohmann's own DOM parser, keeping the last of repeated keys; or stops at the first
// forbidden key that its object already holds; or hands every repeated key to a reporter and goes on.
class Aufbau {
  public:
    Aufbau() = default;
    explicit Aufbau(const Doppelpruefung& verboten) : verboten_(&verboten) {}
    explicit Aufbau(const Doppelmelder& melder) : melder_(&melder) {}

    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return ablegen(nullptr); }
    bool boolean(bool wert) { return ablegen(wert); }
    bool number_integer(number_integer_t wert) { return ablegen(wert); }
    bool number_unsigned(number_unsigned_t wert) { return ablegen(wert); }
    bool number_float(number_float_t wert, const string_t&) { return ablegen(wert); }
    bool string(string_t& wert) { return ablegen(std::move(wert)); }
    bool binary(binary_t& wert) { return ablegen(Json::binary(std::move(wert))); }

    bool start_object(std::size_t) {
        stapel_.push_back(ablage(Json::object()));
        return true;
    }
    bool key(string_t& schluessel) {
        Json& objekt = *stapel_.back();
        // Keys at the first level only occur when the outermost value is an object.
        if (stapel_.size() == 1) mitglied_ = schluessel;
        if ((melder_ != nullptr || verboten_ != nullptr) && objekt.contains(schluessel)) {
            if (melder_ != nullptr) {
                (*melder_)(Doppelstelle{stapel_.size(), mitglied_, schluessel});
            } else if (verboten_ == nullptr || !*verboten_ || (*verboten_)(stapel_.size(), schluessel)) {
                fehler_ = "duplicate key \"" + schluessel + "\"";
                return false;
            }
        }
        schluessel_ = std::move(schluessel);
        return true;
    }
    bool end_object() {
        stapel_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stapel_.push_back(ablage(Json::array()));
        return true;
    }
    bool end_array() {
        stapel_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ausnahme) {
        fehler_ = ausnahme.what();
        return false;
    }

    Json ergebnis() && { return std::move(wurzel_); }
    const std::string& fehler() const { return fehler_; }

  private:
    Json* ablage(Json wert) {
        if (stapel_.empty()) {
            wurzel_ = std::move(wert);
            return &wurzel_;
        }
        Json& eltern = *stapel_.back();
        if (eltern.is_array()) {
            eltern.push_back(std::move(wert));
            return &eltern.back();
        }
        return &(eltern[schluessel_] = std::move(wert));
    }
    bool ablegen(Json wert) {
        ablage(std::move(wert));
        return true;
    }

    const Doppelpruefung* verboten_ = nullptr;
    const Doppelmelder* melder_ = nullptr;
    std::string mitglied_;
    Json wurzel_;
    std::vector<Json*> stapel_;
    std::string schluessel_;
    std::string fehler_;
};

std::expected<Json, std::string> gebaut(const std::expected<void, std::string>& gelesen, Aufbau& aufbau) {
    if (!gelesen) return std::unexpected(aufbau.fehler().empty() ? gelesen.error() : aufbau.fehler());
    return std::move(aufbau).ergebnis();
}

}  // namespace

std::string json_zu_tief() {
    return "nested deeper than " + std::to_string(json_tiefe_hoechstens) + " levels";
}

std::expected<Json, std::string> json_lesen(std::string_view text) {
    Aufbau aufbau;
    return gebaut(json_ereignisse(text, aufbau), aufbau);
}

std::expected<Json, std::string> json_lesen_streng(std::string_view text, const Doppelpruefung& verboten) {
    Aufbau aufbau(verboten);
    return gebaut(json_ereignisse_streng(text, aufbau), aufbau);
}

std::expected<Json, std::string> json_lesen_melden(std::string_view text, const Doppelmelder& melden) {
    Aufbau aufbau(melden);
    return gebaut(json_ereignisse_streng(text, aufbau), aufbau);
}

std::string json_art(const Json& wert) {
    switch (wert.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean " + json_kompakt(wert);
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer " + json_kompakt(wert);
        case Json::value_t::number_float:
            return "floating point " + json_kompakt(wert);
        case Json::value_t::string:
            return "string " + json_kompakt(wert);
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

std::string json_kompakt(const Json& wert) {
    return wert.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_eingerueckt(const Json& wert) {
    return wert.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kerbo::kern

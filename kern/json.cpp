// Wrapping nlohmann-json so that none of its exceptions leaves the module.
#include "kern/json.hpp"

#include <optional>
#include <unordered_map>
#include <vector>

namespace kerbo::kern {
namespace {

// Builds the value like nlohmann's own DOM parser, but stops at the first forbidden key that its object already
// holds, or hands every repeated key to a reporter and goes on. Each open object keeps an index of its keys: the
// library's ordered object finds a key by walking its members, which turns an object of many thousand members into
// millions of comparisons.
class StrengerAufbau {
  public:
    explicit StrengerAufbau(const Doppelpruefung& verboten) : verboten_(&verboten) {}
    explicit StrengerAufbau(const Doppelmelder& melder) : melder_(&melder) {}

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
        stapel_.push_back({ablage(Json::object()), {}, 0});
        return true;
    }
    bool key(string_t& schluessel) {
        Offen& offen = stapel_.back();
        auto& mitglieder = static_cast<Json::object_t::Container&>(offen.wert->get_ref<Json::object_t&>());
        // Keys at the first level only occur when the outermost value is an object.
        if (stapel_.size() == 1) mitglied_ = schluessel;
        if (const std::optional<std::size_t> platz = suchen(offen, mitglieder, schluessel)) {
            if (melder_ != nullptr) {
                (*melder_)(Doppelstelle{stapel_.size(), mitglied_, schluessel});
            } else if (verboten_ == nullptr || !*verboten_ || (*verboten_)(stapel_.size(), schluessel)) {
                fehler_ = "duplicate key \"" + schluessel + "\"";
                return false;
            }
            // A repeat that is allowed keeps the first position and the last value, as the library does.
            offen.platz = *platz;
            return true;
        }
        offen.platz = mitglieder.size();
        if (!offen.schluessel.empty()) offen.schluessel.emplace(schluessel, offen.platz);
        mitglieder.emplace_back(std::move(schluessel), nullptr);
        if (mitglieder.size() == ohne_index) {
            for (std::size_t i = 0; i < mitglieder.size(); ++i) offen.schluessel.emplace(mitglieder[i].first, i);
        }
        return true;
    }
    bool end_object() {
        stapel_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stapel_.push_back({ablage(Json::array()), {}, 0});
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
    // An open array or object; for an object the member that the next value belongs to and, once it has grown
    // past a few members, an index of its keys.
    struct Offen {
        Json* wert;
        std::unordered_map<std::string, std::size_t> schluessel;
        std::size_t platz;
    };
    static constexpr std::size_t ohne_index = 16;

    static std::optional<std::size_t> suchen(const Offen& offen, const Json::object_t::Container& mitglieder,
                                             const std::string& schluessel) {
        if (mitglieder.size() < ohne_index) {
            for (std::size_t i = 0; i < mitglieder.size(); ++i) {
                if (mitglieder[i].first == schluessel) return i;
            }
            return std::nullopt;
        }
        const auto gefunden = offen.schluessel.find(schluessel);
        if (gefunden == offen.schluessel.end()) return std::nullopt;
        return gefunden->second;
    }

    Json* ablage(Json wert) {
        if (stapel_.empty()) {
            wurzel_ = std::move(wert);
            return &wurzel_;
        }
        Offen& eltern = stapel_.back();
        if (eltern.wert->is_array()) {
            eltern.wert->push_back(std::move(wert));
            return &eltern.wert->back();
        }
        // A value is stored only after its key; the object grows only while none of its members is open.
        auto& mitglieder = static_cast<Json::object_t::Container&>(eltern.wert->get_ref<Json::object_t&>());
        return &(mitglieder[eltern.platz].second = std::move(wert));
    }
    bool ablegen(Json wert) {
        ablage(std::move(wert));
        return true;
    }

    const Doppelpruefung* verboten_ = nullptr;
    const Doppelmelder* melder_ = nullptr;
    std::string mitglied_;
    Json wurzel_;
    std::vector<Offen> stapel_;
    std::string fehler_;
};

std::expected<Json, std::string> streng_lesen(std::string_view text, StrengerAufbau& aufbau) {
    if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("byte-order mark"));
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &aufbau)) {
            return std::unexpected(aufbau.fehler().empty() ? std::string("invalid JSON") : aufbau.fehler());
        }
    } catch (const Json::exception& fehler) {
        return std::unexpected(std::string(fehler.what()));
    }
    return std::move(aufbau).ergebnis();
}

}  // namespace

std::expected<Json, std::string> json_lesen(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& fehler) {
        return std::unexpected(std::string(fehler.what()));
    }
}

std::expected<Json, std::string> json_lesen_streng(std::string_view text, const Doppelpruefung& verboten) {
    StrengerAufbau aufbau(verboten);
    return streng_lesen(text, aufbau);
}

std::expected<Json, std::string> json_lesen_melden(std::string_view text, const Doppelmelder& melden) {
    StrengerAufbau aufbau(melden);
    return streng_lesen(text, aufbau);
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

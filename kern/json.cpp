// Wrapping nlohmann-json so that none of its exceptions leaves the module.
#include "kern/json.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace kerbo::kern {
namespace {

// Builds the value like nlohmann's own DOM parser, keeping the last of repeated keys in the place of the first; or
// stops at the first forbidden key that its object already holds; or hands every repeated key to a reporter and goes
// on. A member is found in its object by a search through the members while the object is small and through an
// index of its keys once it has grown, so that an object of many members is read in time linear in their number.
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
        stapel_.push_back({ablage(Json::object()), {}});
        return true;
    }
    bool key(string_t& schluessel) {
        // Keys at the first level only occur when the outermost value is an object.
        if (stapel_.size() == 1) mitglied_ = schluessel;
        stelle_ = suchen(stapel_.back(), schluessel);
        if (stelle_ != neu && (melder_ != nullptr || verboten_ != nullptr)) {
            if (melder_ != nullptr) {
                (*melder_)(Doppelstelle{stapel_.size(), mitglied_, schluessel});
            } else if (!*verboten_ || (*verboten_)(stapel_.size(), schluessel)) {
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
        stapel_.push_back({ablage(Json::array()), {}});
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
    // An open object or array; only an object that has grown past `klein` has an index of its keys.
    struct Offen {
        Json* wert;
        std::unordered_map<std::string, std::size_t> index;
    };
    // An object's members as the list they are kept in (its own insert and index operator search by key).
    using Mitglieder = Json::object_t::Container;
    static constexpr std::size_t klein = 16;
    static constexpr std::size_t neu = static_cast<std::size_t>(-1);

    // The place of the key among the object's members, or `neu`.
    static std::size_t suchen(Offen& offen, const std::string& schluessel) {
        const Mitglieder& mitglieder = offen.wert->get_ref<const Json::object_t&>();
        if (mitglieder.size() <= klein) {
            for (std::size_t i = 0; i < mitglieder.size(); ++i) {
                if (mitglieder[i].first == schluessel) return i;
            }
            return neu;
        }
        if (offen.index.empty()) {
            offen.index.reserve(2 * mitglieder.size());
            for (std::size_t i = 0; i < mitglieder.size(); ++i) offen.index.emplace(mitglieder[i].first, i);
        }
        const auto treffer = offen.index.find(schluessel);
        return treffer == offen.index.end() ? neu : treffer->second;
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
        Mitglieder& mitglieder = eltern.wert->get_ref<Json::object_t&>();
        if (stelle_ != neu) return &(mitglieder[stelle_].second = std::move(wert));
        // The key is new to the object: appended without the member-by-member search of the object's own insert.
        if (!eltern.index.empty()) eltern.index.emplace(schluessel_, mitglieder.size());
        return &mitglieder.emplace_back(std::move(schluessel_), std::move(wert)).second;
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
    std::string schluessel_;
    std::size_t stelle_ = neu;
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

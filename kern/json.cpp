// Wrapping nlohmann-json so that none of its exceptions leaves the module.
#include "kern/json.hpp"

namespace kerbo::kern {

std::expected<Json, std::string> json_lesen(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& fehler) {
        return std::unexpected(std::string(fehler.what()));
    }
}

std::string json_kompakt(const Json& wert) {
    return wert.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_eingerueckt(const Json& wert) {
    return wert.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kerbo::kern

// What the pages learn of the updater: the status record and its JSON form, the user texts of the error codes,
// the remembered version, and the bodies of the four update commands.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>

#include "app/aktualisierung/aktualisierung.hpp"
#include "kern/json.hpp"

namespace kerbo::app {

struct AktualisierungStand {
    std::string stand;  // "aus", "aktuell" or "verfuegbar"
    std::optional<std::string> version;
    std::optional<std::int64_t> gesucht;
};

// One compact object: "stand", "version", "gesucht", absent values as null.
std::string status_als_json(const AktualisierungStand& stand);

// The text of "error.update_signature" for "signatur", of "error.update_busy" for "laeuft", else of
// "error.update_network", in the current language.
std::string aktualisierung_fehlertext(std::string code);

// A copy of the version the background check remembered.
std::optional<std::string> gemeldete_version(Aktualisierungslage& lage);
std::optional<std::string> gemeldete_version();

// Command bodies; the dispatcher only hands over the application and writes the answer.
std::string aktualisierung_sicht(const Anwendungsgriff& griff);
// The status as JSON, or the error's user text.
std::expected<std::string, std::string> aktualisierung_suchen(const Anwendungsgriff& griff, std::stop_token halt = {});
// False: nothing to install; true: the process is ending and the page gets no answer; else the user text.
std::expected<bool, std::string> aktualisierung_installieren(const Anwendungsgriff& griff, std::stop_token halt = {});
// The remembered version as a JSON string, or null.
kern::Json aktualisierung_bereit(const Anwendungsgriff& griff);

}  // namespace kerbo::app

// The download service's answer to the update check: its form, the offered version and the platform entry.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/aktualisierung/fehler.hpp"
#include "app/aktualisierung/version.hpp"
#include "kern/json_voll.hpp"

namespace kerbo::app {

// A newer version the service offers: the version text without "v", the installer's address and signature, and the
// answer itself (a value held here, so this header needs the whole JSON library).
struct Angebot {
    std::string version;
    std::string adresse;
    std::string signatur;
    kern::Json antwort;
};

// The platform keys tried in this order.
inline constexpr std::string_view plattformschluessel[] = {"windows-x86_64-nsis", "windows-x86_64"};

// From the answer's status and body: none (204, or no newer version than `laufend`), the offer, or the failure
// with its kind: a status outside 2xx and every answer not of the form are "andere", a body that is not JSON
// is "netz". The form is tested before the version.
std::expected<std::optional<Angebot>, Aktualisierungsfehler> angebot_lesen(long status, std::string_view koerper,
                                                                           const Version& laufend);

}  // namespace kerbo::app

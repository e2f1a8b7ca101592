// The updater's HTTPS requests: one GET, https only, no redirects, certificates checked, no proxy, one time
// limit for the whole exchange, and a byte limit checked against Content-Length and while the body arrives.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/aktualisierung/fehler.hpp"

namespace kerbo::app {

struct Abrufeinstellungen {
    std::chrono::milliseconds zeitlimit = std::chrono::seconds(600);
    std::filesystem::path zertifikate;  // a CA file in place of the system's roots; empty: the system's
    std::string benutzeragent;
};

// Takes each piece of a 2xx answer's body as it arrives; an error stops the transfer and becomes the result.
using Koerpersenke = std::function<std::expected<void, Aktualisierungsfehler>(std::string_view stueck)>;

// The answer's status. The body of an answer outside 200 to 299 is never handed to the sink. Failures: "netz"
// for the exchange (no connection, TLS, time limit, a body cut short, a scheme other than https, a stop
// request), "andere" for a body beyond `grenze`, or the sink's own error.
std::expected<long, Aktualisierungsfehler> abrufen(const std::string& adresse, std::string_view accept,
                                                   const Abrufeinstellungen& einstellungen, std::uint64_t grenze,
                                                   const Koerpersenke& senke, std::stop_token halt = {});

// Whether the text is an absolute URL with a scheme and a host.
bool adresse_gueltig(const std::string& adresse);

}  // namespace kerbo::app

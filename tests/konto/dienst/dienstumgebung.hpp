// What the account client's tests share: the way to a loopback service with its test CA, an environment without
// proxies, and a readable text for a request's outcome.
#pragma once

#include <chrono>
#include <cstdlib>
#include <expected>
#include <string>

#include "app/konto/dienst/dienst.hpp"
#include "tests/gemeinsam/testdienst.hpp"
#include "tests/gemeinsam/zertifikate.hpp"

namespace kerbo::test {

// The client honours the proxy variables; none of them may send a test's requests anywhere but to loopback.
inline void proxies_leeren() {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        ::unsetenv(name);
    }
}

inline app::Dienstzugang zugang_zu(const std::string& basis,
                                   std::chrono::milliseconds zeitlimit = std::chrono::seconds(30)) {
    return {basis, Zertifikate::alle().ca_pem(), zeitlimit, std::chrono::seconds(10)};
}
inline app::Dienstzugang zugang_zu(const Testdienst& dienst,
                                   std::chrono::milliseconds zeitlimit = std::chrono::seconds(30)) {
    return zugang_zu(dienst.basis(), zeitlimit);
}

// "ok" and the value in compact JSON, or "fehler" and the code text (a conflict with the version's id and number).
inline std::string ergebnis_text(const std::expected<kern::Json, app::DienstFehler>& ergebnis) {
    if (ergebnis) return "ok " + kern::json_kompakt(*ergebnis);
    std::string text = "fehler " + app::fehler_code(ergebnis.error());
    if (const auto* konflikt = std::get_if<app::DienstFehler::Konflikt>(&ergebnis.error().art)) {
        text += konflikt->aktuell
                    ? " fassung " + konflikt->aktuell->id + "@" + std::to_string(konflikt->aktuell->nummer)
                    : " ohne fassung";
    }
    return text;
}

}  // namespace kerbo::test

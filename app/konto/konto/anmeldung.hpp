// Device login and logout: a login by code with its poller thread, the completion that stores the token and binds
// the sync state to the account, the logout that revokes the token, and the view of a pending login.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/konto/konto/konto.hpp"
#include "kern/json.hpp"

namespace kerbo::app {

// A pending login as the pages see it.
struct AnmeldungSicht {
    std::string benutzercode;
    std::uint64_t rest_sek = 0;  // whole seconds until the deadline; 0 once it has passed
    std::optional<std::string> ausgang;

    bool operator==(const AnmeldungSicht&) const = default;
};

// The name a device gets when the one given is empty after cleaning.
#ifdef _WIN32
inline constexpr std::string_view geraetename_ersatz = "Windows";
#else
inline constexpr std::string_view geraetename_ersatz = "Linux";
#endif

// Drops the control characters (U+0000 to U+001F, U+007F to U+009F) and keeps the first 64 characters left.
std::string geraetename_bereinigen(std::string_view name);

// Starts a device login for the name and its poller, replacing any pending login. "schon_angemeldet" while the
// device holds a token (nothing is sent), or the code of the service's error; in both cases nothing changes.
// Blocks for the request.
std::expected<AnmeldungSicht, std::string> anmeldung_starten(const std::shared_ptr<Konto>& konto,
                                                             std::string_view name);
// The same, by the name the commands know it under.
inline std::expected<AnmeldungSicht, std::string> anmeldung_beginnen(const std::shared_ptr<Konto>& konto,
                                                                     std::string_view name) {
    return anmeldung_starten(konto, name);
}

// The poller's body: sleeps `intervall` seconds on the account's clock, then polls, until the login completes,
// ends with an outcome, or is found gone, ended or superseded at a wake-up (then it ends without a word).
void anmeldung_abfragen(std::string geraetecode, std::shared_ptr<Konto> konto, std::uint64_t intervall,
                        std::uint64_t generation);

// Completes the login of that number with the token the service handed out: stores it, binds the sync state to
// the account and requests a sync. A token that cannot be stored, or whose login is gone, is revoked at the service.
void anmeldung_abschliessen(Konto& konto, std::uint64_t generation, const std::string& merkmal,
                            const std::string& konto_adresse);

// Removes the pending login, silently; its poller ends at its next wake-up.
void konto_anmeldung_abbrechen(Konto& konto);

// Logs the device out: the token goes locally first, then it is revoked at the service. "schluesselbund_abmelden"
// when the credential-store entry cannot be deleted (nothing changes); "abmelden_offen" when the service did not
// confirm the revocation (the device is logged out locally all the same). Blocks for the request.
std::expected<void, std::string> abmeldung_ausfuehren(Konto& konto);

// Removes the token locally, for the reason "abgemeldet" or "widerrufen"; the sync state, the Lage and the pending
// login stay. A credential store that fails is only logged.
void lokal_abmelden(Konto& konto, std::string_view grund);

// The pending login, none when there is none.
std::optional<AnmeldungSicht> anmeldung_sicht(const Konto& konto);
// Seen at the instant `jetzt`: for a view that has taken the login under a lock of its own.
AnmeldungSicht anmeldung_sicht_von(const Anmeldung& anmeldung, std::chrono::steady_clock::time_point jetzt);

// {"benutzercode", "rest_sek", "ausgang"}, ausgang null while the login runs.
kern::Json anmeldung_als_json(const AnmeldungSicht& sicht);

}  // namespace kerbo::app

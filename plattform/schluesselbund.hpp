// The user's credential store: one secret per entry, found by service name and user name.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kerbo::plattform {

enum class Schluesselfehler : std::uint8_t {
    kein_eintrag,  // there is no entry for the service and user
    gescheitert,   // the store could not be reached or refused the operation
};

// Stands for CredReadW, CredWriteW and CredDeleteW (ERROR_NOT_FOUND is kein_eintrag). An entry persists across
// restarts and log-ons of the same user; the secret comes back unchanged.
class Schluesselbund {
  public:
    virtual ~Schluesselbund() = default;

    virtual std::expected<std::string, Schluesselfehler> lesen(std::string_view dienst, std::string_view benutzer) = 0;
    // Creates the entry or replaces its secret.
    virtual std::expected<void, Schluesselfehler> schreiben(std::string_view dienst, std::string_view benutzer,
                                                            std::string_view geheimnis) = 0;
    virtual std::expected<void, Schluesselfehler> loeschen(std::string_view dienst, std::string_view benutzer) = 0;
};

}  // namespace kerbo::plattform

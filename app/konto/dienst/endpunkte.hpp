// The account service's endpoints outside the sync of snippets: starting and polling a device login, the linked
// account, and revoking the device token. Each is one request of the client and a reader of its answer.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "app/konto/dienst/dienst.hpp"
#include "app/konto/dienst/fehler.hpp"

namespace kerbo::app {

// The answer to the login start.
struct Start {
    std::string geraetecode;      // sent back on every poll
    std::string benutzercode;     // what the user enters on the service's device page
    std::string seite;            // the address of that page
    std::uint64_t intervall = 0;  // seconds between polls
    std::uint64_t ablauf = 0;     // seconds until the codes expire

    bool operator==(const Start&) const = default;
};

// The linked account.
struct Ich {
    std::string konto_adresse;
    std::string name;

    bool operator==(const Ich&) const = default;
};

// The outcome of one poll of a device login.
struct Abholung {
    // The user confirmed the device: its token and the account it now belongs to.
    struct Verbunden {
        std::string merkmal;
        std::string konto_adresse;
        bool operator==(const Verbunden&) const = default;
    };
    // The 400 answers, by their code.
    struct Ausstehend {
        bool operator==(const Ausstehend&) const = default;
    };
    struct Langsamer {
        bool operator==(const Langsamer&) const = default;
    };
    struct Abgelaufen {
        bool operator==(const Abgelaufen&) const = default;
    };
    struct Abgelehnt {
        bool operator==(const Abgelehnt&) const = default;
    };
    struct Sonstiger {
        bool operator==(const Sonstiger&) const = default;
    };

    std::variant<Verbunden, Ausstehend, Langsamer, Abgelaufen, Abgelehnt, Sonstiger> art;

    bool operator==(const Abholung&) const = default;
};

// Whether a text can be a device token: 1 to 512 characters from "!" to "~". Anything else cannot travel in a
// request header unchanged and is refused as an unreadable answer.
bool merkmal_gueltig(std::string_view merkmal);

// POST "/api/app/v1/geraet/start" with {"name", "plattform"}, from a client without token.
std::expected<Start, DienstFehler> geraet_start(DienstVerbindung& verbindung, std::string_view name,
                                                std::string_view plattform);

// POST "/api/app/v1/geraet/abholen" with {"geraetecode"}, from a client without token. A 400 answer becomes one of
// the waiting outcomes; every other error is passed on.
std::expected<Abholung, DienstFehler> geraet_abholen(DienstVerbindung& verbindung, std::string_view geraetecode);

// GET "/api/app/v1/ich" with the device token.
std::expected<Ich, DienstFehler> ich(DienstVerbindung& verbindung);

// POST "/api/app/v1/abmelden" with the body "{}", from a client that holds the token to revoke. Only success
// counts; the answer is not read.
std::expected<void, DienstFehler> abmelden_senden(DienstVerbindung& verbindung);

// The readers of the answers. None when the value is not one object with every member of its type (whole numbers
// without fraction or exponent, not negative, within 64 bits); other members are skipped. A record written as an
// array of its values is refused.
std::optional<Start> start_lesen(const kern::Json& wert);
std::optional<Ich> ich_lesen(const kern::Json& wert);

}  // namespace kerbo::app

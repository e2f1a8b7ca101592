// The account service as the tests meet it, on a Testdienst: accounts with the tokens of their devices, device
// logins by code, and the routes for starting and polling a login, the linked account and the logout. Routes of
// further parts of the service come in through route_angemeldet.
//
// How to use it:
//
//     test::Testdienst dienst;
//     test::Kontodienst konten(dienst, [welt] { return welt->jetzt(); });  // judges pace and lifetime of codes
//     konten.start_vorgeben(5, 600);                    // what the login start answers
//     ... the client starts a login ...
//     konten.bestaetigen(*konten.letzter_benutzercode(), "anna@example.org");  // the user confirms on the page
//     ... the next poll hands out a new token for that account ...
//     EXPECT_EQ(konten.merkmale("anna@example.org").size(), 1u);
//
// Routes:
//   POST /api/app/v1/geraet/start    {"name", "plattform"} → 200 {"geraetecode", "benutzercode", "seite",
//                                    "intervall", "ablauf"} with random codes
//   POST /api/app/v1/geraet/abholen  {"geraetecode"} → 400 "ausstehend", "langsamer" (polled too soon, when
//                                    switched on), "abgelaufen" (the code's time is over, it was let expire or its
//                                    token was already handed out), "abgelehnt"; or 200 {"merkmal", "konto_adresse"}
//   GET  /api/app/v1/ich             → 200 {"konto_adresse", "name"}
//   POST /api/app/v1/abmelden        → revokes the token, 204 without body
// Every route but start and poll wants the header Kerbo-Geraet with a known token, else 401 "nicht_angemeldet";
// a path that no route takes is 404 "nicht_gefunden" for a known token. An account may have several devices,
// each with its own token; revoking one leaves the others.
//
// The model lives as long as its routes: it may go before or after the Testdienst it was given.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/gemeinsam/testdienst.hpp"

namespace kerbo::test {

class Kontodienst {
  public:
    using Uhr = std::function<std::chrono::steady_clock::time_point()>;
    // A route that only a known token reaches; it is handed the token's account address.
    using KontoRoute = std::function<Antwort(const Anfrage& anfrage, const std::string& konto_adresse)>;

    // Registers its routes on the service and takes over its fallback.
    explicit Kontodienst(
        Testdienst& dienst, Uhr uhr = [] { return std::chrono::steady_clock::now(); });

    // An account with the name that "ich" answers. Confirming a code for an unknown address creates the account
    // with the address as its name.
    void konto_anlegen(const std::string& adresse, const std::string& name);
    // Links one more device to the account without a login; its new token.
    std::string geraet_verbinden(const std::string& adresse);
    // The tokens of the account's devices in the order they were handed out; revoked ones are gone.
    std::vector<std::string> merkmale(const std::string& adresse) const;
    // The account of a token; none when it is unknown or revoked.
    std::optional<std::string> konto_von(const std::string& merkmal) const;
    // Every token revoked so far, in order.
    std::vector<std::string> widerrufene() const;

    // What the next login starts answer for "intervall" and "ablauf" (default 5 and 600), as sent.
    void start_vorgeben(std::uint64_t intervall, std::uint64_t ablauf);
    // Polls sooner than `abstand` after the previous poll of the same code (or its start) answer "langsamer";
    // none (the default) switches it off.
    void langsamer_ab(std::optional<std::chrono::seconds> abstand);

    // The user code of the latest login start; none before the first.
    std::optional<std::string> letzter_benutzercode() const;
    // The user's answers on the device page, for a code that is still waiting (else false): confirm for an
    // account (the next poll hands out `merkmal`, or a new random token), refuse, or let the code expire.
    bool bestaetigen(const std::string& benutzercode, const std::string& adresse,
                     std::optional<std::string> merkmal = std::nullopt);
    bool ablehnen(const std::string& benutzercode);
    bool ablaufen_lassen(const std::string& benutzercode);

    // An empty method takes every method. Routes added here come before the fallback, in the order added.
    void route_angemeldet(std::string methode, std::string muster, KontoRoute route);

    // A route's answer with the code in "fehler".
    static Antwort fehler(int status, const std::string& code);

  private:
    struct Zustand;
    Testdienst& dienst_;
    std::shared_ptr<Zustand> zustand_;
};

}  // namespace kerbo::test

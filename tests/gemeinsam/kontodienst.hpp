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
// The sync routes, on the groups and snippets of the token's account:
//   GET    /api/app/v1/abgleich?seit=N      → 200 {"eintraege", "naechste_folge", "mehr"}: the feed's entries after N,
//                                            at most `seitengroesse` of them (or the pages set with seiten_vorgeben)
//   GET    /api/app/v1/bausteine/ID         → 200 the version {"id", "nummer", "pruefwert", "gruppe_id", "dateiname",
//                                            "inhalt"}; 404 for an unknown or deleted snippet
//   PUT    /api/app/v1/bausteine/ID         {"basis_fassung", "dateiname", "gruppe_id", "inhalt"} → 200 {"nummer",
//                                            "pruefwert"}; 413 "zu_gross" above the size limit; 422
//                                            "gruppe_unbekannt" for an unknown or deleted group; for a live snippet a
//                                            base other than its number (null too) is 409 "konflikt" with "aktuell";
//                                            for an unknown or deleted one a base is 404; a file name whose comparison
//                                            form another live snippet of the group has is 409 "name_belegt"
//   DELETE /api/app/v1/bausteine/ID?basis_fassung=N → 204, the snippet becomes a tombstone; 404 unknown or deleted;
//                                            409 "konflikt" with "aktuell" when N is not its number
//   PUT    /api/app/v1/gruppen/ID           {"ordnername"} → 204 (creates, renames or revives); 409 "name_belegt"
//                                            when another live group has the name's comparison form
//   DELETE /api/app/v1/gruppen/ID           → 204, a tombstone; 404 unknown or deleted; 409 "nicht_leer" while
//                                            the group has live snippets
// Every accepted change, from any device or from the test itself, is one entry of the account's feed, numbered
// from 1. A snippet's "nummer" grows by one per accepted change; its "pruefwert" comes from its content or from
// its number (pruefwert_art), so that the engine is tested against both kinds of service.
//
// Every route but start and poll wants the header Kerbo-Geraet with a known token, else 401 "nicht_angemeldet";
// a path that no route takes is 404 "nicht_gefunden" for a known token. An account may have several devices,
// each with its own token; revoking one leaves the others.
//
// The model lives as long as its routes: it may go before or after the Testdienst it was given.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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

    // The sync state of an account as the service holds it; deleted groups and snippets stay as tombstones.
    struct Gruppe {
        std::string ordnername;
        bool geloescht = false;
        bool operator==(const Gruppe&) const = default;
    };
    struct Baustein {
        std::string gruppe_id;
        std::string dateiname;
        std::int64_t nummer = 0;
        std::string pruefwert;
        std::string inhalt;
        bool geloescht = false;
        bool operator==(const Baustein&) const = default;
    };
    enum class Pruefwert { inhalt, nummer };

    // For every account: how check values are made (default: from the content), how many changes a feed page
    // holds (default 100), and the largest "inhalt" taken in bytes (default 1 MiB).
    void pruefwert_art(Pruefwert art);
    void seitengroesse(std::size_t eintraege);
    void inhaltsgrenze(std::size_t bytes);
    // The next GETs of the feed answer these, in order, whatever they ask; then the account's own feed again.
    void seiten_vorgeben(std::vector<Antwort> seiten);

    // Changes as another device makes them, unchecked (any name, a group with live snippets deleted too); each is
    // one feed entry. baustein_setzen gives the new number.
    void gruppe_setzen(const std::string& adresse, const std::string& id, const std::string& ordnername);
    void gruppe_loeschen(const std::string& adresse, const std::string& id);
    std::int64_t baustein_setzen(const std::string& adresse, const std::string& id, const std::string& gruppe_id,
                                 const std::string& dateiname, const std::string& inhalt);
    void baustein_loeschen(const std::string& adresse, const std::string& id);

    std::map<std::string, Gruppe> gruppen(const std::string& adresse) const;
    std::map<std::string, Baustein> bausteine(const std::string& adresse) const;
    // The live snippets as "ordnername/dateiname" → content.
    std::map<std::string, std::string> inhalte(const std::string& adresse) const;
    // The position of the account's last feed entry; 0 before the first.
    std::int64_t folge(const std::string& adresse) const;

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

// The account service client: every exchange with the account service goes through one HTTPS request of
// `dienst_anfrage`, which turns what comes back into a JSON value or one DienstFehler.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/konto/dienst/fehler.hpp"
#include "app/netz/netz.hpp"
#include "app/speicher/programm.hpp"
#include "kern/json.hpp"

namespace kerbo::app {

// Where the account service is and what its certificate must chain to. The program always uses the defaults;
// tests hand in their loopback service, its CA and shorter time limits.
struct Dienstzugang {
    std::string basis_url{dienst_basis_url};
    std::string ca_pem;                                 // empty: the system's roots
    std::chrono::milliseconds zeitlimit{30000};         // from connecting to the end of the answer body
    std::chrono::milliseconds verbindungslimit{10000};  // for establishing the connection
};

// The client: the base URL, the device token it speaks for (none while no device is linked) and its own
// connection, kept open between its requests. Used by one thread at a time; built anew for each use (a sync
// run, a login poll, a logout) with the token held at that moment.
class DienstVerbindung {
  public:
    explicit DienstVerbindung(std::optional<std::string> merkmal, Dienstzugang zugang = {});
    DienstVerbindung(DienstVerbindung&&) noexcept;
    DienstVerbindung& operator=(DienstVerbindung&&) noexcept;
    ~DienstVerbindung();

    const std::string& basis_url() const { return zugang_.basis_url; }
    const std::optional<std::string>& merkmal() const { return merkmal_; }

  private:
    friend std::expected<kern::Json, DienstFehler> dienst_anfrage(DienstVerbindung& verbindung,
                                                                  std::string_view methode, std::string_view pfad,
                                                                  const std::optional<kern::Json>& koerper,
                                                                  std::uint64_t grenze);
    Dienstzugang zugang_;
    std::optional<std::string> merkmal_;
    CurlGriff agent_;  // null when the library could not start: every request then fails with Netz
};

// A client for the token, with the program's service address. It cannot fail.
DienstVerbindung dienst_neu(std::optional<std::string> merkmal, Dienstzugang zugang = {});

// The extra request headers: ("Kerbo-Geraet", the token) while the client holds one, else none.
std::vector<std::pair<std::string, std::string>> dienst_kopfzeilen(const DienstVerbindung& verbindung);

// The answer sizes the endpoints take in.
inline constexpr std::uint64_t grenze_klein = 65536;    // login, logout, account and group calls
inline constexpr std::uint64_t grenze_gross = 2097152;  // change feed and snippet calls

// One request to the base URL followed by `pfad` (with any query). "GET", "DELETE" and "PUT" are those methods,
// any other text POST. GET and DELETE carry no body; PUT and POST carry `koerper` or "{}". The answer body is
// taken in up to exactly `grenze` bytes. The answer's value on 200, 201 and 204 (null for an empty body or text
// that is not JSON); every other outcome is one DienstFehler. Logs nothing, never retries.
std::expected<kern::Json, DienstFehler> dienst_anfrage(DienstVerbindung& verbindung, std::string_view methode,
                                                       std::string_view pfad, const std::optional<kern::Json>& koerper,
                                                       std::uint64_t grenze);

// A request body as the service reads it: two blanks per level, members in ascending byte order of their keys,
// only the quotation mark, the backslash and the characters below U+0020 escaped.
std::string anfragekoerper(const kern::Json& wert);

// The member "fehler" of an object answer when it is 1 to 40 of a-z, 0-9 and "_"; "unbekannt" in every other case.
std::string antwortcode(const kern::Json& wert);

}  // namespace kerbo::app

// A real HTTPS service on 127.0.0.1 for the tests of the account client, the sync engine and the updater: routes
// that a test registers, a log of every request, and faults injected per request.
//
// How to use it:
//
//     test::Testdienst dienst;                              // HTTPS on a free port, certificate of the test CA
//     dienst.route("GET", "/api/app/v1/ich", [](const test::Anfrage&) {
//         return test::Antwort::json(200, R"({"konto_adresse":"a@b","name":"A"})");
//     });
//     // the second GET of that path gets a 500 instead
//     dienst.stoerung({"GET", "/api/app/v1/ich", test::Antwort::json(500, R"({"fehler":"kaputt"})"), 2});
//     // the client under test talks to dienst.basis() and trusts test::Zertifikate::alle().ca_pem()
//     ASSERT_TRUE(dienst.auf_anfragen_warten(2));
//     EXPECT_EQ(dienst.anfragen()[1].geraet, "merkmal");
//
// Patterns (routes and faults) are matched against the path without its query: "*" stands for any run of
// characters without "/", "**" for any run at all; the parts they matched reach the route in Anfrage::teile.
// Routes are tried in the order they were added; a request that no route takes goes to the fallback route, or
// gets 404 with an empty body when there is none.
//
// Faults: each fault counts the requests that match its method and pattern; it hits the `nummer`-th of them
// (1 = the first) and the `anzahl` - 1 that follow (anzahl 0: every one from `nummer` on). When several faults
// hit one request, the one added first acts. Every request is logged before a fault acts on it.
//   - Antwort: this status, body and headers instead of the route's answer; the route does not run.
//   - Verzoegerung: the request is held before the status line for `dauer` (none: until freigeben() or the end
//     of the service), then the route answers as usual.
//   - Teilkoerper: the route runs, the status line and headers go out with the full Content-Length, then the
//     first `bytes` bytes of its body; then the request is held until freigeben() or the end, and the
//     connection is closed without the rest.
//   - Schliessen::vor_aenderung: the connection is closed without an answer and the route does not run;
//     Schliessen::nach_aenderung: the route runs (its change is applied), then the connection is closed without
//     an answer.
// Redirects, oversized and non-UTF-8 bodies are answers: Antwort::weiterleitung, Antwort::mit_groesse,
// Antwort::kein_utf8. The untrusted certificate and plain HTTP are kinds of service: Zugang::https_fremd,
// Zugang::http; so is a trusted certificate for another host name: Zugang::https_anderer_name.
//
// Routes run on the service's worker threads, several at a time, with no lock of the service held; a route that
// keeps state guards it itself. The service answers without compression unless the client asks for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kerbo::test {

// One request as the service received it.
struct Anfrage {
    std::string methode;
    std::string ziel;                   // path and query, as sent
    std::string pfad;                   // without the query
    std::optional<std::string> geraet;  // the header Kerbo-Geraet
    std::optional<std::string> user_agent;
    std::optional<std::string> content_type;
    std::optional<std::string> accept;
    std::vector<std::pair<std::string, std::string>> kopfzeilen;  // every header, as received
    std::string koerper;                                          // the raw body
    std::vector<std::string> teile;  // what the route pattern's "*" and "**" matched, in order
    int fremder_port = 0;            // the client's port: the same for every request over one connection
};

struct Antwort {
    int status = 200;
    std::string koerper;
    std::string content_type = "application/json";  // empty: no Content-Type header
    std::vector<std::pair<std::string, std::string>> kopfzeilen;

    static Antwort json(int status, std::string koerper);
    // A status from 300 to 399 with the header Location.
    static Antwort weiterleitung(int status, std::string ziel);
    // A body of exactly `bytes` bytes (at least 2): one JSON string.
    static Antwort mit_groesse(int status, std::size_t bytes);
    // A JSON-looking body with a byte sequence that is not UTF-8.
    static Antwort kein_utf8(int status);
};

using Route = std::function<Antwort(const Anfrage&)>;

struct Verzoegerung {
    std::optional<std::chrono::milliseconds> dauer;  // none: until freigeben() or the end of the service
};

struct Teilkoerper {
    std::size_t bytes = 0;
};

enum class Schliessen { vor_aenderung, nach_aenderung };

struct Stoerung {
    using Art = std::variant<Antwort, Verzoegerung, Teilkoerper, Schliessen>;

    Stoerung(std::string methode, std::string muster, Art art, std::size_t nummer = 1, std::size_t anzahl = 1)
        : methode(std::move(methode)), muster(std::move(muster)), art(std::move(art)), nummer(nummer), anzahl(anzahl) {}

    std::string methode;  // empty: every method
    std::string muster;
    Art art;
    std::size_t nummer;
    std::size_t anzahl;
};

enum class Zugang {
    https,               // certificate signed by the test CA
    https_fremd,         // certificate signed by the untrusted CA
    http,                // plain HTTP
    https_anderer_name,  // certificate signed by the test CA, served at 127.0.0.2, which it does not name
};

class Testdienst {
  public:
    // Listens on 127.0.0.1 (or 127.0.0.2) at a free port at once; requests are taken from the start.
    explicit Testdienst(Zugang zugang = Zugang::https);
    // Releases every held request, then stops and waits for the worker threads.
    ~Testdienst();
    Testdienst(const Testdienst&) = delete;
    Testdienst& operator=(const Testdienst&) = delete;

    // "https://127.0.0.1:PORT" or "http://127.0.0.1:PORT" (127.0.0.2 for https_anderer_name), without a trailing
    // slash.
    std::string basis() const;
    int port() const;

    // An empty method takes every method.
    void route(std::string methode, std::string muster, Route route);
    // Takes what no route takes, however many routes are added later.
    void rueckfall(Route route);
    void stoerung(Stoerung stoerung);

    // A copy of the log, in the order the requests arrived.
    std::vector<Anfrage> anfragen() const;
    // Waits until at least `anzahl` requests have arrived; false when `grenze` passed first.
    bool auf_anfragen_warten(std::size_t anzahl,
                             std::chrono::milliseconds grenze = std::chrono::milliseconds(60000)) const;
    // Waits until at least `anzahl` requests are held at once by Verzoegerung or Teilkoerper.
    bool auf_gehaltene_warten(std::size_t anzahl = 1,
                              std::chrono::milliseconds grenze = std::chrono::milliseconds(60000)) const;
    // Lets every request that is held at this moment go on.
    void freigeben();

  private:
    struct Innen;
    std::unique_ptr<Innen> innen_;
};

}  // namespace kerbo::test

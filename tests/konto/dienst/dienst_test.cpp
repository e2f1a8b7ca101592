// The account service client against a real HTTPS service on loopback: what each answer, stall, broken
// connection or refused peer becomes; the requests byte for byte as the service receives them; one connection
// per client.
#include "app/konto/dienst/dienst.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "app/speicher/programm.hpp"
#include "tests/gemeinsam/tiefes_json.hpp"
#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::app {
namespace {

using namespace std::chrono_literals;
using kern::Json;
using test::Antwort;

class DienstTest : public ::testing::Test {
  protected:
    void SetUp() override { test::proxies_leeren(); }
};

// A port on 127.0.0.1 that is bound but does not listen: a connection to it is refused, and no other program
// can take it while the test runs.
class GeschlossenerPort {
  public:
    GeschlossenerPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t laenge = sizeof adresse;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&adresse), laenge) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresse), &laenge) == 0) {
            port_ = ntohs(adresse.sin_port);
        }
    }
    ~GeschlossenerPort() { ::close(fd_); }
    GeschlossenerPort(const GeschlossenerPort&) = delete;
    GeschlossenerPort& operator=(const GeschlossenerPort&) = delete;
    int port() const { return port_; }

  private:
    int fd_;
    int port_ = 0;
};

Antwort ohne_typ(int status, std::string koerper) {
    Antwort antwort = Antwort::json(status, std::move(koerper));
    antwort.content_type.clear();
    return antwort;
}

Antwort mit_code(int status, const std::string& code) {
    return Antwort::json(status, R"({"fehler":")" + code + R"("})");
}

std::string viele_a(std::size_t bytes) {
    return "ok \"" + std::string(bytes - 2, 'a') + "\"";
}

TEST_F(DienstTest, EveryAnswerAndFailureHasItsOutcome) {
    enum class Weg { https, fremde_ca, anderer_name, http, geschlossen };
    struct Fall {
        std::string name;
        Antwort antwort;
        std::string erwartet;
        std::optional<test::Stoerung::Art> stoerung = std::nullopt;
        std::uint64_t grenze = grenze_klein;
        Weg weg = Weg::https;
        bool kurz = false;         // a short overall time limit, for a service that holds the request
        bool freigeben = false;    // the held request goes on once it is held, and its connection closes
        std::size_t anfragen = 1;  // requests the service received
    };
    const std::string fassung =
        R"({"id":"b1","nummer":4,"pruefwert":"p","gruppe_id":"g","dateiname":"d.md","inhalt":"x"})";
    const Fall faelle[] = {
        // Success, whatever the body says.
        {"200 with an object", Antwort::json(200, R"({"b":1,"a":[true,null]})"), R"(ok {"b":1,"a":[true,null]})"},
        {"200 empty", Antwort::json(200, ""), "ok null"},
        {"204 without body", ohne_typ(204, ""), "ok null"},
        {"201 of white space only", Antwort::json(201, " \r\n\t "), "ok null"},
        {"200 not JSON", Antwort::json(200, "nicht json"), "ok null"},
        {"200 with a byte-order mark", Antwort::json(200, "\xEF\xBB\xBF{}"), "ok null"},
        {"200 with an error code", mit_code(200, "konflikt"), R"(ok {"fehler":"konflikt"})"},
        {"a repeated member keeps its last value", Antwort::json(200, R"({"a":1,"a":2})"), R"(ok {"a":2})"},
        {"200 nested deeper than any answer", Antwort::json(200, "{" + test::tiefes_mitglied("a") + R"(,"b":1})"),
         "ok null", std::nullopt, grenze_gross},
        // The status table.
        {"202 without code", Antwort::json(202, ""), "fehler dienst_202_unbekannt"},
        {"400 with a code", mit_code(400, "ausstehend"), "fehler dienst_400_ausstehend"},
        {"401 nicht_angemeldet", mit_code(401, "nicht_angemeldet"), "fehler nicht_angemeldet"},
        {"401 with another code", mit_code(401, "gesperrt"), "fehler dienst_401_gesperrt"},
        {"401 without body", ohne_typ(401, ""), "fehler dienst_401_unbekannt"},
        {"404 whatever it says", mit_code(404, "konflikt"), "fehler nicht_gefunden"},
        {"409 konflikt without a version", mit_code(409, "konflikt"), "fehler konflikt ohne fassung"},
        {"409 konflikt with its version", Antwort::json(409, R"({"fehler":"konflikt","aktuell":)" + fassung + "}"),
         "fehler konflikt fassung b1@4"},
        {"409 konflikt with an unreadable version",
         Antwort::json(409, R"({"fehler":"konflikt","aktuell":{"id":"b1"}})"), "fehler konflikt ohne fassung"},
        {"409 with another code", mit_code(409, "name_belegt"), "fehler name_belegt"},
        {"409 without code", Antwort::json(409, "{}"), "fehler unbekannt"},
        {"409 konflikt after a member nested too deep",
         Antwort::json(409, "{" + test::tiefes_mitglied("aktuell") + R"(,"fehler":"konflikt"})"), "fehler unbekannt",
         std::nullopt, grenze_gross},
        {"413", mit_code(413, "zu_gross"), "fehler zu_gross"},
        {"422 without code", Antwort::json(422, "[]"), "fehler unbekannt"},
        {"429", mit_code(429, "langsam"), "fehler zu_viele"},
        {"500 with a code", mit_code(500, "kaputt"), "fehler dienst_500_kaputt"},
        {"503 not JSON", Antwort::json(503, "Wartung"), "fehler dienst_503_unbekannt"},
        // The answer code's rule.
        {"a code of 40 characters", mit_code(400, "abcdefghijklmnopqrstuvwxyz0123456789_abc"),
         "fehler dienst_400_abcdefghijklmnopqrstuvwxyz0123456789_abc"},
        {"a code of 41 characters", mit_code(400, "abcdefghijklmnopqrstuvwxyz0123456789_abcd"),
         "fehler dienst_400_unbekannt"},
        {"a code with a capital", mit_code(400, "Gross"), "fehler dienst_400_unbekannt"},
        {"a code with a hyphen", mit_code(400, "mit-strich"), "fehler dienst_400_unbekannt"},
        {"a code with a blank", mit_code(400, "mit blank"), "fehler dienst_400_unbekannt"},
        {"a code with a non-ASCII letter",
         mit_code(400,
                  "gr\xC3\xBC"
                  "ezi"),
         "fehler dienst_400_unbekannt"},
        {"a code that is a number", Antwort::json(400, R"({"fehler":5})"), "fehler dienst_400_unbekannt"},
        {"an empty code", mit_code(400, ""), "fehler dienst_400_unbekannt"},
        {"a code inside an array", Antwort::json(400, R"([{"fehler":"x"}])"), "fehler dienst_400_unbekannt"},
        // Redirects are handed back; their address is never asked.
        {"301", Antwort::weiterleitung(301, "/api/app/v1/weiter"), "fehler dienst_301_weiterleitung"},
        {"307 with a body",
         [] {
             Antwort a = Antwort::weiterleitung(307, "/api/app/v1/weiter");
             a.koerper = R"({"fehler":"woanders"})";
             return a;
         }(),
         "fehler dienst_307_weiterleitung"},
        {"300", Antwort::weiterleitung(300, "/api/app/v1/weiter"), "fehler dienst_300_weiterleitung"},
        // The body limit counts before the status.
        {"a body of exactly the limit", Antwort::mit_groesse(200, 65536), viele_a(65536)},
        {"one byte past the limit", Antwort::mit_groesse(200, 65537), "fehler dienst_200_antwort"},
        {"one byte past the limit on a 404", Antwort::mit_groesse(404, 65537), "fehler dienst_404_antwort"},
        {"one byte past the limit on a 409", Antwort::mit_groesse(409, 65537), "fehler dienst_409_antwort"},
        {"a small limit taken exactly", Antwort::mit_groesse(200, 10), viele_a(10), std::nullopt, 10},
        {"the large limit", Antwort::mit_groesse(200, 2097152), viele_a(2097152), std::nullopt, grenze_gross},
        {"not UTF-8", Antwort::kein_utf8(200), "fehler dienst_200_antwort"},
        {"not UTF-8 on a 404", Antwort::kein_utf8(404), "fehler dienst_404_antwort"},
        {"an encoded surrogate", Antwort::json(200, "\"\xED\xA0\x80\""), "fehler dienst_200_antwort"},
        // No answer at all, and nothing sent in the clear.
        {"an untrusted CA", Antwort::json(200, "{}"), "fehler netz", std::nullopt, grenze_klein, Weg::fremde_ca, false,
         false, 0},
        {"a certificate for another host name", Antwort::json(200, "{}"), "fehler netz", std::nullopt, grenze_klein,
         Weg::anderer_name, false, false, 0},
        {"an http address", Antwort::json(200, "{}"), "fehler netz", std::nullopt, grenze_klein, Weg::http, false,
         false, 0},
        {"a closed port", Antwort::json(200, "{}"), "fehler netz", std::nullopt, grenze_klein, Weg::geschlossen, false,
         false, 0},
        // Stalls and closed connections: before the status line nothing arrived; after it, the body did not.
        {"held before the status line", Antwort::json(200, "{}"), "fehler netz", test::Verzoegerung{}, grenze_klein,
         Weg::https, true},
        {"closed before an answer", Antwort::json(200, "{}"), "fehler netz", test::Schliessen::vor_aenderung},
        {"closed after the change", Antwort::json(200, "{}"), "fehler netz", test::Schliessen::nach_aenderung},
        {"the body stalls", Antwort::json(200, R"({"a":"lang genug"})"), "fehler dienst_200_antwort",
         test::Teilkoerper{5}, grenze_klein, Weg::https, true},
        {"a 404 body stalls", Antwort::json(404, R"({"a":"lang genug"})"), "fehler dienst_404_antwort",
         test::Teilkoerper{5}, grenze_klein, Weg::https, true},
        {"the body is cut short", Antwort::json(200, R"({"a":"lang genug"})"), "fehler dienst_200_antwort",
         test::Teilkoerper{5}, grenze_klein, Weg::https, false, true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        std::optional<test::Testdienst> dienst;
        GeschlossenerPort geschlossen;
        switch (fall.weg) {
            case Weg::https:
                dienst.emplace();
                break;
            case Weg::fremde_ca:
                dienst.emplace(test::Zugang::https_fremd);
                break;
            case Weg::anderer_name:
                dienst.emplace(test::Zugang::https_anderer_name);
                break;
            case Weg::http:
                dienst.emplace(test::Zugang::http);
                break;
            case Weg::geschlossen:
                break;
        }
        const std::string basis = dienst ? dienst->basis() : "https://127.0.0.1:" + std::to_string(geschlossen.port());
        if (dienst) {
            dienst->route("", "/api/app/v1/probe", [&fall](const test::Anfrage&) { return fall.antwort; });
            if (fall.stoerung) dienst->stoerung({"", "/api/app/v1/probe", *fall.stoerung});
        }
        {
            DienstVerbindung verbindung(std::nullopt, test::zugang_zu(basis, fall.kurz ? 2s : 30s));
            const auto anfragen = [&] {
                return dienst_anfrage(verbindung, "GET", "/api/app/v1/probe", std::nullopt, fall.grenze);
            };
            std::expected<Json, DienstFehler> ergebnis = std::unexpected(DienstFehler{});
            if (fall.freigeben) {
                auto laufend = std::async(std::launch::async, anfragen);
                ASSERT_TRUE(dienst->auf_gehaltene_warten(1));
                dienst->freigeben();
                ergebnis = laufend.get();
            } else {
                ergebnis = anfragen();
            }
            EXPECT_EQ(test::ergebnis_text(ergebnis), fall.erwartet);
        }
        if (dienst) {
            EXPECT_EQ(dienst->anfragen().size(), fall.anfragen);
        }
    }
}

TEST_F(DienstTest, RequestsReachTheServiceByteForByte) {
    Json probe = Json::object();
    probe["z"] = "a\"b\\c/d\x7F\b\t\n\f\r\x01\x1F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    probe["a"] = Json::object();
    probe["a"]["y"] = Json::array({1, nullptr, Json::object()});
    probe["a"]["b"] = Json::array();
    probe["B"] = 5;
    probe["\xC3\xA4"] = -3;
    const std::string probe_text =
        "{\n"
        "  \"B\": 5,\n"
        "  \"a\": {\n"
        "    \"b\": [],\n"
        "    \"y\": [\n"
        "      1,\n"
        "      null,\n"
        "      {}\n"
        "    ]\n"
        "  },\n"
        "  \"z\": \"a\\\"b\\\\c/d\x7F\\b\\t\\n\\f\\r\\u0001\\u001f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\",\n"
        "  \"\xC3\xA4\": -3\n"
        "}";
    const std::string gross(2 * 1024 * 1024, 'x');

    struct Fall {
        std::string name;
        std::string methode;
        std::optional<Json> koerper;
        std::optional<std::string> merkmal;
        std::string gesendet;                    // the method on the wire
        std::optional<std::string> koerpertext;  // none: no body and no content type
    };
    const Fall faelle[] = {
        {"POST with a body", "POST", probe, std::nullopt, "POST", probe_text},
        {"POST without a body", "POST", std::nullopt, "t-1", "POST", "{}"},
        {"PUT without a body", "PUT", std::nullopt, std::nullopt, "PUT", "{}"},
        {"PUT with a body", "PUT", Json{{"n", 1}}, "t-1", "PUT", "{\n  \"n\": 1\n}"},
        {"an empty object and array", "POST", Json{{"o", Json::object()}, {"l", Json::array()}}, std::nullopt, "POST",
         "{\n  \"l\": [],\n  \"o\": {}\n}"},
        {"a large body, without asking to continue", "PUT", Json{{"g", gross}}, "t-1", "PUT",
         "{\n  \"g\": \"" + gross + "\"\n}"},
        {"GET given a body sends none", "GET", probe, "t-1", "GET", std::nullopt},
        {"DELETE given a body sends none", "DELETE", probe, std::nullopt, "DELETE", std::nullopt},
        {"any other method is POST", "ANDERS", std::nullopt, std::nullopt, "POST", "{}"},
    };
    test::Testdienst dienst;
    dienst.route("", "/api/app/v1/**", [](const test::Anfrage&) { return Antwort::json(200, "{}"); });
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const std::size_t vorher = dienst.anfragen().size();
        DienstVerbindung verbindung(fall.merkmal, test::zugang_zu(dienst));
        ASSERT_TRUE(dienst_anfrage(verbindung, fall.methode, "/api/app/v1/aenderungen?seit=5&anzahl=2", fall.koerper,
                                   grenze_klein));
        const auto anfragen = dienst.anfragen();
        ASSERT_EQ(anfragen.size(), vorher + 1);
        const test::Anfrage& anfrage = anfragen.back();
        EXPECT_EQ(anfrage.methode, fall.gesendet);
        EXPECT_EQ(anfrage.ziel, "/api/app/v1/aenderungen?seit=5&anzahl=2");
        EXPECT_EQ(anfrage.koerper, fall.koerpertext.value_or(""));
        EXPECT_EQ(anfrage.content_type,
                  fall.koerpertext ? std::optional<std::string>("application/json; charset=utf-8") : std::nullopt);
        EXPECT_EQ(anfrage.geraet, fall.merkmal);
        EXPECT_EQ(anfrage.user_agent, "kerbo/" + std::string(programmversion));
        for (const auto& [name, wert] : anfrage.kopfzeilen) {
            std::string klein = name;
            for (char& z : klein) z = static_cast<char>(std::tolower(static_cast<unsigned char>(z)));
            EXPECT_NE(klein, "expect") << wert;
            if (!fall.koerpertext) {
                EXPECT_NE(klein, "content-length") << wert;
            }
        }
    }
}

TEST_F(DienstTest, EachClientKeepsOneConnection) {
    test::Testdienst dienst;
    dienst.route("", "/api/app/v1/**", [](const test::Anfrage&) { return Antwort::json(200, "{}"); });
    DienstVerbindung erste(std::nullopt, test::zugang_zu(dienst));
    DienstVerbindung zweite(std::nullopt, test::zugang_zu(dienst));
    for (const char* methode : {"GET", "POST", "PUT", "DELETE"}) {
        ASSERT_TRUE(dienst_anfrage(erste, methode, "/api/app/v1/ich", std::nullopt, grenze_klein)) << methode;
    }
    // A refused answer whose body is never read leaves the client able to go on.
    dienst.stoerung({"GET", "/api/app/v1/zu_gross", Antwort::mit_groesse(200, 100)});
    EXPECT_EQ(test::ergebnis_text(dienst_anfrage(erste, "GET", "/api/app/v1/zu_gross", std::nullopt, 10)),
              "fehler dienst_200_antwort");
    ASSERT_TRUE(dienst_anfrage(erste, "GET", "/api/app/v1/ich", std::nullopt, grenze_klein));
    ASSERT_TRUE(dienst_anfrage(zweite, "GET", "/api/app/v1/ich", std::nullopt, grenze_klein));

    const auto anfragen = dienst.anfragen();
    ASSERT_EQ(anfragen.size(), 7u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(anfragen[i].fremder_port, anfragen[0].fremder_port) << i;
    EXPECT_NE(anfragen[6].fremder_port, anfragen[0].fremder_port);
}

TEST(Dienstkopf, TheTokenTravelsAloneInItsHeader) {
    EXPECT_TRUE(dienst_kopfzeilen(DienstVerbindung(std::nullopt)).empty());
    const auto kopf = dienst_kopfzeilen(DienstVerbindung("abc.DEF-123"));
    ASSERT_EQ(kopf.size(), 1u);
    EXPECT_EQ(kopf[0], std::make_pair(std::string("Kerbo-Geraet"), std::string("abc.DEF-123")));
}

TEST(Dienstzugang, TheProgramTalksToItsOwnServiceOnly) {
    const DienstVerbindung verbindung = dienst_neu(std::nullopt);
    EXPECT_EQ(verbindung.basis_url(), dienst_basis_url);
    EXPECT_TRUE(verbindung.basis_url().starts_with("https://"));
    EXPECT_FALSE(verbindung.basis_url().ends_with("/"));
    const Dienstzugang zugang;
    EXPECT_EQ(zugang.zeitlimit, 30s);
    EXPECT_EQ(zugang.verbindungslimit, 10s);
    EXPECT_TRUE(zugang.ca_pem.empty());
}

}  // namespace
}  // namespace kerbo::app

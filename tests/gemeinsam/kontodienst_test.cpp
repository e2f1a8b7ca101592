// The account service's model through httplib's own client: the login by code with its clock, tokens that only
// their own routes accept, and several devices of one account.
#include "tests/gemeinsam/kontodienst.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tests/gemeinsam/zertifikate.hpp"

namespace kerbo::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class KontodienstTest : public ::testing::Test {
  protected:
    KontodienstTest() {
        client.set_ca_cert_store(Zertifikate::alle().ca_speicher_neu());
        client.enable_server_certificate_verification(true);
    }

    // Status and parsed body (null when empty).
    std::pair<int, Json> senden(const std::string& methode, const std::string& pfad, const std::string& koerper = "{}",
                                const std::optional<std::string>& merkmal = std::nullopt) {
        httplib::Headers kopf;
        if (merkmal) kopf.emplace("Kerbo-Geraet", *merkmal);
        const auto antwort = methode == "GET" ? client.Get(pfad, kopf)
                                              : client.Post(pfad, kopf, koerper, "application/json; charset=utf-8");
        if (!antwort) return {0, nullptr};
        return {antwort->status, antwort->body.empty() ? Json(nullptr) : Json::parse(antwort->body)};
    }
    std::pair<int, Json> abholen(const std::string& geraetecode) {
        return senden("POST", "/api/app/v1/geraet/abholen", Json{{"geraetecode", geraetecode}}.dump());
    }
    static Json code(const std::string& fehler) { return Json{{"fehler", fehler}}; }

    std::chrono::steady_clock::time_point jetzt{};
    Testdienst dienst;
    Kontodienst konten{dienst, [this] { return jetzt; }};
    httplib::SSLClient client{"127.0.0.1", dienst.port()};
};

TEST_F(KontodienstTest, ALoginByCodeHandsOutOneTokenForTheAccount) {
    konten.start_vorgeben(7, 90);
    const auto [status, start] =
        senden("POST", "/api/app/v1/geraet/start", R"({"name":"kerbo","plattform":"windows"})");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(start["seite"], dienst.basis() + "/geraet");
    EXPECT_EQ(start["intervall"], 7);
    EXPECT_EQ(start["ablauf"], 90);
    EXPECT_EQ(start["benutzercode"], *konten.letzter_benutzercode());
    const std::string geraetecode = start["geraetecode"];

    EXPECT_EQ(abholen(geraetecode), std::make_pair(400, code("ausstehend")));
    EXPECT_EQ(abholen("unbekannt"), std::make_pair(400, code("geraetecode_unbekannt")));
    EXPECT_FALSE(konten.bestaetigen("XXXX-XXXX", "anna@example.org"));
    ASSERT_TRUE(konten.bestaetigen(start["benutzercode"], "anna@example.org"));
    const auto [verbunden, token] = abholen(geraetecode);
    ASSERT_EQ(verbunden, 200);
    EXPECT_EQ(token["konto_adresse"], "anna@example.org");
    EXPECT_EQ(konten.merkmale("anna@example.org"), std::vector<std::string>{token["merkmal"]});
    EXPECT_EQ(abholen(geraetecode), std::make_pair(400, code("abgelaufen")));
    EXPECT_EQ(senden("GET", "/api/app/v1/ich", "", token["merkmal"].get<std::string>()),
              std::make_pair(200, Json{{"konto_adresse", "anna@example.org"}, {"name", "anna@example.org"}}));
}

TEST_F(KontodienstTest, CodesExpireRefuseAndSlowDownByTheClock) {
    konten.start_vorgeben(5, 60);
    const auto starten = [this] {
        return senden("POST", "/api/app/v1/geraet/start", R"({"name":"kerbo","plattform":"windows"})").second;
    };
    const Json abgelaufen = starten();
    const Json abgelehnt = starten();
    const Json abgebrochen = starten();
    const Json langsam = starten();
    EXPECT_TRUE(konten.ablehnen(abgelehnt["benutzercode"]));
    EXPECT_TRUE(konten.ablaufen_lassen(abgebrochen["benutzercode"]));
    EXPECT_EQ(abholen(abgelehnt["geraetecode"]), std::make_pair(400, code("abgelehnt")));
    EXPECT_EQ(abholen(abgebrochen["geraetecode"]), std::make_pair(400, code("abgelaufen")));

    jetzt += 59s;
    EXPECT_EQ(abholen(abgelaufen["geraetecode"]), std::make_pair(400, code("ausstehend")));
    konten.langsamer_ab(10s);
    EXPECT_EQ(abholen(langsam["geraetecode"]), std::make_pair(400, code("ausstehend")));
    jetzt += 9s;
    EXPECT_EQ(abholen(langsam["geraetecode"]), std::make_pair(400, code("langsamer")));
    EXPECT_EQ(abholen(abgelaufen["geraetecode"]), std::make_pair(400, code("langsamer")));
    konten.langsamer_ab(std::nullopt);
    EXPECT_EQ(abholen(abgelaufen["geraetecode"]), std::make_pair(400, code("abgelaufen")));
    EXPECT_FALSE(konten.bestaetigen(abgelaufen["benutzercode"], "anna@example.org"));
}

TEST_F(KontodienstTest, OnlyKnownTokensPassAndEachDeviceHasItsOwn) {
    konten.konto_anlegen("anna@example.org", "Anna");
    const std::string erstes = konten.geraet_verbinden("anna@example.org");
    const std::string zweites = konten.geraet_verbinden("anna@example.org");
    EXPECT_NE(erstes, zweites);
    konten.route_angemeldet("GET", "/api/app/v1/aenderungen", [](const Anfrage&, const std::string& adresse) {
        return Antwort::json(200, Json{{"fuer", adresse}}.dump());
    });

    const Json nicht_angemeldet = code("nicht_angemeldet");
    EXPECT_EQ(senden("GET", "/api/app/v1/aenderungen"), std::make_pair(401, nicht_angemeldet));
    EXPECT_EQ(senden("GET", "/api/app/v1/aenderungen", "", "fremd"), std::make_pair(401, nicht_angemeldet));
    EXPECT_EQ(senden("GET", "/api/app/v1/aenderungen", "", erstes),
              std::make_pair(200, Json{{"fuer", "anna@example.org"}}));
    EXPECT_EQ(senden("GET", "/api/app/v1/gibt_es_nicht", "", erstes), std::make_pair(404, code("nicht_gefunden")));
    EXPECT_EQ(senden("GET", "/api/app/v1/gibt_es_nicht"), std::make_pair(401, nicht_angemeldet));

    EXPECT_EQ(senden("POST", "/api/app/v1/abmelden", "{}", erstes), std::make_pair(204, Json(nullptr)));
    EXPECT_EQ(senden("GET", "/api/app/v1/ich", "", erstes), std::make_pair(401, nicht_angemeldet));
    EXPECT_EQ(senden("GET", "/api/app/v1/ich", "", zweites),
              std::make_pair(200, Json{{"konto_adresse", "anna@example.org"}, {"name", "Anna"}}));
    EXPECT_EQ(senden("POST", "/api/app/v1/abmelden", "{}", erstes), std::make_pair(401, nicht_angemeldet));
    EXPECT_EQ(konten.merkmale("anna@example.org"), std::vector<std::string>{zweites});
    EXPECT_EQ(konten.widerrufene(), std::vector<std::string>{erstes});
    EXPECT_EQ(konten.konto_von(zweites), "anna@example.org");
    EXPECT_EQ(konten.konto_von(erstes), std::nullopt);
}

}  // namespace
}  // namespace kerbo::test

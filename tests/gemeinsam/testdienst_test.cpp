// The loopback service as its users will meet it, through httplib's own client: routes, the request log, each
// kind of fault, the untrusted certificate and the plain listener.
#include "tests/gemeinsam/testdienst.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "tests/gemeinsam/zertifikate.hpp"

namespace kerbo::test {
namespace {

std::unique_ptr<httplib::SSLClient> vertrauender_client(const Testdienst& dienst,
                                                        const std::string& host = "127.0.0.1") {
    auto client = std::make_unique<httplib::SSLClient>(host, dienst.port());
    client->set_ca_cert_store(Zertifikate::alle().ca_speicher_neu());
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(10);
    client->set_read_timeout(30);
    return client;
}

TEST(Testdienst, RoutesAnswerAndTheLogKeepsWhatArrived) {
    Testdienst dienst;
    EXPECT_EQ(dienst.basis(), "https://127.0.0.1:" + std::to_string(dienst.port()));
    dienst.route("GET", "/api/app/v1/bausteine/*",
                 [](const Anfrage& anfrage) { return Antwort::json(200, "{\"id\":\"" + anfrage.teile.at(0) + "\"}"); });
    dienst.route("", "/api/app/v1/**", [](const Anfrage& anfrage) {
        return Antwort::json(201, "{\"rest\":\"" + anfrage.teile.at(0) + "\"}");
    });

    auto client = vertrauender_client(dienst);
    const httplib::Headers kopf{{"Kerbo-Geraet", "merkmal-1"}, {"User-Agent", "kerbo/0.2.0"}, {"Accept", "*/*"}};
    const auto geholt = client->Get("/api/app/v1/bausteine/abc?x=1", kopf);
    ASSERT_TRUE(geholt) << httplib::to_string(geholt.error());
    EXPECT_EQ(geholt->status, 200);
    EXPECT_EQ(geholt->body, R"({"id":"abc"})");
    EXPECT_EQ(geholt->get_header_value("Content-Type"), "application/json");

    const auto gesendet =
        client->Post("/api/app/v1/geraet/start", "{\n  \"name\": \"x\"\n}", "application/json; charset=utf-8");
    ASSERT_TRUE(gesendet);
    EXPECT_EQ(gesendet->status, 201);
    EXPECT_EQ(gesendet->body, R"({"rest":"geraet/start"})");

    const auto fehlt = client->Delete("/anderswo");
    ASSERT_TRUE(fehlt);
    EXPECT_EQ(fehlt->status, 404);
    EXPECT_EQ(fehlt->body, "");

    const auto anfragen = dienst.anfragen();
    ASSERT_EQ(anfragen.size(), 3u);
    EXPECT_EQ(anfragen[0].methode, "GET");
    EXPECT_EQ(anfragen[0].ziel, "/api/app/v1/bausteine/abc?x=1");
    EXPECT_EQ(anfragen[0].pfad, "/api/app/v1/bausteine/abc");
    EXPECT_EQ(anfragen[0].geraet, "merkmal-1");
    EXPECT_EQ(anfragen[0].user_agent, "kerbo/0.2.0");
    EXPECT_EQ(anfragen[0].accept, "*/*");
    EXPECT_EQ(anfragen[0].content_type, std::nullopt);
    EXPECT_EQ(anfragen[0].koerper, "");
    EXPECT_EQ(anfragen[1].methode, "POST");
    EXPECT_EQ(anfragen[1].geraet, std::nullopt);
    EXPECT_EQ(anfragen[1].content_type, "application/json; charset=utf-8");
    EXPECT_EQ(anfragen[1].koerper, "{\n  \"name\": \"x\"\n}");
    bool laenge_gesehen = false;
    for (const auto& [name, wert] : anfragen[1].kopfzeilen) {
        if (name == "Content-Length") laenge_gesehen = wert == "17";
        EXPECT_NE(name, "REMOTE_ADDR");
    }
    EXPECT_TRUE(laenge_gesehen);
    EXPECT_EQ(anfragen[2].methode, "DELETE");
}

TEST(Testdienst, AFaultHitsTheNthMatchingRequestOfItsMethod) {
    Testdienst dienst;
    dienst.route("", "/ich", [](const Anfrage&) { return Antwort::json(200, "{}"); });
    dienst.stoerung({"GET", "/ich", Antwort::json(500, R"({"fehler":"kaputt"})"), 2, 2});
    dienst.stoerung({"POST", "/ich", Antwort::json(429, ""), 1, 0});
    dienst.stoerung({"", "/ich", Antwort::json(418, ""), 5});

    auto client = vertrauender_client(dienst);
    std::vector<int> status;
    for (int i = 0; i < 5; ++i) {
        const auto antwort = client->Get("/ich");
        ASSERT_TRUE(antwort);
        status.push_back(antwort->status);
    }
    // Each fault counts for itself: the GET fault hits matches 2 and 3, the fault for every method match 5.
    EXPECT_EQ(status, (std::vector<int>{200, 500, 500, 200, 418}));
    for (int i = 0; i < 2; ++i) {
        const auto antwort = client->Post("/ich", "", "application/json");
        ASSERT_TRUE(antwort);
        EXPECT_EQ(antwort->status, 429);
    }
    EXPECT_EQ(dienst.anfragen().size(), 7u);
}

TEST(Testdienst, HeldRequestsGoOnWhenReleased) {
    Testdienst dienst;
    dienst.route("GET", "/langsam", [](const Anfrage&) { return Antwort::json(200, "\"spaet\""); });
    dienst.stoerung({"", "/langsam", Verzoegerung{}});
    dienst.stoerung({"", "/kurz", Verzoegerung{std::chrono::milliseconds(1)}});

    auto client = vertrauender_client(dienst);
    auto antwort = std::async(std::launch::async, [&] { return client->Get("/langsam"); });
    ASSERT_TRUE(dienst.auf_gehaltene_warten(1));
    EXPECT_EQ(antwort.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    dienst.freigeben();
    const auto ergebnis = antwort.get();
    ASSERT_TRUE(ergebnis);
    EXPECT_EQ(ergebnis->body, "\"spaet\"");

    // A bounded delay ends by itself; no route there gives 404.
    const auto kurz = client->Get("/kurz");
    ASSERT_TRUE(kurz);
    EXPECT_EQ(kurz->status, 404);
}

TEST(Testdienst, APartialBodyStallsAfterItsBytesAndThenBreaksOff) {
    Testdienst dienst;
    dienst.route("GET", "/datei", [](const Anfrage&) { return Antwort::json(200, std::string(100, 'x')); });
    dienst.stoerung({"GET", "/datei", Teilkoerper{10}});

    auto client = vertrauender_client(dienst);
    std::promise<void> zehn_da;
    std::string empfangen;
    std::string laenge;
    auto antwort = std::async(std::launch::async, [&] {
        return client->Get(
            "/datei",
            [&](const httplib::Response& kopf) {
                laenge = kopf.get_header_value("Content-Length");
                return true;
            },
            [&](const char* daten, std::size_t n) {
                empfangen.append(daten, n);
                if (empfangen.size() == 10) zehn_da.set_value();
                return true;
            });
    });
    ASSERT_EQ(zehn_da.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(dienst.auf_gehaltene_warten(1));
    dienst.freigeben();
    const auto ergebnis = antwort.get();
    EXPECT_FALSE(ergebnis);
    EXPECT_EQ(laenge, "100");
    EXPECT_EQ(empfangen, std::string(10, 'x'));
}

TEST(Testdienst, ClosedConnectionsLeaveTheClientWithoutAnswer) {
    for (const Zugang zugang : {Zugang::https, Zugang::http}) {
        for (const Schliessen wann : {Schliessen::vor_aenderung, Schliessen::nach_aenderung}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(zugang)) + "/" + std::to_string(static_cast<int>(wann)));
            Testdienst dienst(zugang);
            std::atomic<int> aenderungen = 0;
            dienst.route("PUT", "/bausteine/*", [&](const Anfrage&) {
                ++aenderungen;
                return Antwort::json(200, R"({"nummer":1,"pruefwert":"p"})");
            });
            dienst.stoerung({"PUT", "/bausteine/*", wann});

            std::unique_ptr<httplib::ClientImpl> client;
            if (zugang == Zugang::http)
                client = std::make_unique<httplib::ClientImpl>("127.0.0.1", dienst.port());
            else
                client = vertrauender_client(dienst);
            const auto antwort = client->Put("/bausteine/1", "{}", "application/json");
            EXPECT_FALSE(antwort);
            EXPECT_EQ(aenderungen.load(), wann == Schliessen::nach_aenderung ? 1 : 0);
            EXPECT_EQ(dienst.anfragen().size(), 1u);
            // The next request is answered as usual.
            const auto danach = client->Put("/bausteine/1", "{}", "application/json");
            ASSERT_TRUE(danach);
            EXPECT_EQ(danach->status, 200);
        }
    }
}

TEST(Testdienst, SpecialAnswersKeepTheirBytes) {
    Testdienst dienst;
    dienst.route("GET", "/gross", [](const Anfrage&) { return Antwort::mit_groesse(200, 65537); });
    dienst.route("GET", "/kaputt", [](const Anfrage&) { return Antwort::kein_utf8(404); });
    dienst.route("GET", "/weg", [](const Anfrage&) { return Antwort::weiterleitung(301, "/ziel"); });

    auto client = vertrauender_client(dienst);
    const auto gross = client->Get("/gross");
    ASSERT_TRUE(gross);
    EXPECT_EQ(gross->body.size(), 65537u);
    EXPECT_EQ(gross->body.front(), '"');
    EXPECT_EQ(gross->body.back(), '"');

    const auto kaputt = client->Get("/kaputt");
    ASSERT_TRUE(kaputt);
    EXPECT_EQ(kaputt->status, 404);
    EXPECT_NE(kaputt->body.find("\xC3\x28"), std::string::npos);

    const auto weg = client->Get("/weg");
    ASSERT_TRUE(weg);
    EXPECT_EQ(weg->status, 301);
    EXPECT_EQ(weg->get_header_value("Location"), "/ziel");
    EXPECT_EQ(dienst.anfragen().size(), 3u);
}

TEST(Testdienst, OnlyTheTestCaIsTrustedAndBothNamesHold) {
    Testdienst fremd(Zugang::https_fremd);
    auto client = vertrauender_client(fremd);
    const auto abgelehnt = client->Get("/");
    ASSERT_FALSE(abgelehnt);
    EXPECT_EQ(abgelehnt.error(), httplib::Error::SSLServerVerification);
    EXPECT_TRUE(fremd.anfragen().empty());

    Testdienst dienst;
    const auto ueber_name = vertrauender_client(dienst, "localhost")->Get("/");
    ASSERT_TRUE(ueber_name) << httplib::to_string(ueber_name.error());
    EXPECT_EQ(ueber_name->status, 404);

    Testdienst klartext(Zugang::http);
    EXPECT_EQ(klartext.basis(), "http://127.0.0.1:" + std::to_string(klartext.port()));
    httplib::Client offen("127.0.0.1", klartext.port());
    const auto antwort = offen.Get("/");
    ASSERT_TRUE(antwort);
    EXPECT_EQ(antwort->status, 404);
    EXPECT_FALSE(vertrauender_client(klartext)->Get("/"));

    // A trusted certificate at an address it does not name.
    Testdienst anders(Zugang::https_anderer_name);
    EXPECT_EQ(anders.basis(), "https://127.0.0.2:" + std::to_string(anders.port()));
    EXPECT_FALSE(vertrauender_client(anders, "127.0.0.2")->Get("/"));
    EXPECT_TRUE(anders.anfragen().empty());
}

TEST(Testdienst, TheFallbackTakesWhatNoRouteTakesAndConnectionsShowTheirPort) {
    Testdienst dienst;
    dienst.rueckfall([](const Anfrage&) { return Antwort::json(418, R"({"fehler":"rueckfall"})"); });
    dienst.route("GET", "/spaet", [](const Anfrage&) { return Antwort::json(200, "{}"); });
    auto client = vertrauender_client(dienst);
    client->set_keep_alive(true);
    const auto route = client->Get("/spaet");
    const auto rueckfall = client->Get("/sonst");
    ASSERT_TRUE(route);
    ASSERT_TRUE(rueckfall);
    EXPECT_EQ(route->status, 200);
    EXPECT_EQ(rueckfall->status, 418);

    auto zweiter = vertrauender_client(dienst);
    ASSERT_TRUE(zweiter->Get("/spaet"));
    const auto anfragen = dienst.anfragen();
    ASSERT_EQ(anfragen.size(), 3u);
    EXPECT_NE(anfragen[0].fremder_port, 0);
    EXPECT_EQ(anfragen[1].fremder_port, anfragen[0].fremder_port);
    EXPECT_NE(anfragen[2].fremder_port, anfragen[0].fremder_port);
}

}  // namespace
}  // namespace kerbo::test

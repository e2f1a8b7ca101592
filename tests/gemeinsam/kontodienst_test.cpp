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
        const char* art = "application/json; charset=utf-8";
        const auto antwort = methode == "GET"      ? client.Get(pfad, kopf)
                             : methode == "PUT"    ? client.Put(pfad, kopf, koerper, art)
                             : methode == "DELETE" ? client.Delete(pfad, kopf)
                                                   : client.Post(pfad, kopf, koerper, art);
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

// The sync routes on one account, step by step: what each answers, and a feed that counts every accepted change.
TEST_F(KontodienstTest, TheSyncRoutesKeepTheAccountsGroupsSnippetsAndFeed) {
    konten.inhaltsgrenze(8);
    konten.seitengroesse(2);
    const std::string merkmal = konten.geraet_verbinden("anna@example.org");
    const std::string g1 = "10000000-0000-4000-8000-000000000001";
    const std::string b1 = "20000000-0000-4000-8000-000000000001";
    const std::string b2 = "20000000-0000-4000-8000-000000000002";
    const auto upload = [&](const Json& basis, const std::string& datei, const std::string& gruppe,
                            const std::string& inhalt) {
        return Json{{"basis_fassung", basis}, {"dateiname", datei}, {"gruppe_id", gruppe}, {"inhalt", inhalt}}.dump();
    };
    struct Schritt {
        std::string methode;
        std::string pfad;
        std::string koerper;
        int status;
        std::string erwartet;  // "fehler" of the answer, or the "nummer" it stored
    };
    const Schritt schritte[] = {
        {"PUT", "/api/app/v1/gruppen/" + g1, Json{{"ordnername", "Notizen"}}.dump(), 204, ""},
        {"PUT", "/api/app/v1/gruppen/x", Json{{"ordnername", "notizen"}}.dump(), 409, "name_belegt"},
        {"PUT", "/api/app/v1/bausteine/" + b1, upload(nullptr, "a.md", g1, "Eins"), 200, "1"},
        {"PUT", "/api/app/v1/bausteine/" + b1, upload(nullptr, "a.md", g1, "Eins"), 409, "konflikt"},
        {"PUT", "/api/app/v1/bausteine/" + b1, upload(1, "a.md", g1, "Eins neu"), 200, "2"},
        {"PUT", "/api/app/v1/bausteine/" + b2, upload(nullptr, "A.md", g1, "Zwei"), 409, "name_belegt"},
        {"PUT", "/api/app/v1/bausteine/" + b2, upload(3, "b.md", g1, "Zwei"), 404, "nicht_gefunden"},
        {"PUT", "/api/app/v1/bausteine/" + b2, upload(nullptr, "b.md", "fremd", "Zwei"), 422, "gruppe_unbekannt"},
        {"PUT", "/api/app/v1/bausteine/" + b2, upload(nullptr, "b.md", g1, "zu lang fuer"), 413, "zu_gross"},
        {"DELETE", "/api/app/v1/gruppen/" + g1, "", 409, "nicht_leer"},
        {"DELETE", "/api/app/v1/bausteine/" + b1 + "?basis_fassung=1", "", 409, "konflikt"},
        {"DELETE", "/api/app/v1/bausteine/" + b1 + "?basis_fassung=2", "", 204, ""},
        {"DELETE", "/api/app/v1/bausteine/" + b1 + "?basis_fassung=2", "", 404, "nicht_gefunden"},
        {"GET", "/api/app/v1/bausteine/" + b1, "", 404, "nicht_gefunden"},
        {"DELETE", "/api/app/v1/gruppen/" + g1, "", 204, ""},
    };
    for (const Schritt& schritt : schritte) {
        SCOPED_TRACE(schritt.methode + " " + schritt.pfad + " " + schritt.koerper);
        const auto [status, antwort] = senden(schritt.methode, schritt.pfad, schritt.koerper, merkmal);
        EXPECT_EQ(status, schritt.status);
        if (status == 200) {
            EXPECT_EQ(antwort.value("nummer", Json()).dump(), schritt.erwartet);
        } else if (!schritt.erwartet.empty()) {
            EXPECT_EQ(antwort.value("fehler", Json()), schritt.erwartet);
        }
        if (schritt.erwartet == "konflikt" && schritt.methode == "PUT") {
            EXPECT_EQ(antwort["aktuell"]["nummer"], 1);
        }
    }

    // Five accepted changes, numbered from 1, two to a page; a snippet's entry carries its number.
    std::vector<std::int64_t> folgen;
    std::int64_t seit = 0;
    for (bool mehr = true; mehr;) {
        const auto [status, seite] = senden("GET", "/api/app/v1/abgleich?seit=" + std::to_string(seit), "", merkmal);
        ASSERT_EQ(status, 200);
        for (const Json& eintrag : seite["eintraege"]) folgen.push_back(eintrag["folge"]);
        seit = seite["naechste_folge"];
        mehr = seite["mehr"];
    }
    EXPECT_EQ(folgen, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(konten.folge("anna@example.org"), 5);
    EXPECT_TRUE(konten.bausteine("anna@example.org").at(b1).geloescht);
    EXPECT_TRUE(konten.gruppen("anna@example.org").at(g1).geloescht);
}

}  // namespace
}  // namespace kerbo::test

// The sync endpoints against the loopback service: the path each id becomes, ids that are no UUID never sent,
// the request bodies byte for byte, and how their answers read.
#include "app/konto/dienst/abgleichdienst.hpp"

#include <gtest/gtest.h>

#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::app {
namespace {

using test::Antwort;

class AbgleichdienstTest : public ::testing::Test {
  protected:
    void SetUp() override { test::proxies_leeren(); }

    VerbindungsDienst verbindung() { return VerbindungsDienst(DienstVerbindung("m-1", test::zugang_zu(dienst))); }
    // The requests since the last call.
    std::vector<test::Anfrage> neue_anfragen() {
        auto anfragen = dienst.anfragen();
        std::vector<test::Anfrage> neu(anfragen.begin() + static_cast<std::ptrdiff_t>(gesehen), anfragen.end());
        gesehen = anfragen.size();
        return neu;
    }
    void antworten(Antwort antwort) { dienst.stoerung({"", "**", std::move(antwort), 1, 0}); }

    test::Testdienst dienst;
    std::size_t gesehen = 0;
};

constexpr const char* fassung_json =
    R"({"id":"i","nummer":3,"pruefwert":"p","gruppe_id":"g","dateiname":"a.md","inhalt":"Text"})";

template <typename T>
std::string ausgang(const std::expected<T, DienstFehler>& ergebnis) {
    return ergebnis ? "ok" : "fehler " + fehler_code(ergebnis.error());
}

TEST_F(AbgleichdienstTest, IdsAreSentInOneFormAndNonIdsNotAtAll) {
    antworten(Antwort::json(200, fassung_json));
    const std::string pfad = "/api/app/v1/bausteine/0f8fad5b-d9cb-469f-a165-70867728950e";
    VerbindungsDienst d = verbindung();
    for (const std::string id : {"0F8FAD5B-D9CB-469F-A165-70867728950E", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
                                 "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5bd9cb469fa16570867728950e"}) {
        SCOPED_TRACE(id);
        const auto fassung = d.fassung_holen(id);
        ASSERT_TRUE(fassung);
        EXPECT_EQ(fassung->inhalt, "Text");
        const auto anfragen = neue_anfragen();
        ASSERT_EQ(anfragen.size(), 1u);
        EXPECT_EQ(anfragen[0].methode, "GET");
        EXPECT_EQ(anfragen[0].ziel, pfad);
        EXPECT_EQ(anfragen[0].geraet, "m-1");
    }
    for (const std::string id : {"abc", "", "0f8fad5b-d9cb-469f-a165-70867728950e0", "../ich"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ausgang(d.fassung_holen(id)), "fehler nicht_gefunden");
        EXPECT_EQ(ausgang(d.baustein_senden(id, "g", "a.md", 1, "x")), "fehler nicht_gefunden");
        EXPECT_EQ(ausgang(d.baustein_entfernen(id, 1)), "fehler nicht_gefunden");
        EXPECT_EQ(ausgang(d.gruppe_senden(id, "G")), "fehler nicht_gefunden");
        EXPECT_EQ(ausgang(d.gruppe_entfernen(id)), "fehler nicht_gefunden");
        EXPECT_TRUE(neue_anfragen().empty());
    }
}

TEST_F(AbgleichdienstTest, RequestsCarryTheirPathsAndBodies) {
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Fall {
        std::string name;
        std::function<std::string(Dienst&)> aufruf;
        Antwort antwort;
        std::string methode;
        std::string ziel;
        std::string koerper;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"feed from a negative position", [](Dienst& d) { return ausgang(d.seite_holen(-5)); },
         Antwort::json(200, R"({"eintraege":[],"naechste_folge":0,"mehr":false})"), "GET",
         "/api/app/v1/abgleich?seit=0", "", "ok"},
        {"feed from a large position", [](Dienst& d) { return ausgang(d.seite_holen(9223372036854775807)); },
         Antwort::json(200, R"({"eintraege":[],"naechste_folge":0,"mehr":false})"), "GET",
         "/api/app/v1/abgleich?seit=9223372036854775807", "", "ok"},
        {"upload of a new snippet",
         [&](Dienst& d) {
             auto g = d.baustein_senden(id, "G-1", "Grüsse.md", std::nullopt, "Zeile \"1\"\n\tZeile 2");
             return g ? "ok " + std::to_string(g->nummer) + " " + g->pruefwert : ausgang(g);
         },
         Antwort::json(200, R"({"pruefwert":"p2","nummer":1})"), "PUT", "/api/app/v1/bausteine/" + id,
         "{\n  \"basis_fassung\": null,\n  \"dateiname\": \"Grüsse.md\",\n  \"gruppe_id\": \"G-1\",\n  \"inhalt\": "
         "\"Zeile \\\"1\\\"\\n\\tZeile 2\"\n}",
         "ok 1 p2"},
        {"upload on a version", [&](Dienst& d) { return ausgang(d.baustein_senden(id, "g", "a.md", -3, "")); },
         Antwort::json(201, R"({"nummer":4,"pruefwert":""})"), "PUT", "/api/app/v1/bausteine/" + id,
         "{\n  \"basis_fassung\": -3,\n  \"dateiname\": \"a.md\",\n  \"gruppe_id\": \"g\",\n  \"inhalt\": \"\"\n}",
         "ok"},
        {"deletion with a negative version", [&](Dienst& d) { return ausgang(d.baustein_entfernen(id, -1)); },
         Antwort::json(204, ""), "DELETE", "/api/app/v1/bausteine/" + id + "?basis_fassung=-1", "", "ok"},
        {"group", [&](Dienst& d) { return ausgang(d.gruppe_senden(id, "Büro")); }, Antwort::json(200, "[1]"), "PUT",
         "/api/app/v1/gruppen/" + id, "{\n  \"ordnername\": \"Büro\"\n}", "ok"},
        {"group deletion", [&](Dienst& d) { return ausgang(d.gruppe_entfernen(id)); }, Antwort::json(201, "kein json"),
         "DELETE", "/api/app/v1/gruppen/" + id, "", "ok"},
        {"an empty 201 is no page", [](Dienst& d) { return ausgang(d.seite_holen(0)); }, Antwort::json(201, ""), "GET",
         "/api/app/v1/abgleich?seit=0", "", "fehler dienst_200_antwort"},
        {"an empty 204 is no version", [&](Dienst& d) { return ausgang(d.fassung_holen(id)); }, Antwort::json(204, ""),
         "GET", "/api/app/v1/bausteine/" + id, "", "fehler dienst_200_antwort"},
        {"an empty 204 is no stored answer",
         [&](Dienst& d) { return ausgang(d.baustein_senden(id, "g", "a.md", 1, "")); }, Antwort::json(204, ""), "PUT",
         "/api/app/v1/bausteine/" + id,
         "{\n  \"basis_fassung\": 1,\n  \"dateiname\": \"a.md\",\n  \"gruppe_id\": \"g\",\n  \"inhalt\": \"\"\n}",
         "fehler dienst_200_antwort"},
        {"a version with inhalt null", [&](Dienst& d) { return ausgang(d.fassung_holen(id)); },
         Antwort::json(200,
                       R"({"id":"i","nummer":3,"pruefwert":"p","gruppe_id":"g","dateiname":"a.md","inhalt":null})"),
         "GET", "/api/app/v1/bausteine/" + id, "", "fehler dienst_200_antwort"},
        {"a version without inhalt is empty",
         [&](Dienst& d) {
             auto f = d.fassung_holen(id);
             return f ? "ok [" + f->inhalt + "]" : ausgang(f);
         },
         Antwort::json(200, R"({"id":"i","nummer":3,"pruefwert":"p","gruppe_id":"g","dateiname":"a.md"})"), "GET",
         "/api/app/v1/bausteine/" + id, "", "ok []"},
        {"errors pass unchanged", [&](Dienst& d) { return ausgang(d.gruppe_senden(id, "x")); },
         Antwort::json(409, R"({"fehler":"name_belegt"})"), "PUT", "/api/app/v1/gruppen/" + id,
         "{\n  \"ordnername\": \"x\"\n}", "fehler name_belegt"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        dienst.stoerung({"", "**", fall.antwort});
        VerbindungsDienst d = verbindung();
        EXPECT_EQ(fall.aufruf(d), fall.erwartet);
        const auto anfragen = neue_anfragen();
        ASSERT_EQ(anfragen.size(), 1u);
        EXPECT_EQ(anfragen[0].methode, fall.methode);
        EXPECT_EQ(anfragen[0].ziel, fall.ziel);
        EXPECT_EQ(anfragen[0].koerper, fall.koerper);
    }
}

TEST_F(AbgleichdienstTest, AConflictCarriesTheServicesVersion) {
    antworten(Antwort::json(409, std::string(R"({"fehler":"konflikt","aktuell":)") + fassung_json + "}"));
    VerbindungsDienst d = verbindung();
    const auto gesendet = d.baustein_senden("0f8fad5b-d9cb-469f-a165-70867728950e", "g", "a.md", 2, "x");
    ASSERT_FALSE(gesendet);
    const auto* konflikt = std::get_if<DienstFehler::Konflikt>(&gesendet.error().art);
    ASSERT_NE(konflikt, nullptr);
    ASSERT_TRUE(konflikt->aktuell);
    EXPECT_EQ(konflikt->aktuell->nummer, 3);
}

}  // namespace
}  // namespace kerbo::app

// The login, account and logout endpoints against the loopback service: their requests, how their answers read,
// and which tokens are taken.
#include "app/konto/dienst/endpunkte.hpp"

#include <gtest/gtest.h>

#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::app {
namespace {

using test::Antwort;

class EndpunkteTest : public ::testing::Test {
  protected:
    void SetUp() override { test::proxies_leeren(); }

    // The single request the service received since the last call.
    test::Anfrage letzte() {
        const auto anfragen = dienst.anfragen();
        EXPECT_EQ(anfragen.size(), gesehen + 1);
        gesehen = anfragen.size();
        return anfragen.empty() ? test::Anfrage{} : anfragen.back();
    }
    void antworten(const std::string& pfad, Antwort antwort) { dienst.stoerung({"", pfad, std::move(antwort)}); }

    test::Testdienst dienst;
    std::size_t gesehen = 0;
};

std::string text(const std::expected<Start, DienstFehler>& ergebnis) {
    if (!ergebnis) return "fehler " + fehler_code(ergebnis.error());
    return ergebnis->geraetecode + "|" + ergebnis->benutzercode + "|" + ergebnis->seite + "|" +
           std::to_string(ergebnis->intervall) + "|" + std::to_string(ergebnis->ablauf);
}

TEST_F(EndpunkteTest, LoginStartSendsNameAndPlatformAndReadsItsAnswer) {
    struct Fall {
        std::string name;
        Antwort antwort;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"every member",
         Antwort::json(200, R"({"geraetecode":"g","benutzercode":"B","seite":"s","intervall":5,"ablauf":600})"),
         "g|B|s|5|600"},
        {"members in any order, one more",
         Antwort::json(
             201,
             R"({"ablauf":0,"mehr":[1],"intervall":18446744073709551615,"seite":"","benutzercode":"","geraetecode":""})"),
         "|||18446744073709551615|0"},
        {"a repeated member counts last",
         Antwort::json(
             200, R"({"geraetecode":"a","geraetecode":"b","benutzercode":"B","seite":"s","intervall":5,"ablauf":6})"),
         "b|B|s|5|6"},
        {"without ablauf", Antwort::json(200, R"({"geraetecode":"g","benutzercode":"B","seite":"s","intervall":5})"),
         "fehler dienst_200_antwort"},
        {"intervall 5.0",
         Antwort::json(200, R"({"geraetecode":"g","benutzercode":"B","seite":"s","intervall":5.0,"ablauf":6})"),
         "fehler dienst_200_antwort"},
        {"intervall 1e3",
         Antwort::json(200, R"({"geraetecode":"g","benutzercode":"B","seite":"s","intervall":1e3,"ablauf":6})"),
         "fehler dienst_200_antwort"},
        {"intervall negative",
         Antwort::json(200, R"({"geraetecode":"g","benutzercode":"B","seite":"s","intervall":-1,"ablauf":6})"),
         "fehler dienst_200_antwort"},
        {"intervall past 64 bits",
         Antwort::json(
             200, R"({"geraetecode":"g","benutzercode":"B","seite":"s","intervall":18446744073709551616,"ablauf":6})"),
         "fehler dienst_200_antwort"},
        {"intervall null",
         Antwort::json(200, R"({"geraetecode":"g","benutzercode":"B","seite":"s","intervall":null,"ablauf":6})"),
         "fehler dienst_200_antwort"},
        {"intervall a string",
         Antwort::json(200, R"({"geraetecode":"g","benutzercode":"B","seite":"s","intervall":"5","ablauf":6})"),
         "fehler dienst_200_antwort"},
        {"seite a number",
         Antwort::json(200, R"({"geraetecode":"g","benutzercode":"B","seite":1,"intervall":5,"ablauf":6})"),
         "fehler dienst_200_antwort"},
        {"the values as an array", Antwort::json(200, R"(["g","B","s",5,6])"), "fehler dienst_200_antwort"},
        {"201 with an empty body", Antwort::json(201, ""), "fehler dienst_200_antwort"},
        {"an error passes unchanged", Antwort::json(503, R"({"fehler":"wartung"})"), "fehler dienst_503_wartung"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        antworten("/api/app/v1/geraet/start", fall.antwort);
        DienstVerbindung verbindung(std::nullopt, test::zugang_zu(dienst));
        EXPECT_EQ(text(geraet_start(verbindung, "kerbo", "windows")), fall.erwartet);
        const test::Anfrage anfrage = letzte();
        EXPECT_EQ(anfrage.methode, "POST");
        EXPECT_EQ(anfrage.ziel, "/api/app/v1/geraet/start");
        EXPECT_EQ(anfrage.koerper, "{\n  \"name\": \"kerbo\",\n  \"plattform\": \"windows\"\n}");
        EXPECT_EQ(anfrage.geraet, std::nullopt);
    }
}

std::string text(const std::expected<Abholung, DienstFehler>& ergebnis) {
    if (!ergebnis) return "fehler " + fehler_code(ergebnis.error());
    return std::visit(
        [](const auto& art) -> std::string {
            using Art = std::decay_t<decltype(art)>;
            if constexpr (std::is_same_v<Art, Abholung::Verbunden>)
                return "verbunden " + art.merkmal + " " + art.konto_adresse;
            if constexpr (std::is_same_v<Art, Abholung::Ausstehend>) return "ausstehend";
            if constexpr (std::is_same_v<Art, Abholung::Langsamer>) return "langsamer";
            if constexpr (std::is_same_v<Art, Abholung::Abgelaufen>) return "abgelaufen";
            if constexpr (std::is_same_v<Art, Abholung::Abgelehnt>) return "abgelehnt";
            if constexpr (std::is_same_v<Art, Abholung::Sonstiger>) return "sonstiger";
        },
        ergebnis->art);
}

TEST_F(EndpunkteTest, PollAnswersBecomeOutcomesAndOnlyPrintableTokensAreTaken) {
    const std::string lang(512, '~');
    struct Fall {
        std::string name;
        Antwort antwort;
        std::string erwartet;
    };
    const auto verbunden = [](const std::string& merkmal) {
        return Antwort::json(200, R"({"merkmal":")" + merkmal + R"(","konto_adresse":"anna@example.org"})");
    };
    const Fall faelle[] = {
        {"ausstehend", Antwort::json(400, R"({"fehler":"ausstehend"})"), "ausstehend"},
        {"langsamer", Antwort::json(400, R"({"fehler":"langsamer"})"), "langsamer"},
        {"abgelaufen", Antwort::json(400, R"({"fehler":"abgelaufen"})"), "abgelaufen"},
        {"abgelehnt", Antwort::json(400, R"({"fehler":"abgelehnt"})"), "abgelehnt"},
        {"another code", Antwort::json(400, R"({"fehler":"seltsam"})"), "sonstiger"},
        {"no usable code", Antwort::json(400, R"({"fehler":"Ausstehend"})"), "sonstiger"},
        {"429", Antwort::json(429, R"({"fehler":"ausstehend"})"), "fehler zu_viele"},
        {"410", Antwort::json(410, R"({"fehler":"weg"})"), "fehler dienst_410_weg"},
        {"the token", verbunden("t-1.A_b"), "verbunden t-1.A_b anna@example.org"},
        {"other members are skipped", Antwort::json(200, R"({"x":null,"konto_adresse":"","merkmal":"m"})"),
         "verbunden m "},
        {"a token of 512 characters", verbunden(lang), "verbunden " + lang + " anna@example.org"},
        {"a token of 513 characters", verbunden(lang + "~"), "fehler dienst_200_antwort"},
        {"an empty token", verbunden(""), "fehler dienst_200_antwort"},
        {"a token with a blank", verbunden("a b"), "fehler dienst_200_antwort"},
        {"a token with a line break", verbunden("a\\r\\nX-Eigen: 1"), "fehler dienst_200_antwort"},
        {"a token with a non-ASCII letter", verbunden("t\xC3\xA4"), "fehler dienst_200_antwort"},
        {"a token with DEL", verbunden("t\\u007f"), "fehler dienst_200_antwort"},
        {"konto_adresse null", Antwort::json(200, R"({"merkmal":"m","konto_adresse":null})"),
         "fehler dienst_200_antwort"},
        {"no merkmal", Antwort::json(200, R"({"konto_adresse":"a"})"), "fehler dienst_200_antwort"},
        {"merkmal a number", Antwort::json(200, R"({"merkmal":5,"konto_adresse":"a"})"), "fehler dienst_200_antwort"},
        {"no body", Antwort::json(200, ""), "fehler dienst_200_antwort"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        antworten("/api/app/v1/geraet/abholen", fall.antwort);
        DienstVerbindung verbindung(std::nullopt, test::zugang_zu(dienst));
        EXPECT_EQ(text(geraet_abholen(verbindung, "g\"1")), fall.erwartet);
        const test::Anfrage anfrage = letzte();
        EXPECT_EQ(anfrage.methode, "POST");
        EXPECT_EQ(anfrage.ziel, "/api/app/v1/geraet/abholen");
        EXPECT_EQ(anfrage.koerper, "{\n  \"geraetecode\": \"g\\\"1\"\n}");
        EXPECT_EQ(anfrage.geraet, std::nullopt);
    }
}

TEST_F(EndpunkteTest, TheAccountIsAskedWithTheToken) {
    struct Fall {
        std::string name;
        Antwort antwort;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"both members", Antwort::json(200, R"({"konto_adresse":"anna@example.org","name":"Anna"})"),
         "anna@example.org|Anna"},
        {"further members are ignored", Antwort::json(200, R"({"umfang":3,"name":"","konto_adresse":"a","x":{}})"),
         "a|"},
        {"name null", Antwort::json(200, R"({"konto_adresse":"a","name":null})"), "fehler dienst_200_antwort"},
        {"no konto_adresse", Antwort::json(200, R"({"name":"A"})"), "fehler dienst_200_antwort"},
        {"an array", Antwort::json(200, R"(["a","A"])"), "fehler dienst_200_antwort"},
        {"not logged in", Antwort::json(401, R"({"fehler":"nicht_angemeldet"})"), "fehler nicht_angemeldet"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        antworten("/api/app/v1/ich", fall.antwort);
        DienstVerbindung verbindung("t-9", test::zugang_zu(dienst));
        const auto ergebnis = ich(verbindung);
        EXPECT_EQ(ergebnis ? ergebnis->konto_adresse + "|" + ergebnis->name : "fehler " + fehler_code(ergebnis.error()),
                  fall.erwartet);
        const test::Anfrage anfrage = letzte();
        EXPECT_EQ(anfrage.methode, "GET");
        EXPECT_EQ(anfrage.ziel, "/api/app/v1/ich");
        EXPECT_EQ(anfrage.koerper, "");
        EXPECT_EQ(anfrage.geraet, "t-9");
    }
}

TEST_F(EndpunkteTest, LogoutSendsAnEmptyObjectWithTheTokenToRevoke) {
    struct Fall {
        std::string name;
        Antwort antwort;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"revoked", Antwort::json(204, ""), "ok"},
        {"200 with any body", Antwort::json(200, "nicht json"), "ok"},
        {"not known", Antwort::json(401, R"({"fehler":"nicht_angemeldet"})"), "nicht_angemeldet"},
        {"a failure", Antwort::json(500, ""), "dienst_500_unbekannt"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        antworten("/api/app/v1/abmelden", fall.antwort);
        DienstVerbindung verbindung("t-9", test::zugang_zu(dienst));
        const auto ergebnis = abmelden_senden(verbindung);
        EXPECT_EQ(ergebnis ? "ok" : fehler_code(ergebnis.error()), fall.erwartet);
        const test::Anfrage anfrage = letzte();
        EXPECT_EQ(anfrage.methode, "POST");
        EXPECT_EQ(anfrage.ziel, "/api/app/v1/abmelden");
        EXPECT_EQ(anfrage.koerper, "{}");
        EXPECT_EQ(anfrage.content_type, "application/json; charset=utf-8");
        EXPECT_EQ(anfrage.geraet, "t-9");
    }
}

}  // namespace
}  // namespace kerbo::app

// The download service's answers to the update check, one row per answer.
#include "app/aktualisierung/angebot.hpp"

#include <gtest/gtest.h>

#include "tests/gemeinsam/tiefes_json.hpp"

namespace kerbo::app {
namespace {

struct Fall {
    std::string_view name;
    long status;
    std::string_view koerper;
    // The expected outcome: a kind word for a failure, "-" for none, else "version url signature".
    std::string_view ergebnis;
};

std::string ergebnis_text(const std::expected<std::optional<Angebot>, Aktualisierungsfehler>& ergebnis) {
    if (!ergebnis) return std::string(fehlerart(ergebnis.error()));
    if (!*ergebnis) return "-";
    return (*ergebnis)->version + " " + (*ergebnis)->adresse + " " + (*ergebnis)->signatur;
}

constexpr std::string_view beide =
    R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"https://d/x64","signature":"s64"},
        "windows-x86_64-nsis":{"url":"https://d/nsis","signature":"snsis"}}})";

const Fall faelle[] = {
    {"204 ohne Koerper", 204, "", "-"},
    {"204 mit Unsinn wird nicht gelesen", 204, "kein json", "-"},
    {"v vor der Version", 200,
     R"({"version":"v0.3.0","platforms":{"windows-x86_64":{"url":"https://d/i.exe","signature":"sig"}}})",
     "0.3.0 https://d/i.exe sig"},
    {"mehrere v", 200, R"({"version":"vv0.3.0","url":"https://d/i","signature":"s"})", "0.3.0 https://d/i s"},
    {"name statt version", 200, R"({"name":"0.3.0","url":"https://d/i","signature":"s"})", "0.3.0 https://d/i s"},
    {"version und name", 200, R"({"version":"0.3.0","name":"0.3.0","url":"https://d/i","signature":"s"})", "andere"},
    {"weder version noch name", 200, R"({"url":"https://d/i","signature":"s"})", "andere"},
    {"version keine Zeichenkette", 200, R"({"version":3,"url":"https://d/i","signature":"s"})", "andere"},
    {"version keine SemVer", 200, R"({"version":"0.3","url":"https://d/i","signature":"s"})", "andere"},
    {"gleiche Version", 200, R"({"version":"0.2.0","platforms":{}})", "-"},
    {"Vorabversion der laufenden", 200, R"({"version":"0.2.0-rc.1","platforms":{}})", "-"},
    {"Baumetadaten machen nichts neuer", 200, R"({"version":"0.2.0+nacht.7","platforms":{}})", "-"},
    {"aeltere Version", 200, R"({"version":"0.1.9","url":"https://d/i","signature":"s"})", "-"},
    {"Vorabversion einer neueren", 200, R"({"version":"0.2.1-beta.1","url":"https://d/i","signature":"s"})",
     "0.2.1-beta.1 https://d/i s"},
    {"Baumetadaten bleiben im Text", 200, R"({"version":"0.3.0+b7","url":"https://d/i","signature":"s"})",
     "0.3.0+b7 https://d/i s"},
    {"nsis vor x86_64", 200, beide, "0.3.0 https://d/nsis snsis"},
    {"Form vor Version: ohne platforms und url", 200, R"({"version":"0.1.0","signature":"s"})", "andere"},
    {"ohne platforms und signature", 200, R"({"version":"0.3.0","url":"https://d/i"})", "andere"},
    {"platforms ohne passende Schluessel", 200,
     R"({"version":"0.3.0","url":"https://d/i","signature":"s",
         "platforms":{"linux-x86_64":{"url":"https://d/l","signature":"s"}}})",
     "andere"},
    {"oberste url neben platforms unbeachtet", 200,
     R"({"version":"0.3.0","url":7,"platforms":{"windows-x86_64":{"url":"https://d/w","signature":"s"}}})",
     "0.3.0 https://d/w s"},
    {"Eintrag ohne signature", 200,
     R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"https://d/w"},
         "windows-x86_64-nsis":{"url":"https://d/n","signature":"s"}}})",
     "andere"},
    {"Eintrag ohne url bei alter Version", 200, R"({"version":"0.1.0","platforms":{"x":{"signature":"s"}}})", "andere"},
    {"url nicht absolut", 200, R"({"version":"0.3.0","url":"/download/i.exe","signature":"s"})", "andere"},
    {"url keine Adresse", 200, R"({"version":"0.3.0","url":"https://","signature":"s"})", "andere"},
    {"platforms kein Objekt", 200, R"({"version":"0.3.0","platforms":[]})", "andere"},
    {"pub_date RFC 3339", 200,
     R"({"version":"0.3.0","pub_date":"2025-03-14T09:30:00Z","notes":"n","url":"https://d/i","signature":"s"})",
     "0.3.0 https://d/i s"},
    {"pub_date kein RFC 3339", 200,
     R"({"version":"0.3.0","pub_date":"14.03.2025","url":"https://d/i","signature":"s"})", "andere"},
    {"pub_date ungueltig auch bei alter Version", 200, R"({"version":"0.1.0","pub_date":"x","platforms":{}})",
     "andere"},
    {"notes keine Zeichenkette", 200, R"({"version":"0.3.0","notes":1,"url":"https://d/i","signature":"s"})", "andere"},
    {"unbekannte Schluessel", 200, R"({"version":"0.3.0","x":[1],"url":"https://d/i","signature":"s"})",
     "0.3.0 https://d/i s"},
    {"kein JSON", 200, "<html>", "netz"},
    {"leerer Koerper", 200, "", "netz"},
    {"JSON aber kein Objekt", 200, "[1]", "andere"},
    {"404", 404, R"({"version":"0.3.0","url":"https://d/i","signature":"s"})", "andere"},
    {"500", 500, "", "andere"},
    {"301", 301, "", "andere"},
    {"201 wie 200", 201, R"({"version":"0.3.0","url":"https://d/i","signature":"s"})", "0.3.0 https://d/i s"},
};

TEST(Angebot, Tabelle) {
    const Version laufend = *version_lesen("0.2.0");
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(ergebnis_text(angebot_lesen(fall.status, fall.koerper, laufend)), fall.ergebnis);
    }
}

TEST(Angebot, AnswerNestedDeeperThanAnyOfOursIsNoJson) {
    const std::string koerper =
        "{" + test::tiefes_mitglied("notes") + R"(,"version":"0.3.0","url":"https://d/i","signature":"s"})";
    EXPECT_EQ(ergebnis_text(angebot_lesen(200, koerper, *version_lesen("0.2.0"))), "netz");
}

}  // namespace
}  // namespace kerbo::app

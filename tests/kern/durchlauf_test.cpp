// The one walk over embedded snippets: the expansion, the field collection and the preview follow the same
// embeddings and stop at the same ones, with or without an abbreviation on the top snippet.
#include "kern/durchlauf.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kern/expansion.hpp"
#include "kern/vorschau.hpp"

namespace kerbo::kern {
namespace {

// k1 embeds k2 … k6 embeds k7; each holds a field named after itself. s embeds itself.
const std::map<std::string, std::string, std::less<>> bausteine = {
    {"k1", "1{input:k1}{snippet:k2}"},
    {"k2", "2{input:k2}{snippet:k3}"},
    {"k3", "3{input:k3}{snippet:k4}"},
    {"k4", "4{input:k4}{snippet:k5}"},
    {"k5", "5{input:k5}{snippet:k6}"},
    {"k6", "6{input:k6}{snippet:k7}"},
    {"k7", "7{input:k7}"},
    {"s", "s{snippet:s}"},
};

std::optional<std::string> nachschlagen(std::string_view name) {
    const auto gefunden = bausteine.find(name);
    if (gefunden == bausteine.end()) return std::nullopt;
    return gefunden->second;
}

TEST(Durchlauf, ExpansionFieldsAndPreviewStopAtTheSameEmbedding) {
    struct Fall {
        std::string_view inhalt;
        std::optional<std::string_view> kuerzel;
        std::string_view bis;              // the last digit that is expanded
        std::optional<std::string> fehlt;  // the embedding the expansion refuses
    };
    const Fall faelle[] = {
        {"{snippet:k1}", std::nullopt, "12345", "k6"},
        {"{snippet:k1}", "", "12345", "k6"},  // an empty abbreviation is no abbreviation
        {"{snippet:k1}", "oben", "1234", "k5"},
        {"{snippet:k3}", "oben", "3456", "k7"},
        {"{snippet:k4}", "oben", "4567", std::nullopt},
        {"{snippet:k3}", std::nullopt, "34567", std::nullopt},
        {"{snippet:k3}", "", "34567", std::nullopt},
        {"{snippet:s}", std::nullopt, "s", "s"},
        {"{snippet:s}", "s", "", "s"},
    };
    const Datumzeit jetzt{};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.inhalt) + " / " + std::string(fall.kuerzel.value_or("(none)")));
        Makroumgebung umgebung;
        umgebung.nachschlagen = nachschlagen;
        const auto plan = plan_erstellen(fall.inhalt, fall.kuerzel, umgebung);

        std::string text;
        std::vector<std::string> fehlend;
        for (const VorschauTeil& teil : vorschau_erstellen(fall.inhalt, fall.kuerzel, jetzt, "en", nachschlagen)) {
            if (teil.art == "text") text += teil.wert;
            if (teil.art == "snippet-missing") fehlend.push_back(teil.wert);
        }
        EXPECT_EQ(text, fall.bis);

        std::string felder;
        const auto gesammelt = felder_sammeln(fall.inhalt, fall.kuerzel, nachschlagen);
        ASSERT_TRUE(gesammelt);
        for (const Feld& feld : *gesammelt) felder += feld.name.substr(1);
        if (fall.inhalt != "{snippet:s}") {
            EXPECT_EQ(felder, fall.bis);
        }

        if (fall.fehlt) {
            ASSERT_FALSE(plan);
            EXPECT_EQ(plan.error().name, *fall.fehlt);
            EXPECT_EQ(fehlend, std::vector<std::string>{*fall.fehlt});
        } else {
            ASSERT_TRUE(plan);
            ASSERT_EQ(plan->schritte.size(), 1u);
            EXPECT_EQ(std::get<teil::Text>(plan->schritte[0]).text, fall.bis);
            EXPECT_TRUE(fehlend.empty());
        }
    }
}

TEST(Durchlauf, TheChainStartsWithANonEmptyAbbreviationOnly) {
    EXPECT_EQ(kette_beginnen(std::nullopt), Kette{});
    EXPECT_EQ(kette_beginnen(""), Kette{});
    EXPECT_EQ(kette_beginnen("sig"), Kette{"sig"});
    EXPECT_EQ(einbettung_pruefen({"a", "b"}, "b"), MakrofehlerArt::Schleife);
    EXPECT_EQ(einbettung_pruefen({"a", "b", "c", "d", "e"}, "a"), MakrofehlerArt::Schleife);
    EXPECT_EQ(einbettung_pruefen({"a", "b", "c", "d", "e"}, "f"), MakrofehlerArt::Tiefe);
    EXPECT_EQ(einbettung_pruefen({"a", "b", "c", "d"}, "f"), std::nullopt);
}

// Five small snippets, each embedding the next 48 times: unbounded, that is 48 to the fourth power embeddings.
// The expansion, the field collection and the preview end with the depth error after a bounded number of look-ups.
TEST(Durchlauf, FanOutEndsAfterBoundedWork) {
    std::map<std::string, std::string, std::less<>> faecher;
    for (int i = 1; i <= 4; ++i) {
        std::string inhalt = "{input:f" + std::to_string(i) + "}";
        for (int j = 0; j < 48; ++j) inhalt += "{snippet:f" + std::to_string(i + 1) + "}";
        faecher["f" + std::to_string(i)] = inhalt;
    }
    faecher["f5"] = "Blatt";
    std::size_t nachgeschlagen = 0;
    const Nachschlagen zaehlend = [&](std::string_view name) -> std::optional<std::string> {
        ++nachgeschlagen;
        const auto gefunden = faecher.find(name);
        if (gefunden == faecher.end()) return std::nullopt;
        return gefunden->second;
    };
    const auto ist_fach = [](const std::string& name) { return name.size() == 2 && name[0] == 'f'; };

    Makroumgebung umgebung;
    umgebung.nachschlagen = zaehlend;
    const auto plan = plan_erstellen("{snippet:f1}", std::nullopt, umgebung);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().art, MakrofehlerArt::Tiefe);
    EXPECT_TRUE(ist_fach(plan.error().name)) << plan.error().name;
    EXPECT_EQ(nachgeschlagen, hoechstens_einbettungen + 1);

    nachgeschlagen = 0;
    const auto felder = felder_sammeln("{snippet:f1}", std::nullopt, zaehlend);
    ASSERT_FALSE(felder);
    EXPECT_EQ(felder.error(), plan.error());
    EXPECT_EQ(nachgeschlagen, hoechstens_einbettungen + 1);

    nachgeschlagen = 0;
    const auto vorschau = vorschau_erstellen("{snippet:f1}", std::nullopt, {}, "en", zaehlend);
    ASSERT_FALSE(vorschau.empty());
    EXPECT_EQ(vorschau.back(), (VorschauTeil{"snippet-missing", plan.error().name}));
    EXPECT_EQ(nachgeschlagen, hoechstens_einbettungen + 1);
}

// Text brought in by embeddings is bounded too: large embedded snippets, or a large clipboard inserted by an
// embedded snippet many times. Text of the top snippet itself is not.
TEST(Durchlauf, EmbeddedTextIsBounded) {
    const std::string million(1000000, 'x');
    const std::map<std::string, std::string, std::less<>> bausteine = {
        {"g1", million}, {"g2", million}, {"g3", million}, {"g4", million}, {"g5", million}, {"ablage", "{clipboard}"},
    };
    Makroumgebung umgebung;
    umgebung.nachschlagen = [&](std::string_view name) -> std::optional<std::string> {
        const auto gefunden = bausteine.find(name);
        if (gefunden == bausteine.end()) return std::nullopt;
        return gefunden->second;
    };
    umgebung.zwischenablage = million;
    struct Fall {
        std::string_view inhalt;
        std::optional<std::string> fehlt;  // the embedding named by the depth error; none: a plan
    };
    const Fall faelle[] = {
        {"{snippet:g1}{snippet:g2}{snippet:g3}{snippet:g4}", std::nullopt},
        {"{snippet:g1}{snippet:g2}{snippet:g3}{snippet:g4}{snippet:g5}", "g5"},
        {"{snippet:ablage}{snippet:ablage}{snippet:ablage}{snippet:ablage}", std::nullopt},
        {"{snippet:ablage}{snippet:ablage}{snippet:ablage}{snippet:ablage}{snippet:ablage}", "ablage"},
        {"{clipboard}{clipboard}{clipboard}{clipboard}{clipboard}", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.inhalt));
        const auto plan = plan_erstellen(fall.inhalt, std::nullopt, umgebung);
        if (fall.fehlt) {
            ASSERT_FALSE(plan);
            EXPECT_EQ(plan.error(), (Makrofehler{MakrofehlerArt::Tiefe, *fall.fehlt}));
        } else {
            ASSERT_TRUE(plan);
        }
    }
}

}  // namespace
}  // namespace kerbo::kern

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
        for (const Feld& feld : felder_sammeln(fall.inhalt, fall.kuerzel, nachschlagen)) felder += feld.name.substr(1);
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

}  // namespace
}  // namespace kerbo::kern

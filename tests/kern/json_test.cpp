// The JSON wrapper: no exception escapes, order is kept, the indented form is two blanks per level.
#include "kern/json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/gemeinsam/tiefes_json.hpp"

namespace kerbo::kern {
namespace {

// Takes every parse event and keeps the deepest level that reached it.
struct Tiefenzeuge {
    std::size_t tiefe = 0;
    std::size_t tiefste = 0;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool key(Json::string_t&) { return true; }
    bool start_object(std::size_t) { return tiefer(); }
    bool start_array(std::size_t) { return tiefer(); }
    bool end_object() { return --tiefe, true; }
    bool end_array() { return --tiefe, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
    bool tiefer() {
        tiefste = std::max(tiefste, ++tiefe);
        return true;
    }
};

std::string listen(std::size_t tiefe) {
    return std::string(tiefe, '[') + std::string(tiefe, ']');
}

std::string objekte(std::size_t tiefe) {
    std::string text;
    for (std::size_t i = 1; i < tiefe; ++i) text += R"({"a":)";
    return text + "{}" + std::string(tiefe - 1, '}');
}

TEST(Json, ReadingBadTextIsAnErrorValue) {
    EXPECT_FALSE(json_lesen("{").has_value());
    EXPECT_FALSE(json_lesen("{} x").has_value());
    EXPECT_FALSE(json_lesen("").has_value());
    ASSERT_TRUE(json_lesen(R"({"b":1,"a":2})").has_value());
}

TEST(Json, WritesInStoredOrder) {
    Json wert = Json::object();
    wert["zweite"] = 1;
    wert["erste"] = Json::array({"x", nullptr});
    wert["leer"] = Json::array();
    EXPECT_EQ(json_kompakt(wert), R"({"zweite":1,"erste":["x",null],"leer":[]})");
    EXPECT_EQ(json_eingerueckt(wert),
              "{\n  \"zweite\": 1,\n  \"erste\": [\n    \"x\",\n    null\n  ],\n  \"leer\": []\n}");
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
    const Json wert = std::string("a\xFF");
    EXPECT_EQ(json_kompakt(wert), "\"a\xEF\xBF\xBD\"");
}

TEST(Json, StrictReadingRefusesWhatTheLibraryForgives) {
    struct Fall {
        std::string_view text;
        bool gueltig;
    };
    const Fall faelle[] = {
        {R"({"a": 1, "b": {"a": 2}})", true},
        {R"([{"a": 1}, {"a": 2}])", true},
        {R"({"a": 1, "a": 2})", false},
        {R"({"x": {"a": 1, "a": 1}})", false},
        {"\xEF\xBB\xBF{}", false},
        {"{} x", false},
        {"{", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(json_lesen_streng(fall.text).has_value(), fall.gueltig);
    }
    // A check may forbid only some repeats; the others keep the last value.
    const auto nur_a_oben = [](std::size_t tiefe, std::string_view schluessel) {
        return tiefe == 1 && schluessel == "a";
    };
    EXPECT_FALSE(json_lesen_streng(R"({"b": 1, "a": 1, "a": 2})", nur_a_oben).has_value());
    const auto erlaubt = json_lesen_streng(R"({"b": 1, "b": {"a": 1, "a": 2}, "a": 3})", nur_a_oben);
    ASSERT_TRUE(erlaubt.has_value());
    EXPECT_EQ(json_kompakt(*erlaubt), R"({"b":{"a":2},"a":3})");

    const auto wert = json_lesen_streng(R"({"b": [1, {"c": null}], "a": 2.5})");
    ASSERT_TRUE(wert.has_value());
    EXPECT_EQ(json_kompakt(*wert), R"({"b":[1,{"c":null}],"a":2.5})");
}

// Reads with json_lesen_melden: the reports as "member:key@depth" joined by blanks, and the compact value (none when
// the text was refused).
struct Gemeldet {
    std::string meldungen;
    std::optional<std::string> wert;
};
Gemeldet gemeldet_lesen(std::string_view text) {
    Gemeldet ergebnis;
    const auto wert = json_lesen_melden(text, [&](const Doppelstelle& stelle) {
        if (!ergebnis.meldungen.empty()) ergebnis.meldungen += ' ';
        ergebnis.meldungen +=
            std::string(stelle.mitglied) + ":" + std::string(stelle.schluessel) + "@" + std::to_string(stelle.tiefe);
    });
    if (wert) ergebnis.wert = json_kompakt(*wert);
    return ergebnis;
}

TEST(Json, ReportedRepeatsNameTheOutermostMemberThatHoldsThem) {
    struct Fall {
        std::string_view text;
        std::string_view gemeldet;  // "member:key@depth" per report, joined by blanks
        std::string_view wert;
    };
    const Fall faelle[] = {
        {R"({"a":1,"b":2})", "", R"({"a":1,"b":2})"},
        {R"({"a":1,"a":2})", "a:a@1", R"({"a":2})"},
        {R"({"e":{"t":"x","t":"y"},"f":{"t":1}})", "e:t@2", R"({"e":{"t":"y"},"f":{"t":1}})"},
        {R"({"e":[{"k":1,"k":2}],"e":3})", "e:k@3 e:e@1", R"({"e":3})"},
        {R"([{"k":1,"k":2}])", ":k@2", R"([{"k":2}])"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        const Gemeldet gelesen = gemeldet_lesen(fall.text);
        EXPECT_EQ(gelesen.meldungen, fall.gemeldet);
        EXPECT_EQ(gelesen.wert, fall.wert);
    }
    EXPECT_FALSE(json_lesen_melden("{\"a\":", [](const Doppelstelle&) {}).has_value());
    EXPECT_FALSE(json_lesen_melden("\xEF\xBB\xBF{}", [](const Doppelstelle&) {}).has_value());
}

// Objects large enough to be searched through an index of their keys read as small ones do: members in their
// order, a repeated key reported where it stands and its last value in the place of the first, each object on its own.
TEST(Json, LargeObjectsReadAsSmallOnesDo) {
    // An object of `anzahl` members "k0": 0 … in order, with the repeats appended as "kN": "neu".
    const auto objekt = [](std::size_t anzahl, const std::vector<std::size_t>& wiederholt) {
        std::string text = "{";
        for (std::size_t i = 0; i < anzahl; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        for (const std::size_t i : wiederholt) text += "\"k" + std::to_string(i) + "\":\"neu\",";
        text.back() = '}';
        return text;
    };
    const auto gelesen = [&](std::size_t anzahl, const std::vector<std::size_t>& wiederholt) {
        std::string text = "{";
        for (std::size_t i = 0; i < anzahl; ++i) {
            const bool letzter = std::ranges::find(wiederholt, i) != wiederholt.end();
            text += "\"k" + std::to_string(i) + "\":" + (letzter ? "\"neu\"" : std::to_string(i)) + ",";
        }
        text.back() = '}';
        return text;
    };
    struct Fall {
        std::string_view name;
        std::string text;
        std::string wert;
        std::string_view gemeldet;  // "member:key@depth" per report, joined by blanks
        std::string_view erster;    // the repeated key that the strict reader refuses
    };
    const Fall faelle[] = {
        {"the repeat just after the index is made", objekt(17, {3}), gelesen(17, {3}), "k3:k3@1", "k3"},
        {"many members, repeats first and in the middle", objekt(40000, {0, 20000, 39999}),
         gelesen(40000, {0, 20000, 39999}), "k0:k0@1 k20000:k20000@1 k39999:k39999@1", "k0"},
        {"two large siblings with the same keys",
         R"({"a":)" + objekt(1000, {}) + R"(,"b":)" + objekt(1000, {999}) + "}",
         R"({"a":)" + gelesen(1000, {}) + R"(,"b":)" + gelesen(1000, {999}) + "}", "b:k999@2", "k999"},
        {"a large object in a list, repeated in the next one", "[" + objekt(40, {}) + "," + objekt(40, {20, 20}) + "]",
         "[" + gelesen(40, {}) + "," + gelesen(40, {20}) + "]", ":k20@2 :k20@2", "k20"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto einfach = json_lesen(fall.text);
        ASSERT_TRUE(einfach.has_value());
        EXPECT_EQ(json_kompakt(*einfach), fall.wert);

        const Gemeldet gelesen = gemeldet_lesen(fall.text);
        EXPECT_EQ(gelesen.meldungen, fall.gemeldet);
        EXPECT_EQ(gelesen.wert, fall.wert);

        const auto streng = json_lesen_streng(fall.text);
        ASSERT_FALSE(streng.has_value());
        EXPECT_EQ(streng.error(), "duplicate key \"" + std::string(fall.erster) + "\"");
    }
}

TEST(Json, EveryReaderRefusesNestingDeeperThanItsBoundBeforeBuildingIt) {
    struct Fall {
        std::string_view name;
        std::string text;
        bool gueltig;
    };
    const Fall faelle[] = {
        {"lists at the bound", listen(json_tiefe_hoechstens), true},
        {"lists one past the bound", listen(json_tiefe_hoechstens + 1), false},
        {"objects at the bound", objekte(json_tiefe_hoechstens), true},
        {"objects one past the bound", objekte(json_tiefe_hoechstens + 1), false},
        {"objects and lists mixed past the bound", R"({"a":)" + listen(json_tiefe_hoechstens) + "}", false},
        {"a deep member followed by another", "{" + test::tiefes_mitglied("x") + R"(,"y":1})", false},
        {"brackets inside a text are no nesting", R"({"x":")" + std::string(1000, '[') + R"("})", true},
    };
    const std::string zu_tief = "nested deeper than " + std::to_string(json_tiefe_hoechstens) + " levels";
    const auto fehler = [](const auto& ergebnis) { return ergebnis ? std::string() : ergebnis.error(); };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const std::string erwartet = fall.gueltig ? "" : zu_tief;
        EXPECT_EQ(fehler(json_lesen_streng(fall.text)), erwartet);
        EXPECT_EQ(fehler(json_lesen_melden(fall.text, [](const Doppelstelle&) {})), erwartet);
        Tiefenzeuge zeuge;
        EXPECT_EQ(fehler(json_ereignisse_streng(fall.text, zeuge)), erwartet);
        EXPECT_LE(zeuge.tiefste, json_tiefe_hoechstens);
        const auto gelesen = json_lesen(fall.text);
        EXPECT_EQ(fehler(gelesen), erwartet);
        if (gelesen) {
            EXPECT_EQ(json_kompakt(*gelesen), json_kompakt(Json::parse(fall.text)));
        }
    }
}

TEST(Json, KindsForMessagesNeverThrow) {
    struct Fall {
        Json wert;
        std::string_view art;
    };
    const Fall faelle[] = {
        {nullptr, "null"},
        {true, "boolean true"},
        {-1, "integer -1"},
        {4294967296u, "integer 4294967296"},
        {2.0, "floating point 2.0"},
        {"a", "string \"a\""},
        {std::string("\xFF"), "string \"\xEF\xBF\xBD\""},
        {Json::array(), "sequence"},
        {Json::object(), "map"},
    };
    for (const Fall& fall : faelle) EXPECT_EQ(json_art(fall.wert), fall.art);
}

}  // namespace
}  // namespace kerbo::kern

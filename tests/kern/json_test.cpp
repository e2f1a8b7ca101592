// The JSON wrapper: no exception escapes, order is kept, the indented form is two blanks per level.
#include "kern/json.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace kerbo::kern {
namespace {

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

    // Large objects find their repeats as well: the first position stays, the last value wins.
    std::string gross = "{";
    for (int i = 0; i < 40; ++i) gross += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    EXPECT_FALSE(json_lesen_streng(gross + "\"k3\": 0}").has_value());
    const auto gross_erlaubt = json_lesen_streng(gross + "\"k37\": -1, \"k3\": -2}", nur_a_oben);
    ASSERT_TRUE(gross_erlaubt.has_value());
    EXPECT_EQ(gross_erlaubt->size(), 40u);
    EXPECT_EQ(gross_erlaubt->begin().key(), "k0");
    EXPECT_EQ((*gross_erlaubt)["k3"], -2);
    EXPECT_EQ((*gross_erlaubt)["k37"], -1);
    EXPECT_EQ(std::next(gross_erlaubt->begin(), 37).key(), "k37");

    const auto wert = json_lesen_streng(R"({"b": [1, {"c": null}], "a": 2.5})");
    ASSERT_TRUE(wert.has_value());
    EXPECT_EQ(json_kompakt(*wert), R"({"b":[1,{"c":null}],"a":2.5})");
}

}  // namespace
}  // namespace kerbo::kern

// Service ids: every standard spelling of a UUID read into the one form that is sent, anything else refused, and
// new ids random, of version 4 and in that form.
#include "app/konto/dienst/kennung.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kerbo::app {
namespace {

TEST(KennungTest, ReadsEveryStandardSpellingIntoLowerCaseWithHyphens) {
    const std::string form = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Fall {
        std::string text;
        std::optional<std::string> erwartet;
    };
    const Fall faelle[] = {
        {form, form},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", form},
        {"0f8fad5bd9cb469fa16570867728950e", form},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", form},
        {"urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e", form},
        {"URN:UUID:0F8FAD5B-D9CB-469F-A165-70867728950E", form},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"0f8fad5b-d9cb-469f-a165-70867728950e0", std::nullopt},
        {"0f8fad5bd9cb469fa16570867728950e0", std::nullopt},
        {"0f8fad5b-d9cb-469f-a165-70867728950g", std::nullopt},
        {"0f8fad5bd-9cb-469f-a165-70867728950e", std::nullopt},
        {"{0f8fad5bd9cb469fa16570867728950e}", std::nullopt},
        {"(0f8fad5b-d9cb-469f-a165-70867728950e)", std::nullopt},
        {"urn:uuid:0f8fad5bd9cb469fa16570867728950e", std::nullopt},
        {"urn:uuid:{0f8fad5b-d9cb-469f-a165-70867728950e}", std::nullopt},
        {"../../gruppen/0f8fad5b-d9cb-469f-a165-7086", std::nullopt},
        {" 0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(kennung_lesen(fall.text), fall.erwartet);
    }
}

TEST(KennungTest, NewIdsAreRandomVersion4InTheirWrittenForm) {
    std::set<std::string> gesehen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = kennung_neu();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(kennung_lesen(id), id);
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        gesehen.insert(id);
    }
    EXPECT_EQ(gesehen.size(), 200u);
}

TEST(KennungTest, HexDigitsAreLowerCaseWithLeadingZeros) {
    std::string text = "x";
    hex_anhaengen(std::string("\x00\x0f\xa0\xff", 4), text);
    EXPECT_EQ(text, "x000fa0ff");
}

}  // namespace
}  // namespace kerbo::app

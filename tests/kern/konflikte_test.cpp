// Duplicate and prefix abbreviations among the active snippets, their order and their texts.
#include "kern/konflikte.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kern/sprache.hpp"

namespace kerbo::kern {
namespace {

Baustein baustein(std::string id, std::optional<std::string> kuerzel, bool aktiv = true) {
    Baustein b;
    b.id = std::move(id);
    b.kuerzel = std::move(kuerzel);
    b.aktiv = aktiv;
    return b;
}

struct Erwartet {
    Konfliktart art;
    std::vector<std::string> kuerzel;
    std::vector<std::string> ids;

    bool operator==(const Erwartet&) const = default;
};

std::ostream& operator<<(std::ostream& aus, const Erwartet& e) {
    aus << konfliktart_text(e.art) << " [";
    for (const auto& k : e.kuerzel) aus << k << ' ';
    aus << "] [";
    for (const auto& i : e.ids) aus << i << ' ';
    return aus << ']';
}

TEST(KonflikteFinden, KindsAndOrder) {
    using enum Konfliktart;
    struct Fall {
        std::string_view name;
        std::vector<Baustein> bausteine;
        std::vector<Erwartet> konflikte;
    };
    const Fall faelle[] = {
        {"no snippets", {}, {}},
        {"none active with an abbreviation",
         {baustein("G/a.md", std::nullopt), baustein("G/b.md", "mfg", false), baustein("G/c.md", "")},
         {}},
        {"three alike, ids in byte order",
         {baustein("Z/a.md", "mfg"), baustein("B/b.md", "mfg"), baustein("B/a.md", "mfg")},
         {{doppelt, {"mfg"}, {"B/a.md", "B/b.md", "Z/a.md"}}}},
        {"prefix chain",
         {baustein("G/3.md", "mfgx"), baustein("G/1.md", "mf"), baustein("G/2.md", "mfg")},
         {{praefix, {"mf", "mfg"}, {"G/1.md", "G/2.md"}},
          {praefix, {"mf", "mfgx"}, {"G/1.md", "G/3.md"}},
          {praefix, {"mfg", "mfgx"}, {"G/2.md", "G/3.md"}}}},
        {"a duplicate short one names its smallest id",
         {baustein("G/y.md", "ab"), baustein("G/z.md", "abc"), baustein("G/x.md", "ab")},
         {{doppelt, {"ab"}, {"G/x.md", "G/y.md"}}, {praefix, {"ab", "abc"}, {"G/x.md", "G/z.md"}}}},
        {"an inactive twin does not count", {baustein("G/a.md", "mfg", false), baustein("G/b.md", "mfg")}, {}},
        {"bytes above ASCII sort after it",
         {baustein("\xC3\x84/a.md", "\xC3\xA4"), baustein("Z/a.md", "\xC3\xA4"), baustein("G/a.md", "z"),
          baustein("G/b.md", "z")},
         {{doppelt, {"z"}, {"G/a.md", "G/b.md"}}, {doppelt, {"\xC3\xA4"}, {"Z/a.md", "\xC3\x84/a.md"}}}},
        {"bytes, not case", {baustein("G/a.md", "ab"), baustein("G/b.md", "AB"), baustein("G/c.md", "Abc")}, {}},
        {"duplicates first, each kind in abbreviation order",
         {baustein("G/1.md", "b"), baustein("G/2.md", "ab-x"), baustein("G/3.md", "b"), baustein("G/4.md", "ab"),
          baustein("G/5.md", "abc"), baustein("H/6.md", "a"), baustein("G/7.md", "a")},
         {{doppelt, {"a"}, {"G/7.md", "H/6.md"}},
          {doppelt, {"b"}, {"G/1.md", "G/3.md"}},
          {praefix, {"a", "ab"}, {"G/7.md", "G/4.md"}},
          {praefix, {"a", "ab-x"}, {"G/7.md", "G/2.md"}},
          {praefix, {"a", "abc"}, {"G/7.md", "G/5.md"}},
          {praefix, {"ab", "ab-x"}, {"G/4.md", "G/2.md"}},
          {praefix, {"ab", "abc"}, {"G/4.md", "G/5.md"}}}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        std::vector<Erwartet> gefunden;
        for (const KuerzelKonflikt& k : konflikte_finden(fall.bausteine)) gefunden.push_back({k.art, k.kuerzel, k.ids});
        EXPECT_EQ(gefunden, fall.konflikte);
    }
}

TEST(KonflikteFinden, TextsInTheCurrentLanguage) {
    const std::vector<Baustein> bausteine = {baustein("Briefe/c.md", "mfg"), baustein("Alt/b.md", "mfg"),
                                             baustein("Briefe/a.md", "mfg"), baustein("Briefe/d.md", "mf")};
    sprache_setzen("en");
    const std::vector<KuerzelKonflikt> englisch = konflikte_finden(bausteine);
    sprache_setzen("de");
    const std::vector<KuerzelKonflikt> deutsch = konflikte_finden(bausteine);
    sprache_setzen("en");

    ASSERT_EQ(englisch.size(), 2u);
    EXPECT_EQ(englisch[0].text,
              "Shortcut \xE2\x80\x9Cmfg\xE2\x80\x9D is used 3 times: Alt/b.md, Briefe/a.md, Briefe/c.md");
    EXPECT_EQ(englisch[1].text,
              "\xE2\x80\x9Cmf\xE2\x80\x9D is the beginning of \xE2\x80\x9Cmfg\xE2\x80\x9D: \xE2\x80\x9Cmfg\xE2\x80\x9D "
              "never triggers because \xE2\x80\x9Cmf\xE2\x80\x9D fires first");
    ASSERT_EQ(deutsch.size(), 2u);
    EXPECT_EQ(deutsch[0].text,
              "K\xC3\xBCrzel \xC2\xABmfg\xC2\xBB ist 3-mal vergeben: Alt/b.md, Briefe/a.md, Briefe/c.md");
}

TEST(AktiveKuerzelSammeln, ListOrderAndIds) {
    const std::vector<Baustein> bausteine = {baustein("G/b.md", "x"), baustein("G/a.md", std::nullopt),
                                             baustein("G/c.md", "y", false), baustein("G/a2.md", "z")};
    const std::vector<KuerzelPaar> paare = aktive_kuerzel_sammeln(bausteine);
    ASSERT_EQ(paare.size(), 2u);
    EXPECT_EQ(paare[0].first, "x");
    EXPECT_EQ(paare[1].first, "z");
    EXPECT_EQ(konflikt_ids(paare), (std::vector<std::string>{"G/b.md", "G/a2.md"}));
}

}  // namespace
}  // namespace kerbo::kern

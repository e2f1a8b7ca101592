// The core's text tables, the language choice and the lookup with placeholders.
#include "kern/sprache.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "kern/json.hpp"

namespace kerbo::kern {
namespace {

std::vector<std::string> schluessel_von(const Tabellenquelle& quelle) {
    const auto tabelle = json_lesen(quelle.json);
    EXPECT_TRUE(tabelle.has_value()) << quelle.code;
    std::vector<std::string> schluessel;
    if (tabelle) {
        for (const auto& [name, text] : tabelle->items()) schluessel.push_back(name);
    }
    return schluessel;
}

// The placeholders of a text, and its doubled braces, as a multiset.
std::multiset<std::string> platzhalter_von(std::string_view text) {
    std::multiset<std::string> teile;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "{{" || text.substr(i, 2) == "}}") {
            teile.insert(std::string(text.substr(i, 2)));
            ++i;
        } else if (text[i] == '{') {
            const std::size_t ende = text.find('}', i);
            if (ende == std::string_view::npos) break;
            teile.insert(std::string(text.substr(i, ende - i + 1)));
            i = ende;
        }
    }
    return teile;
}

TEST(Sprachtabellen, FourTablesWithTheSameKeysOrderAndPlaceholders) {
    const auto quellen = eingebaute_tabellen();
    ASSERT_EQ(quellen.size(), 4u);
    EXPECT_EQ(quellen[0].code, "de");
    EXPECT_EQ(quellen[1].code, "fr");
    EXPECT_EQ(quellen[2].code, "it");
    EXPECT_EQ(quellen[3].code, "en");

    const std::vector<std::string> deutsch = schluessel_von(quellen[0]);
    ASSERT_EQ(deutsch.size(), 92u);
    EXPECT_EQ(deutsch.front(), "base.missing");
    EXPECT_EQ(deutsch[2], "base.relative");
    EXPECT_EQ(deutsch[17], "error.trash");
    EXPECT_EQ(deutsch[45], "symbols.group");
    EXPECT_EQ(deutsch[46], "symbols.chf");
    EXPECT_EQ(deutsch[85], "symbols.enter");
    EXPECT_EQ(deutsch[86], "title.untitled");
    EXPECT_EQ(deutsch[87], "window.about");
    EXPECT_EQ(deutsch.back(), "window.settings");

    const auto deutsche_tabelle = *json_lesen(quellen[0].json);
    for (const Tabellenquelle& quelle : quellen) {
        SCOPED_TRACE(quelle.code);
        EXPECT_EQ(schluessel_von(quelle), deutsch);
        const auto tabelle = *json_lesen(quelle.json);
        for (const auto& [name, text] : tabelle.items()) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(text.is_string());
            EXPECT_FALSE(text.get<std::string>().empty());
            EXPECT_EQ(platzhalter_von(text.get<std::string>()),
                      platzhalter_von(deutsche_tabelle[name].get<std::string>()));
        }
        EXPECT_EQ(tabelle["secure.reported"].get<std::string>().front(), ' ');
    }
}

TEST(Sprachtabellen, QuotedTextsAndSymbolGroupNames) {
    struct Fall {
        std::string_view code, schluessel, text;
    };
    const Fall faelle[] = {
        {"de", "base.missing", "Basisordner fehlt: {path}"},
        {"en", "base.unreadable", "Base folder not readable: {path} ({error})"},
        {"de", "base.relative", "Basisordner muss ein absoluter Pfad sein: {path}"},
        {"en", "base.relative", "Base folder must be an absolute path: {path}"},
        {"de", "conflict.duplicate", "Kürzel «{shortcut}» ist {count}-mal vergeben: {files}"},
        {"en", "migrate.backup_failed", "Backup failed ({error}), nothing was changed"},
        {"de", "symbols.group", "Symbole"},
        {"fr", "symbols.group", "Symboles"},
        {"it", "symbols.group", "Simboli"},
        {"en", "symbols.group", "Symbols"},
        {"de", "symbols.chf", "Schweizer Franken"},
        {"en", "symbols.enter", "Enter key"},
        {"de", "title.untitled", "Ohne Titel"},
        {"en", "window.search", "kerbo Search"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.schluessel);
        const std::string_view code = fall.code;
        EXPECT_EQ(uebersetzen_in(code, fall.schluessel), fall.text);
    }
}

TEST(Sprache, Normalisieren) {
    struct Fall {
        std::string_view text;
        std::optional<std::string_view> code;
    };
    const Fall faelle[] = {
        {"DE", "de"},
        {" fr_CH ", "fr"},
        {"en-", "en"},
        {"it-IT-x", "it"},
        {"\u00A0de\t", "de"},
        {"deu", std::nullopt},
        {"e", std::nullopt},
        {"", std::nullopt},
        {"system", std::nullopt},
        {"pt-BR", std::nullopt},
        {"-de", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(sprache_normalisieren(fall.text), fall.code);
    }
}

TEST(Sprache, Waehlen) {
    const std::vector<std::string> system{"ja-JP", "fr-CH", "de-DE"};
    EXPECT_EQ(sprache_waehlen("system", system), "fr");
    EXPECT_EQ(sprache_waehlen("", system), "fr");
    EXPECT_EQ(sprache_waehlen("de", system), "de");
    EXPECT_EQ(sprache_waehlen("xx", {}), "en");
    EXPECT_EQ(sprache_waehlen("system", std::vector<std::string>{"ja", "zh"}), "en");
}

TEST(Sprache, EnglishUntilSetThenTheChosenLanguage) {
    // Tests of this file run in one process; this one owns the current language and leaves it as it found it.
    EXPECT_EQ(aktuelle_sprache(), "en");
    EXPECT_EQ(uebersetzen("status.paused"), "Detection paused");
    sprache_setzen("de");
    EXPECT_EQ(uebersetzen("status.paused"), "Erkennung pausiert");
    sprache_setzen("xx");
    EXPECT_EQ(aktuelle_sprache(), "de");
    sprache_setzen("en");
}

TEST(Sprache, FallsBackToEnglishThenToTheKey) {
    const Tabellenquelle quellen[] = {
        {"de", R"({"a": "A de", "b": "B {x}"})"},
        {"en", R"({"a": "A en", "nur_en": "only {x}"})"},
    };
    const auto satz = Tabellensatz::laden(quellen);
    ASSERT_TRUE(satz.has_value());
    EXPECT_EQ(satz->uebersetzen_in("de", "a", {}), "A de");
    EXPECT_EQ(satz->uebersetzen_in("de", "nur_en", {{"x", "1"}}), "only 1");
    EXPECT_EQ(satz->uebersetzen_in("fr", "nur_en", {{"x", "1"}}), "only 1");  // a language without a table
    EXPECT_EQ(satz->uebersetzen_in("fr", "fehlt.{x}", {{"x", "1"}}), "fehlt.1");
    EXPECT_EQ(uebersetzen_in("fr", "no.such.key"), "no.such.key");

    const Tabellenquelle kaputt[] = {{"de", R"({"a": 1})"}};
    EXPECT_FALSE(Tabellensatz::laden(kaputt).has_value());
    const Tabellenquelle kein_objekt[] = {{"de", R"(["a"])"}};
    EXPECT_FALSE(Tabellensatz::laden(kein_objekt).has_value());
}

TEST(Sprache, PlaceholdersAndBraces) {
    EXPECT_EQ(uebersetzen_in("en", "conflict.prefix", {{"short", "ab"}, {"long", "abc"}}),
              "“ab” is the beginning of “abc”: “abc” never triggers because “ab” fires first");
    EXPECT_EQ(uebersetzen_in("de", "macro.depth", {{"max", "5"}, {"name", "x"}}), "Mehr als 5 Ebenen bei {snippet:x}");
    // A value with braces is inserted as it is, even when a later pair is named like the braces' content.
    EXPECT_EQ(platzhalter_einsetzen("{a} {path}", {{"a", "{path} {{x}}"}, {"path", "P"}}), "{path} {{x}} P");
    // A placeholder without a pair stays.
    EXPECT_EQ(uebersetzen_in("en", "base.unreadable", {{"path", "/b"}}), "Base folder not readable: /b ({error})");
    EXPECT_EQ(platzhalter_einsetzen("{{{{}}", {}), "{{}");
    EXPECT_EQ(platzhalter_einsetzen("{n}{n}", {{"n", "1"}}), "11");
}

TEST(Sprache, FirstLookupsFromManyThreads) {
    std::vector<std::jthread> faeden;
    std::vector<std::string> ergebnisse(8);
    for (std::size_t i = 0; i < ergebnisse.size(); ++i) {
        faeden.emplace_back([&ergebnisse, i] { ergebnisse[i] = uebersetzen_in("it", "symbols.group"); });
    }
    faeden.clear();
    for (const auto& e : ergebnisse) EXPECT_EQ(e, "Simboli");
}

}  // namespace
}  // namespace kerbo::kern

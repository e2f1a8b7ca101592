// The typed buffer and the matcher: the rule written out plainly here is the reference, and the snapshot's index
// must give exactly its hit, on tables of cases and on random buffers against random abbreviation sets.
#include "app/motor/puffer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

using kern::Ausloesung;
using kern::Schreibung;
namespace unicode = kern::unicode;

bool trennzeichen_wie_beschrieben(char32_t z) {
    return std::u32string_view(U" !,.:;?").find(z) != std::u32string_view::npos;
}

std::string einzeln(char32_t z) {
    std::string text;
    unicode::anhaengen(text, z);
    return text;
}

// The matching rule word for word: every trigger in list order, the candidate before the end or before a
// delimiter, per-position comparison by full lower-case mappings, longer wins, then sensitive, then the first.
std::optional<Treffer> wie_beschrieben(const std::u32string& puffer, const std::vector<Ausloeser>& ausloeser) {
    if (puffer.empty()) return std::nullopt;
    const char32_t letztes = puffer.back();
    const std::size_t laenge = puffer.size();
    struct Bester {
        std::size_t position, n, ende;
        Schreibung schreibung;
    };
    std::optional<Bester> bester;
    for (std::size_t position = 0; position < ausloeser.size(); ++position) {
        const Ausloeser& a = ausloeser[position];
        const std::u32string kuerzel = unicode::dekodieren_ersetzend(a.kuerzel);
        const std::size_t n = kuerzel.size();
        if (n == 0) continue;
        std::size_t ende = laenge;
        if (a.ausloesung != Ausloesung::immediate) {
            if (!trennzeichen_wie_beschrieben(letztes)) continue;
            ende = laenge - 1;
        }
        if (ende < n) continue;
        const std::u32string kandidat = puffer.substr(ende - n, n);
        bool passt = true;
        for (std::size_t i = 0; i < n && passt; ++i) {
            if (a.schreibung == Schreibung::sensitive)
                passt = kandidat[i] == kuerzel[i];
            else
                passt = kandidat[i] == kuerzel[i] ||
                        unicode::klein(einzeln(kandidat[i])) == unicode::klein(einzeln(kuerzel[i]));
        }
        if (!passt) continue;
        if (!bester || n > bester->n ||
            (n == bester->n && a.schreibung == Schreibung::sensitive && bester->schreibung != Schreibung::sensitive))
            bester = Bester{position, n, ende, a.schreibung};
    }
    if (!bester) return std::nullopt;
    const Ausloeser& a = ausloeser[bester->position];
    Treffer treffer;
    treffer.getippt = unicode::kodieren(puffer.substr(bester->ende - bester->n, bester->n));
    treffer.index = bester->position;
    treffer.zu_loeschen = bester->n + (a.ausloesung == Ausloesung::immediate ? 0 : 1);
    if (a.ausloesung == Ausloesung::delimiter_keep) treffer.trennzeichen = letztes;
    return treffer;
}

Puffer getippt(std::string_view text) {
    Puffer puffer;
    puffer.anhaengen(text);
    return puffer;
}

std::optional<Treffer> finden(std::string_view text, const std::vector<Ausloeser>& ausloeser) {
    return kuerzel_finden(getippt(text), Kuerzelindex(ausloeser));
}

std::u32string letzte_30(std::string_view text) {
    std::u32string zeichen = unicode::dekodieren_ersetzend(text);
    if (zeichen.size() > puffergroesse) zeichen.erase(0, zeichen.size() - puffergroesse);
    return zeichen;
}

std::string beschreiben(const std::optional<Treffer>& t) {
    if (!t) return "kein Treffer";
    std::string text = "getippt=" + t->getippt + " index=" + std::to_string(t->index) +
                       " zu_loeschen=" + std::to_string(t->zu_loeschen);
    if (t->trennzeichen) text += " trennzeichen=" + einzeln(*t->trennzeichen);
    return text;
}

Ausloeser sofort(std::string_view kuerzel, Schreibung schreibung = Schreibung::sensitive) {
    return {std::string(kuerzel), schreibung, Ausloesung::immediate};
}
Ausloeser behalten(std::string_view kuerzel, Schreibung schreibung = Schreibung::sensitive) {
    return {std::string(kuerzel), schreibung, Ausloesung::delimiter_keep};
}
Ausloeser weglassen(std::string_view kuerzel, Schreibung schreibung = Schreibung::sensitive) {
    return {std::string(kuerzel), schreibung, Ausloesung::delimiter_drop};
}

TEST(Kuerzelfinden, TableOfCasesAgreesWithTheRuleAndTheIndex) {
    const std::string dreissig = "abcdefghijklmnopqrstuvwxyz1234";
    struct Fall {
        std::string_view name;
        std::vector<Ausloeser> ausloeser;
        std::string text;
        std::optional<Treffer> erwartet;
    };
    const Fall faelle[] = {
        {"an immediate abbreviation fires on its last character", {sofort("abc")}, "abc", Treffer{"abc", 0, 3}},
        {"no word boundary is needed", {sofort("abc")}, "xyzabc", Treffer{"abc", 0, 3}},
        {"not yet complete", {sofort("abc")}, "ab", std::nullopt},
        {"an empty buffer gives nothing", {sofort("a")}, "", std::nullopt},
        {"an empty abbreviation never matches", {sofort(""), behalten("")}, "x.", std::nullopt},
        {"30 characters fit", {sofort(dreissig)}, dreissig, Treffer{dreissig, 0, 30}},
        {"31 characters never fire", {sofort("0" + dreissig)}, "0" + dreissig, std::nullopt},
        {"a delimiter abbreviation of 29 characters fires",
         {behalten(dreissig.substr(1))},
         dreissig + ".",
         Treffer{dreissig.substr(1), 0, 30, U'.'}},
        {"one of 30 characters never does", {behalten(dreissig)}, dreissig + ".", std::nullopt},
        {"the longer of two wins", {sofort("b"), sofort("ab")}, "ab", Treffer{"ab", 1, 2}},
        {"the shorter fires first when typed first", {sofort("a"), sofort("ab")}, "a", Treffer{"a", 0, 1}},
        {"equal and sensitive beats insensitive listed first",
         {sofort("mfg", Schreibung::insensitive), sofort("mfg")},
         "mfg",
         Treffer{"mfg", 1, 3}},
        {"in capitals only the insensitive one matches",
         {sofort("mfg", Schreibung::insensitive), sofort("mfg")},
         "MFG",
         Treffer{"MFG", 0, 3}},
        {"same rule: the first in list order", {sofort("mfg"), sofort("mfg")}, "mfg", Treffer{"mfg", 0, 3}},
        {"same rule without case: the first",
         {sofort("mfg", Schreibung::adaptive), sofort("MFG", Schreibung::insensitive)},
         "mFg",
         Treffer{"mFg", 0, 3}},
        {"delimiter-drop waits for the delimiter", {weglassen("mfg")}, "mfg", std::nullopt},
        {"delimiter-drop fires on a full stop", {weglassen("mfg")}, "mfg.", Treffer{"mfg", 0, 4}},
        {"a hyphen is no delimiter", {weglassen("mfg")}, "mfg-", std::nullopt},
        {"a tab is no delimiter", {weglassen("mfg")}, "mfg\t", std::nullopt},
        {"delimiter-keep hands the delimiter on", {behalten("mfg")}, "mfg?", Treffer{"mfg", 0, 4, U'?'}},
        {"a delimiter right after the abbreviation only", {behalten("mfg")}, "mfg..", std::nullopt},
        {"insensitive in any case", {sofort("mfg", Schreibung::insensitive)}, "Mfg", Treffer{"Mfg", 0, 3}},
        {"adaptive in any case", {sofort("mfg", Schreibung::adaptive)}, "mFg", Treffer{"mFg", 0, 3}},
        {"sensitive only as written", {sofort("mfg")}, "Mfg", std::nullopt},
        {"the length never changes", {sofort("straße", Schreibung::insensitive)}, "strasse", std::nullopt},
        {"capital sharp s lowers to sharp s",
         {sofort("straße", Schreibung::insensitive)},
         "STRAẞE",
         Treffer{"STRAẞE", 0, 6}},
        {"a dotted capital I lowers to two characters and equals only itself",
         {sofort("İx", Schreibung::insensitive)},
         "i\u0307x",
         std::nullopt},
        {"the dotted capital I typed", {sofort("i̇x", Schreibung::insensitive)}, "İX", std::nullopt},
        {"the same dotted capital I typed", {sofort("İx", Schreibung::insensitive)}, "aİX", Treffer{"İX", 0, 2}},
        {"the Kelvin sign lowers to k", {sofort("k1", Schreibung::insensitive)}, "\u212A1", Treffer{"\u212A1", 0, 2}},
        {"final sigma and sigma differ", {sofort("ας", Schreibung::insensitive)}, "ασ", std::nullopt},
        {"capital sigma lowers to sigma", {sofort("ασ", Schreibung::insensitive)}, "ΑΣ", Treffer{"ΑΣ", 0, 2}},
        {"an immediate abbreviation ending in a delimiter ties with a delimiter one: list order",
         {behalten("ab"), sofort("b.")},
         "ab.",
         Treffer{"ab", 0, 3, U'.'}},
        {"the same tie the other way round", {sofort("b."), behalten("ab")}, "ab.", Treffer{"b.", 0, 2}},
        {"the tie goes to the sensitive one",
         {sofort("b.", Schreibung::insensitive), behalten("ab")},
         "ab.",
         Treffer{"ab", 1, 3, U'.'}},
        {"a longer delimiter abbreviation beats a shorter immediate one",
         {sofort("."), weglassen("ab")},
         "ab.",
         Treffer{"ab", 1, 3}},
        {"shared suffixes", {sofort("xyz"), sofort("yz"), sofort("z")}, "ayz", Treffer{"yz", 1, 2}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        EXPECT_EQ(beschreiben(wie_beschrieben(letzte_30(fall.text), fall.ausloeser)), beschreiben(fall.erwartet));
        EXPECT_EQ(beschreiben(finden(fall.text, fall.ausloeser)), beschreiben(fall.erwartet));
    }
}

TEST(Kuerzelfinden, RandomBuffersAndAbbreviationSetsGiveTheRulesHit) {
    // Letters with case partners, characters whose lower case is longer or shared (İ, ẞ, the Kelvin sign, the
    // sigmas), a combining dot, delimiters and others.
    const std::u32string alphabet = U"aAbBßẞİi\u0307ΣσςK\u212Ak .?-1";
    std::mt19937 zufall(20240305);
    const auto unter = [&](std::size_t grenze) {
        return std::uniform_int_distribution<std::size_t>(0, grenze - 1)(zufall);
    };
    const auto zeichenkette = [&](std::size_t laenge) {
        std::u32string text;
        for (std::size_t i = 0; i < laenge; ++i) text += alphabet[unter(alphabet.size())];
        return text;
    };
    const auto fall_wechseln = [&](std::u32string text) {
        for (char32_t& z : text) {
            if (unter(3) != 0) continue;
            const std::string anders = unter(2) == 0 ? unicode::gross(einzeln(z)) : unicode::klein(einzeln(z));
            const std::u32string neu = unicode::dekodieren_ersetzend(anders);
            if (neu.size() == 1) z = neu[0];
        }
        return text;
    };

    std::size_t treffer = 0;
    for (int runde = 0; runde < 20000; ++runde) {
        const std::u32string puffer = zeichenkette(unter(34));
        std::vector<Ausloeser> ausloeser(unter(12) + 1);
        for (Ausloeser& a : ausloeser) {
            std::u32string kuerzel;
            const std::size_t art = unter(4);
            if (art == 0 || puffer.empty()) {
                kuerzel = zeichenkette(unter(5));
            } else {
                // A piece of the end of the buffer, maybe before its last character, in another case, or with
                // one more character in front: shared suffixes and near misses.
                const std::size_t ende = puffer.size() - unter(2);
                const std::size_t n = unter(std::min<std::size_t>(ende, 31) + 1);
                kuerzel = puffer.substr(ende - n, n);
                if (art == 2) kuerzel = fall_wechseln(kuerzel);
                if (art == 3) kuerzel = zeichenkette(1) + kuerzel;
            }
            a.kuerzel = unicode::kodieren(kuerzel);
            a.schreibung = std::array{Schreibung::sensitive, Schreibung::insensitive, Schreibung::adaptive}[unter(3)];
            a.ausloesung =
                std::array{Ausloesung::immediate, Ausloesung::delimiter_keep, Ausloesung::delimiter_drop}[unter(3)];
        }
        const std::string text = unicode::kodieren(puffer);
        const auto erwartet = wie_beschrieben(letzte_30(text), ausloeser);
        const auto gefunden = finden(text, ausloeser);
        if (erwartet) ++treffer;
        if (beschreiben(gefunden) != beschreiben(erwartet)) {
            std::string liste;
            for (const Ausloeser& a : ausloeser)
                liste += "[" + a.kuerzel + " " + std::string(kern::schreibung_text(a.schreibung)) + " " +
                         std::string(kern::ausloesung_text(a.ausloesung)) + "] ";
            FAIL() << "buffer [" << text << "] triggers " << liste << "\n  index: " << beschreiben(gefunden)
                   << "\n  rule:  " << beschreiben(erwartet);
        }
    }
    // The sets are made so that most rounds have a hit to compare, not only misses.
    EXPECT_GT(treffer, 6000u);
}

TEST(Kuerzelfinden, ExactlySevenDelimiters) {
    const std::vector<Ausloeser> ausloeser = {behalten("x")};
    for (const char32_t z : std::u32string_view(U" !,.:;?-_\t\n'\"/()\u00A0\u3002")) {
        SCOPED_TRACE(einzeln(z));
        const bool trenner = std::u32string_view(U" !,.:;?").find(z) != std::u32string_view::npos;
        EXPECT_EQ(ist_trennzeichen(z), trenner);
        const std::string text = "x" + einzeln(z);
        EXPECT_EQ(beschreiben(finden(text, ausloeser)),
                  trenner ? beschreiben(Treffer{"x", 0, 2, z}) : beschreiben(std::nullopt));
    }
}

TEST(Puffer, KeepsTheLast30CharactersAndForgetsOnBackspace) {
    Puffer puffer;
    puffer.ruecktaste();
    EXPECT_TRUE(puffer.leer());
    puffer.anhaengen("ab");
    puffer.anhaengen("ü€😀");
    EXPECT_EQ(puffer.laenge(), 5u);
    EXPECT_EQ(puffer.text(), "abü€😀");
    puffer.ruecktaste();
    EXPECT_EQ(puffer.text(), "abü€");

    for (int i = 0; i < 10; ++i) puffer.anhaengen("0123");
    EXPECT_EQ(puffer.laenge(), 30u);
    EXPECT_EQ(puffer.text(), "230123012301230123012301230123");
    // One text longer than the window keeps its own last 30 characters.
    puffer.anhaengen("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");
    EXPECT_EQ(puffer.text(), "ghijklmnopqrstuvwxyzABCDEFGHIJ");
    puffer.leeren();
    EXPECT_EQ(puffer.text(), "");
    puffer.anhaengen("x");
    EXPECT_EQ(puffer.text(), "x");
}

TEST(Puffer, MatchesAfterTheWindowHasMovedAndAfterBackspace) {
    const Kuerzelindex index(std::vector<Ausloeser>{sofort("mfg"), behalten("ende", Schreibung::insensitive)});
    Puffer puffer;
    puffer.anhaengen(std::string(40, 'x'));
    puffer.anhaengen("mf");
    EXPECT_FALSE(kuerzel_finden(puffer, index));
    puffer.anhaengen("x");
    EXPECT_FALSE(kuerzel_finden(puffer, index));
    puffer.ruecktaste();
    puffer.anhaengen("g");
    EXPECT_EQ(beschreiben(kuerzel_finden(puffer, index)), "getippt=mfg index=0 zu_loeschen=3");
    puffer.anhaengen("ENDE;");
    EXPECT_EQ(beschreiben(kuerzel_finden(puffer, index)), "getippt=ENDE index=1 zu_loeschen=5 trennzeichen=;");
}

TEST(Kuerzelindex, AnEmptySnapshotMatchesNothing) {
    const Kuerzelindex leer;
    EXPECT_FALSE(kuerzel_finden(getippt("abc."), leer));
}

}  // namespace
}  // namespace kerbo::app

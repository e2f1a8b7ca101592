// The Unicode seam: strict decoding, white space, case and normalisation in the root locale.
#include "kern/unicode.hpp"

#include <gtest/gtest.h>
#include <unicode/ucasemap.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

namespace kerbo::kern::unicode {
namespace {

TEST(Unicode, DecodingRefusesMalformedSequences) {
    struct Fall {
        std::string_view name;
        std::string_view bytes;
        bool gueltig;
    };
    const Fall faelle[] = {
        {"ascii", "abc", true},
        {"two bytes", "\xC3\xA4", true},
        {"four bytes, U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong two bytes from C1", "\xC1\xBF", false},
        {"two bytes, last", "\xDF\xBF", true},
        {"two-byte lead before ASCII",
         "\xC3"
         "a",
         false},
        {"two-byte lead before a lead", "\xC3\xC3\xA4", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"encoded surrogate D800", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated at end", "a\xE2\x82", false},
        {"lone continuation", "\x80", false},
        {"invalid lead byte", "\xFF", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(ist_gueltig(fall.bytes), fall.gueltig);
        EXPECT_EQ(dekodieren(fall.bytes).has_value(), fall.gueltig);
    }
    EXPECT_EQ(*dekodieren("a\xC3\xA4\xF0\x9F\x98\x80"), std::u32string(U"a\u00E4\U0001F600"));
    EXPECT_EQ(dekodieren_ersetzend("a\xFF\xC3\xA4\xE2\x82"), std::u32string(U"a\uFFFD\u00E4\uFFFD"));
    EXPECT_EQ(kodieren(U"a\u00E4\U0001F600"), "a\xC3\xA4\xF0\x9F\x98\x80");
    EXPECT_EQ(zeichenzahl("a\xC3\xA4\xF0\x9F\x98\x80"), 3u);
}

// The validation checks the byte ranges itself; the decoder is the reference. Every lead byte with every second
// byte and a few third and fourth bytes, at the start of the text, inside a run of ASCII, across the border of a
// block of sixteen bytes and at its end.
TEST(Unicode, ValidationAgreesWithTheDecoderOnEverySequence) {
    const std::string enden[] = {"", "\x80", "\xBF", "\x80\x80", "\xBF\xBF", "\x80\x61", "a", "\xC3\xA4"};
    for (const std::size_t vorne :
         {std::size_t{0}, std::size_t{7}, std::size_t{13}, std::size_t{14}, std::size_t{15}}) {
        for (int erstes = 0x80; erstes <= 0xFF; ++erstes) {
            for (int zweites = 0; zweites <= 0xFF; ++zweites) {
                for (const std::string& ende : enden) {
                    for (const std::string_view danach : {"", "abcdefghijklmnopq"}) {
                        std::string text(vorne, 'a');
                        text.push_back(static_cast<char>(erstes));
                        text.push_back(static_cast<char>(zweites));
                        text += ende;
                        text += danach;
                        ASSERT_EQ(ist_gueltig(text), dekodieren(text).has_value())
                            << vorne << " " << erstes << " " << zweites << " " << ende.size() << " " << danach;
                    }
                }
            }
        }
    }
}

// Texts of every kind of character, short and long, with bytes changed, dropped or put in at random places: the
// validation of whole blocks must agree with the decoder wherever a fault lands.
TEST(Unicode, ValidationAgreesWithTheDecoderOnDamagedTexts) {
    const std::string_view stuecke[] = {
        "a", " ", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD"};
    std::uint64_t zustand = 42;
    const auto zufall = [&zustand](std::uint64_t grenze) {
        zustand = zustand * 6364136223846793005ULL + 1442695040888963407ULL;
        return (zustand >> 33) % grenze;
    };
    std::size_t gueltige = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        const std::size_t laenge = zufall(70);
        while (text.size() < laenge) text += stuecke[zufall(std::size(stuecke))];
        for (std::uint64_t k = zufall(4); k > 0 && !text.empty(); --k) {
            const std::size_t stelle = zufall(text.size());
            switch (zufall(3)) {
                case 0:
                    text[stelle] = static_cast<char>(zufall(256));
                    break;
                case 1:
                    text.erase(stelle, 1);
                    break;
                default:
                    text.insert(stelle, 1, static_cast<char>(0x80 + zufall(0x80)));
            }
        }
        const bool gueltig = dekodieren(text).has_value();
        gueltige += gueltig;
        ASSERT_EQ(ist_gueltig(text), gueltig) << testing::PrintToString(text);
    }
    // Both kinds were met often.
    EXPECT_GT(gueltige, 20000u);
    EXPECT_LT(gueltige, 180000u);
}

// ASCII takes shorter ways through validation, white space and lower-casing; a sequence that is not ASCII, or is
// malformed, must be found at every position, also inside a long ASCII run.
TEST(Unicode, AsciiShortcutsAgreeWithTheFullRules) {
    for (std::size_t vorne = 0; vorne <= 17; ++vorne) {
        SCOPED_TRACE(vorne);
        const std::string davor(vorne, 'a');
        const std::string danach(9, 'B');
        EXPECT_TRUE(ist_gueltig(davor + danach));
        EXPECT_TRUE(ist_gueltig(davor + "\xC3\xA4" + danach));
        EXPECT_FALSE(ist_gueltig(davor + "\xFF" + danach));
        EXPECT_FALSE(ist_gueltig(davor + "\xE2\x82"));
        EXPECT_EQ(klein(davor + "\xC3\x84" + danach), davor + "\xC3\xA4" + std::string(9, 'b'));
    }
    // Characters that map on their own, between ASCII; the capital sigma maps by its context.
    EXPECT_EQ(klein("A\xC3\x80x \xC4\xB0 Stra\xC3\x9F"
                    "E \xC3\x89T\xC3\x89"),
              "a\xC3\xA0x i\xCC\x87 stra\xC3\x9F"
              "e \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(klein("A\xCE\xA3 \xCE\xA3"
                    "A \xCE\x91\xCE\xA3\xCE\x91"),
              "a\xCF\x82 \xCF\x83"
              "a \xCE\xB1\xCF\x83\xCE\xB1");
    for (int c = 0; c < 0x80; ++c) {
        SCOPED_TRACE(c);
        const char zeichen = static_cast<char>(c);
        EXPECT_EQ(klein(std::string(1, zeichen)),
                  std::string(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : zeichen));
        EXPECT_EQ(ist_leerraum(static_cast<char32_t>(c)), c == ' ' || (c >= '\t' && c <= '\r'));
    }
}

// Lower-casing maps most characters one by one; every character must come out as ICU's full mapping of the whole
// text gives it, alone and between letters.
TEST(Unicode, LowerCaseAgreesWithTheFullMappingForEveryCharacter) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> karte(ucasemap_open("root", U_FOLD_CASE_DEFAULT, &status),
                                                               &ucasemap_close);
    ASSERT_TRUE(U_SUCCESS(status));
    const auto voll = [&](const std::string& text) {
        std::string ergebnis(text.size() * 3 + 8, '\0');
        UErrorCode fehler = U_ZERO_ERROR;
        const int32_t laenge = ucasemap_utf8ToLower(karte.get(), ergebnis.data(), static_cast<int32_t>(ergebnis.size()),
                                                    text.data(), static_cast<int32_t>(text.size()), &fehler);
        ergebnis.resize(U_SUCCESS(fehler) ? static_cast<std::size_t>(laenge) : 0);
        return ergebnis;
    };
    int abweichungen = 0;
    for (char32_t zeichen = 0x80; zeichen <= 0x10FFFF && abweichungen < 5; ++zeichen) {
        if (zeichen >= 0xD800 && zeichen <= 0xDFFF) continue;
        const std::string allein = kodieren(std::u32string(1, zeichen));
        for (const std::string& text : {allein, "A" + allein + "B"}) {
            if (klein(text) != voll(text)) {
                ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(zeichen);
                ++abweichungen;
            }
        }
    }
}

TEST(Unicode, TrimsByTheWhiteSpaceProperty) {
    // U+00A0 no-break space, U+3000 ideographic space and U+2028 line separator are white space;
    // U+200B zero width space is not.
    EXPECT_EQ(trimmen(" \t\u00A0\u3000x y\u2028\n"), "x y");
    EXPECT_EQ(trimmen("\u200Bx\u200B"), "\u200Bx\u200B");
    EXPECT_EQ(trimmen("   "), "");
    EXPECT_EQ(trimmen(""), "");
    // Characters whose first byte could begin white space, and ones whose first byte cannot, at either end.
    struct Fall {
        std::string_view text;
        std::string_view getrimmt;
    };
    const Fall faelle[] = {
        {" \u20ACx\u20AC ", "\u20ACx\u20AC"},  // the euro sign begins with E2 like most white space
        {"\u00A0\u00E4\u00A0", "\u00E4"},         {" \u00A0 \u0394 \u0085 ", "\u0394"},
        {"\u1680\U0001F600\u205F", "\U0001F600"}, {"\U0001F600 \u3000", "\U0001F600"},
        {"\u00C4 x \u00C4", "\u00C4 x \u00C4"},   {"\u2000\u2001\u200A", ""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(trimmen(fall.text), fall.getrimmt);
    }
}

TEST(Unicode, CaseMappingsAreFullAndUseTheRootLocale) {
    // Turkish or Lithuanian rules would give "ı"/"İ" here; the root locale never does.
    EXPECT_EQ(klein("I"), "i");
    EXPECT_EQ(gross("i"), "I");

    EXPECT_EQ(gross("straße"), "STRASSE");
    EXPECT_EQ(klein("ΟΔΟΣ"), "οδος");  // final sigma needs the whole text
    EXPECT_EQ(klein("Σ"), "σ");
    EXPECT_EQ(falten("Straße"), "strasse");
    EXPECT_EQ(falten("ﬁ"), "fi");  // status F
    EXPECT_EQ(falten("\u1E9E"), "ss");
}

TEST(Unicode, NormalisationFormsCAndD) {
    EXPECT_EQ(nfc("e\u0301"), "\u00E9");
    EXPECT_EQ(nfd("\u00E9"), "e\u0301");
    EXPECT_EQ(nfc("\u212B"), "\u00C5");  // the Angstrom sign is a singleton
}

TEST(Unicode, CharacterProperties) {
    EXPECT_EQ(kategorie(U'A'), Kategorie::Lu);
    EXPECT_EQ(kategorie(U'\u2028'), Kategorie::Zl);
    EXPECT_EQ(kategorie(U'\u200B'), Kategorie::Cf);
    EXPECT_EQ(kategorie(U'\uE000'), Kategorie::Co);
    EXPECT_EQ(kategorie(U'\U000E0080'), Kategorie::Cn);

    // u_isalnum would say no to the Roman numeral (Nl) and to ² (No); "alphabetic or numeric" says yes.
    for (const char32_t ja : {U'a', U'\u00C4', U'5', U'\u2167', U'\u00B2', U'\u0663', U'\u0345'}) {
        EXPECT_TRUE(ist_alphanumerisch(ja)) << static_cast<uint32_t>(ja);
    }
    for (const char32_t nein : {U' ', U'-', U'_', U'\u20AC', U'\u00AB'}) {
        EXPECT_FALSE(ist_alphanumerisch(nein)) << static_cast<uint32_t>(nein);
    }
    EXPECT_TRUE(ist_grossbuchstabe(U'\u00C4'));
    EXPECT_TRUE(ist_grossbuchstabe(U'\u24B6'));  // circled A: Uppercase, but not Lu
    EXPECT_FALSE(ist_grossbuchstabe(U'a'));
    EXPECT_TRUE(ist_alphabetisch(U'\u24B6'));
    EXPECT_TRUE(ist_numerisch(U'\u00BD'));
    EXPECT_FALSE(ist_numerisch(U'x'));
}

}  // namespace
}  // namespace kerbo::kern::unicode

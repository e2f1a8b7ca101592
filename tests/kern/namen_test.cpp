// Strict name checks: every refusal kind in its order, and the comparison form.
#include "kern/namen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kerbo::kern {
namespace {

std::string mal(std::string_view teil, int anzahl) {
    std::string ergebnis;
    for (int i = 0; i < anzahl; ++i) ergebnis += teil;
    return ergebnis;
}

TEST(NamePruefen, Kinds) {
    struct Fall {
        std::string name;
        bool endung;
        std::optional<NamensFehler> fehler;  // none: passes
        std::string ergebnis = {};
    };
    const Fall faelle[] = {
        {"Notiz.md", true, std::nullopt, "Notiz.md"},
        {" Notiz.md\u3000", true, std::nullopt, "Notiz.md"},
        {"a\u0308.md", true, std::nullopt, "\u00E4.md"},
        {"Briefe", false, std::nullopt, "Briefe"},
        {"", false, NamensFehler::Leer},
        {" \t ", true, NamensFehler::Leer},
        {mal("a", 97) + ".md", true, std::nullopt, mal("a", 97) + ".md"},
        {mal("a", 98) + ".md", true, NamensFehler::ZuLang},
        {mal("a", 101), false, NamensFehler::ZuLang},
        {" " + mal("a", 100) + " ", false, std::nullopt, mal("a", 100)},  // trimmed before counting
        // Counted after composing: 200 characters and 300 bytes as given, 100 and 200 in NFC.
        {mal("a\u0308", 100), false, std::nullopt, mal("\u00E4", 100)},
        {mal("\u20AC", 85), false, std::nullopt, mal("\u20AC", 85)},  // 255 bytes
        {mal("\u20AC", 86), false, NamensFehler::ZuVieleBytes},
        {mal("\u20AC", 101), false, NamensFehler::ZuLang},  // length decides before bytes
        {"a\tb.md", true, NamensFehler::Steuerzeichen},
        {"a\u0085b", false, NamensFehler::Steuerzeichen},
        {"a\u200Fb", false, NamensFehler::Richtungszeichen},
        {"a\u061C\u00ADb", false, NamensFehler::Richtungszeichen},  // both Cf; the earlier test decides
        {"a\u00ADb", false, NamensFehler::Zeichenklasse},
        {"a\uE000b", false, NamensFehler::Zeichenklasse},
        {"a\u2028b", false, NamensFehler::Zeichenklasse},
        {"a\u0378b", false, NamensFehler::Zeichenklasse},  // unassigned
        {"a\xFF"
         "b",
         false, NamensFehler::Zeichenklasse},
        {"a:b.md", true, NamensFehler::VerbotenesZeichen},
        {"a?", false, NamensFehler::VerbotenesZeichen},
        {".a:b", false, NamensFehler::VerbotenesZeichen},
        {".md", true, NamensFehler::FuehrenderPunkt},
        {".git", false, NamensFehler::FuehrenderPunkt},
        {"Notiz.MD", true, NamensFehler::EndungFehlt},
        {"Notiz", true, NamensFehler::EndungFehlt},
        {"Notiz .md", true, NamensFehler::EndeLeerOderPunkt},
        {"Notiz..md", true, NamensFehler::EndeLeerOderPunkt},
        {"Briefe.", false, NamensFehler::EndeLeerOderPunkt},
        {"Briefe.md", false, std::nullopt, "Briefe.md"},
        {"CON.md", true, NamensFehler::Geraetename},
        {"con.txt.md", true, NamensFehler::Geraetename},
        {"COM1.md", true, NamensFehler::Geraetename},
        {"lpt9.md", true, NamensFehler::Geraetename},
        {"COM\u00B9.md", true, NamensFehler::Geraetename},
        {"Aux", false, NamensFehler::Geraetename},
        {"CONSOLE.md", true, std::nullopt, "CONSOLE.md"},
        {"COM10.md", true, std::nullopt, "COM10.md"},
        {"COM.md", true, std::nullopt, "COM.md"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name + (fall.endung ? " (with .md)" : ""));
        const auto ergebnis = name_pruefen(fall.name, fall.endung);
        if (fall.fehler) {
            ASSERT_FALSE(ergebnis.has_value());
            EXPECT_EQ(static_cast<int>(ergebnis.error()), static_cast<int>(*fall.fehler));
        } else {
            ASSERT_TRUE(ergebnis.has_value()) << static_cast<int>(ergebnis.error());
            EXPECT_EQ(*ergebnis, fall.ergebnis);
        }
    }
}

TEST(NamePruefen, CodesAreTheKindsNumbers) {
    EXPECT_EQ(static_cast<int>(NamensFehler::Leer), 0);
    EXPECT_EQ(static_cast<int>(NamensFehler::VerbotenesZeichen), 6);
    EXPECT_EQ(static_cast<int>(NamensFehler::Geraetename), 10);
}

TEST(ReservierterName, DeviceNames) {
    struct Fall {
        std::string_view name;
        bool reserviert;
    };
    const Fall faelle[] = {
        {"nul", true},       {"CONIN$", true}, {"conout$.md", true}, {"PRN .txt", true}, {"com0", true},
        {"LPT\u00B3", true}, {"COM10", false}, {"COMX", false},      {"CON_", false},    {"", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(reservierter_name(fall.name), fall.reserviert);
    }
}

TEST(NameVergleichsform, CaseNormalisationAndTrim) {
    struct Fall {
        std::string_view a;
        std::string_view b;
    };
    const Fall gleich[] = {
        {"Straße", "STRASSE"},
        {"\u00C4rger.md", "A\u0308RGER.MD"},
        {"  Briefe\t", "briefe"},
        {"\u212B", "\u00E5"},  // the Angstrom sign decomposes to A with ring
    };
    for (const Fall& fall : gleich) {
        SCOPED_TRACE(fall.a);
        EXPECT_EQ(name_vergleichsform(fall.a), name_vergleichsform(fall.b));
    }
    EXPECT_EQ(name_vergleichsform(" A\u0308 "), "\u00E4");
    EXPECT_NE(name_vergleichsform("a.md"), name_vergleichsform("a .md"));
}

}  // namespace
}  // namespace kerbo::kern

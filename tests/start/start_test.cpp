// The command line's decision and the backup time stamp.
#include "app/start/start.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kerbo::app {
namespace {

TEST(BefehlszeileAuswerten, OptionsInTheirOrderOfPrecedence) {
    struct Fall {
        std::string_view name;
        std::vector<std::string> argumente;
        Startart erwartet;
    };
    const auto umschreiben = [](std::string basis, std::string sicherung) {
        return Startart{Umschreiben{.basisordner = basis, .sicherungsordner = sicherung}};
    };
    const Fall faelle[] = {
        {"no arguments", {"kerbo"}, Dauerbetrieb{}},
        {"unknown arguments", {"kerbo", "--hilfe", "x"}, Dauerbetrieb{}},
        {"rewrite", {"kerbo", "--umschreiben", "B", "S"}, umschreiben("B", "S")},
        {"later arguments ignored", {"kerbo", "x", "--umschreiben", "B", "S", "T"}, umschreiben("B", "S")},
        {"second rewrite ignored",
         {"kerbo", "--umschreiben", "B", "S", "--umschreiben", "C", "D"},
         umschreiben("B", "S")},
        {"operands that look like options",
         {"kerbo", "--umschreiben", "--diagnosex", "--umschreiben"},
         umschreiben("--diagnosex", "--umschreiben")},
        {"one operand", {"kerbo", "--umschreiben", "B"}, Aufruffehler{}},
        {"no operand", {"kerbo", "--umschreiben"}, Aufruffehler{}},
        {"diagnose before the rewrite", {"kerbo", "--diagnose", "--umschreiben", "B", "S"}, Diagnose{}},
        {"diagnose as an operand", {"kerbo", "--umschreiben", "--diagnose", "S"}, Diagnose{}},
        {"foreground diagnose after the rewrite",
         {"kerbo", "--umschreiben", "B", "S", "--diagnose-vordergrund"},
         Diagnose{}},
        {"diagnose in the program path", {"--diagnose"}, Diagnose{}},
        {"options are case-sensitive", {"kerbo", "--Diagnose", "--UMSCHREIBEN", "B", "S"}, Dauerbetrieb{}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const Startart ergebnis = befehlszeile_auswerten(fall.argumente);
        ASSERT_EQ(ergebnis.index(), fall.erwartet.index());
        if (const auto* auftrag = std::get_if<Umschreiben>(&ergebnis)) {
            const auto& erwartet = std::get<Umschreiben>(fall.erwartet);
            EXPECT_EQ(auftrag->basisordner, erwartet.basisordner);
            EXPECT_EQ(auftrag->sicherungsordner, erwartet.sicherungsordner);
        }
    }
}

}  // namespace
}  // namespace kerbo::app

// The macro parser: what it recognises, what stays literal, and how braces pair.
#include "kern/makros.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kerbo::kern {
namespace {

std::string beschreiben(const Teil& t) {
    struct Beschreiber {
        std::string operator()(const teil::Text& x) const { return "Text<" + x.text + ">"; }
        std::string operator()(const teil::Taste& x) const { return "Taste " + std::to_string(x.code); }
        std::string operator()(const teil::Zwischenablage&) const { return "Zwischenablage"; }
        std::string operator()(const teil::Schreibmarke&) const { return "Schreibmarke"; }
        std::string operator()(const teil::Auswahlende&) const { return "Auswahlende"; }
        std::string operator()(const teil::Pause& x) const { return "Pause " + std::to_string(x.millisekunden); }
        std::string operator()(const teil::Einbettung& x) const { return "Einbettung<" + x.name + ">"; }
        std::string operator()(const teil::DatumZeit& x) const {
            return "DatumZeit<" + x.format + "> " + std::to_string(x.versatz.monate) + "M " +
                   std::to_string(x.versatz.sekunden) + "s";
        }
        std::string operator()(const teil::Feld& x) const {
            std::string s =
                "Feld " + std::string(feldart_text(x.feld.art)) + " <" + x.feld.name + "> <" + x.feld.vorgabe + ">";
            for (const std::string& option : x.feld.auswahl) s += " |" + option + "|";
            return s;
        }
        std::string operator()(const teil::OptionalAnfang& x) const { return "OptionalAnfang<" + x.bezeichnung + ">"; }
        std::string operator()(const teil::OptionalEnde&) const { return "OptionalEnde"; }
    };
    return std::visit(Beschreiber{}, t);
}

std::string beschreiben(const std::vector<Teil>& teile) {
    std::string s;
    for (const Teil& t : teile) s += beschreiben(t) + "; ";
    return s;
}

Teil text(std::string t) {
    return teil::Text{std::move(t)};
}
Teil feld(FeldArt art, std::string name, std::string vorgabe, std::vector<std::string> auswahl = {}) {
    return teil::Feld{Feld{std::move(name), art, std::move(vorgabe), std::move(auswahl)}};
}

TEST(Makros, SplitsByTable) {
    struct Fall {
        std::string_view inhalt;
        std::vector<Teil> teile;
    };
    const Fall faelle[] = {
        {"", {}},
        {"Hallo", {text("Hallo")}},
        // Braces
        {"{{cursor}}", {text("{cursor}")}},
        {"a}b", {text("a}b")}},
        {"}}", {text("}")}},
        {"{", {text("{")}},
        {"a{", {text("a{")}},
        {"{x}}", {text("{x}")}},
        {"{cursor}}", {teil::Schreibmarke{}, text("}")}},
        {"{{{cursor}}}", {text("{"), teil::Schreibmarke{}, text("}")}},
        {"{a{cursor}", {text("{a"), teil::Schreibmarke{}}},
        {"{cursor", {text("{cursor")}},
        {"{{cursor}", {text("{cursor}")}},
        {"{input:{cursor}}", {text("{input:"), teil::Schreibmarke{}, text("}")}},
        {"{}", {text("{}")}},
        {"x{}}y", {text("x{}y")}},
        // Bare names
        {"A{nbsp}B{tabchar}C", {text("A\u00A0B\tC")}},
        {"{nbsp}", {text("\u00A0")}},
        {"A{enter}B", {text("A"), teil::Taste{0}, text("B")}},
        {"{enter}{return}{tab}{esc}{left}{right}{up}{down}",
         {teil::Taste{0}, teil::Taste{1}, teil::Taste{2}, teil::Taste{3}, teil::Taste{4}, teil::Taste{5},
          teil::Taste{6}, teil::Taste{7}}},
        {"{clipboard}{cursor}{selectto}{/optional}",
         {teil::Zwischenablage{}, teil::Schreibmarke{}, teil::Auswahlende{}, teil::OptionalEnde{}}},
        {"{Enter}", {text("{Enter}")}},
        {"{ cursor }", {text("{ cursor }")}},
        {"{Date:yyyy}", {text("{Date:yyyy}")}},
        {"{cursor:}", {text("{cursor:}")}},
        {"{delay}", {text("{delay}")}},
        {"{/optional:x}", {text("{/optional:x}")}},
        {"{unbekannt:x}", {text("{unbekannt:x}")}},
        // delay
        {"{delay:+250}", {teil::Pause{250}}},
        {"{delay: 250 }", {teil::Pause{250}}},
        {"{delay:\u3000250\u00A0}", {teil::Pause{250}}},
        {"{delay:99999}", {teil::Pause{10000}}},
        {"{delay:18446744073709551615}", {teil::Pause{10000}}},
        {"{delay:0}", {teil::Pause{0}}},
        {"{delay:-1}", {text("{delay:-1}")}},
        {"{delay:}", {text("{delay:}")}},
        {"{delay:+}", {text("{delay:+}")}},
        {"{delay:++1}", {text("{delay:++1}")}},
        {"{delay:1.5}", {text("{delay:1.5}")}},
        {"{delay:1 5}", {text("{delay:1 5}")}},
        {"{delay:0x10}", {text("{delay:0x10}")}},
        {"{delay:\u0661}", {text("{delay:\u0661}")}},  // Arabic-Indic digit one
        {"{delay:18446744073709551616}", {text("{delay:18446744073709551616}")}},
        // input and multiline
        {"{input: Name }", {feld(FeldArt::input, "Name", "")}},
        {"{input:Name:}", {feld(FeldArt::input, "Name", "")}},
        {"{input:Name: Welt }", {feld(FeldArt::input, "Name", " Welt ")}},
        {"{input:Name:a:b}", {feld(FeldArt::input, "Name", "a:b")}},
        {"{multiline:Text:x}", {feld(FeldArt::multiline, "Text", "x")}},
        {"{input::x}", {text("{input::x}")}},
        {"{input:  }", {text("{input:  }")}},
        {"{input:}", {text("{input:}")}},
        {"{multiline: :x}", {text("{multiline: :x}")}},
        // choice
        {"{choice:Anrede:Frau|Herr}", {feld(FeldArt::choice, "Anrede", "Frau", {"Frau", "Herr"})}},
        {"{choice:x:|a||b|}", {feld(FeldArt::choice, "x", "a", {"a", "b"})}},
        {"{choice:x: a | b}", {feld(FeldArt::choice, "x", " a ", {" a ", " b"})}},
        {"{choice: x :a:b|c}", {feld(FeldArt::choice, "x", "a:b", {"a:b", "c"})}},
        {"{choice:x}", {text("{choice:x}")}},
        {"{choice:x:}", {text("{choice:x:}")}},
        {"{choice:x:||}", {text("{choice:x:||}")}},
        {"{choice::a}", {text("{choice::a}")}},
        // snippet and optional
        {"{snippet:}", {text("{snippet:}")}},
        {"{snippet: sig}", {teil::Einbettung{" sig"}}},
        {"{snippet:a:b}", {teil::Einbettung{"a:b"}}},
        {"{optional:}", {text("{optional:}")}},
        {"{optional:   }", {text("{optional:   }")}},
        {"{optional: PS }", {teil::OptionalAnfang{"PS"}}},
        // date and time
        {"{date:}", {text("{date:}")}},
        {"{time:HH:mm}", {teil::DatumZeit{"HH:mm", {}}}},
        {"{date:+1d-2h:dd.MM.}", {teil::DatumZeit{"dd.MM.", {86400 - 7200, 0}}}},
        {"{date:+1y+1M:yyyy}", {teil::DatumZeit{"yyyy", {0, 13}}}},
        {"{date:+1d}", {text("{date:+1d}")}},
        {"{date:+1d:}", {text("{date:+1d:}")}},
        {"{date:+1D:yyyy}", {text("{date:+1D:yyyy}")}},
        // Segments around text: a recognised macro splits the text, an unrecognised one joins it
        {"a{x}b{cursor}c{nbsp}d", {text("a{x}b"), teil::Schreibmarke{}, text("c\u00A0d")}},
        {"ä{cursor}ö", {text("ä"), teil::Schreibmarke{}, text("ö")}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.inhalt);
        const std::vector<Teil> teile = makros_zerlegen(fall.inhalt);
        EXPECT_EQ(teile, fall.teile) << beschreiben(teile);
    }
}

TEST(Makros, FieldFromArgument) {
    EXPECT_EQ(feld_aus_argument(" Name :Welt", FeldArt::multiline), (Feld{"Name", FeldArt::multiline, "Welt", {}}));
    EXPECT_EQ(feld_aus_argument("Name", FeldArt::input), (Feld{"Name", FeldArt::input, "", {}}));
    EXPECT_EQ(feld_aus_argument("\u2003:x", FeldArt::input), std::nullopt);
    EXPECT_EQ(feld_aus_argument("", FeldArt::input), std::nullopt);
}

TEST(Makros, KeepsInvalidUtf8AsLiteralBytes) {
    const std::string inhalt = "a\xFF{cursor}\xC3{x}";
    EXPECT_EQ(makros_zerlegen(inhalt), (std::vector<Teil>{text("a\xFF"), teil::Schreibmarke{}, text("\xC3{x}")}));
}

}  // namespace
}  // namespace kerbo::kern

// Macro expansion: plans (steps, merged text, caret moves), errors, fill-in fields, adaptive case, and
// where the caret lands after the Left presses.
#include "kern/expansion.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plattform/sim/textfeld.hpp"

namespace kerbo::kern {
namespace {

using namespace std::chrono;
using namespace std::string_view_literals;

using Bausteine = std::map<std::string, std::string, std::less<>>;

Nachschlagen nachschlagen_in(Bausteine bausteine) {
    return [bausteine = std::move(bausteine)](std::string_view name) -> std::optional<std::string> {
        const auto gefunden = bausteine.find(name);
        if (gefunden == bausteine.end()) return std::nullopt;
        return gefunden->second;
    };
}

// t1 embeds t2 … t5 embeds t6, which ends the chain.
const Bausteine bausteine = {
    {"x", "c"},
    {"sig", "{snippet:sig}"},
    {"A", "{snippet:B}"},
    {"B", "{snippet:A}"},
    {"o", "o{optional:offen}"},
    {"u", "u{snippet:nix}"},
    {"feld", "[{input:Name:Welt}]"},
    {"t1", "1{snippet:t2}"},
    {"t2", "2{snippet:t3}"},
    {"t3", "3{snippet:t4}"},
    {"t4", "4{snippet:t5}"},
    {"t5", "5{snippet:t6}"},
    {"t6", "6"},
};

// Tuesday 5 March 2024, 14:07:09.
const Datumzeit dienstag = local_days{2024y / March / 5} + hours{14} + minutes{7} + seconds{9};

Makroumgebung umgebung(Werte werte = {}, std::string zwischenablage = "") {
    return Makroumgebung{nachschlagen_in(bausteine), std::move(zwischenablage), "de", std::move(werte), dienstag};
}

std::string beschreiben(const std::expected<Plan, Makrofehler>& ergebnis) {
    if (!ergebnis)
        return "Fehler " + std::to_string(static_cast<int>(ergebnis.error().art)) + " <" + ergebnis.error().name + ">";
    std::string s;
    for (const Schritt& schritt : ergebnis->schritte) {
        if (const auto* text = std::get_if<teil::Text>(&schritt)) s += "T<" + text->text + "> ";
        if (const auto* taste = std::get_if<teil::Taste>(&schritt)) s += "K" + std::to_string(taste->code) + " ";
        if (const auto* pause = std::get_if<teil::Pause>(&schritt))
            s += "P" + std::to_string(pause->millisekunden) + " ";
    }
    s += "|";
    for (const std::string& name : ergebnis->eingebettet) s += " " + name;
    return s + " | " + std::to_string(ergebnis->links) + " " + std::to_string(ergebnis->auswahl);
}

TEST(Expansion, PlansByTable) {
    struct Fall {
        std::string_view inhalt;
        std::string_view erwartet;
        Werte werte = {};
        std::string zwischenablage = "";
        std::optional<std::string_view> kuerzel = std::nullopt;
    };
    const Fall faelle[] = {
        {"", "| | 0 0"},
        {"Hi {cursor}there", "T<Hi there> | | 5 0"},
        // Caret moves
        {"{cursor}a{enter}b", "T<a> K0 T<b> | | 0 0"},
        {"x{selectto}y{cursor}z{tab}", "T<xyz> K2 | | 0 0"},
        {"a{tab}b{cursor}cd", "T<a> K2 T<bcd> | | 2 0"},
        {"a{cursor}b{delay:100}c", "T<ab> P100 T<c> | | 2 0"},
        {"ab{delay:5}{cursor}cd", "T<ab> P5 T<cd> | | 2 0"},
        {"ab{cursor}{delay:5}", "T<ab> P5 | | 0 0"},
        {"x{selectto}yz", "T<xyz> | | 0 2"},
        {"{selectto}abc{cursor}de", "T<abcde> | | 2 3"},
        {"a{cursor}bc{selectto}d", "T<abcd> | | 1 2"},
        {"a{cursor}b{cursor}c", "T<abc> | | 2 0"},
        {"{cursor}ä{nbsp}€😀", "T<ä\u00A0€😀> | | 4 0"},
        {"{cursor}{snippet:x}{clipboard}{input:F:vv}{date:yyyy}", "T<cZwvv2024> | x | 9 0", {}, "Zw"},
        {"Zeile 1\r\n{cursor}Zeile 2\r\nEnde", "T<Zeile 1\r\nZeile 2\r\nEnde> | | 12 0"},
        {"{cursor}{input:F}\nx", "T<a\r\nx> | | 3 0", {{"F", "a\r"}}},
        {"a\r{cursor}\nb", "T<a\r\nb> | | 2 0"},
        // Optional sections
        {"A{optional:PS}B{/optional}C", "T<AC> | | 0 0", {{"PS", "0"}}},
        {"A{optional:PS}B{/optional}C", "T<AC> | | 0 0", {{"PS", " FALSE "}}},
        {"A{optional:PS}B{/optional}C", "T<AC> | | 0 0", {{"PS", ""}}},
        {"A{optional:PS}B{/optional}C", "T<ABC> | | 0 0", {{"PS", "1"}}},
        {"A{optional:PS}B{/optional}C", "T<ABC> | | 0 0", {{"PS", "nein"}}},
        {"A{optional:PS}B{/optional}C", "T<ABC> | | 0 0"},
        {"{optional:a}1{optional:b}2{/optional}3{/optional}4", "T<4> | | 0 0", {{"a", "0"}}},
        {"{optional:a}1{optional:b}2{/optional}3{/optional}4", "T<134> | | 0 0", {{"b", "0"}}},
        {"x{/optional}y", "T<xy> | | 0 0"},
        {"{optional:a}{snippet:nix}{cursor}{enter}{delay:5}{optional:PS}{/optional}{/optional}z",
         "T<z> | | 0 0",
         {{"a", "false"}}},
        // Fill-in values with and without their sections
        {"Hallo {input:Name:Welt}", "T<Hallo Welt> | | 0 0"},
        {"Hallo {input:Name:Welt}", "T<Hallo  Anna > | | 0 0", {{"Name", " Anna "}}},
        {"{choice:Anrede:Frau|Herr} X", "T<Frau X> | | 0 0"},
        {"{choice:Anrede:Frau|Herr} X", "T<Herr X> | | 0 0", {{"Anrede", "Herr"}}},
        {"{multiline:Text}", "| | 0 0"},
        {"{optional:PS}PS: {input:Text:x}{/optional}!", "T<PS: y!> | | 0 0", {{"PS", "1"}, {"Text", "y"}}},
        {"{optional:PS}PS: {input:Text:x}{/optional}!", "T<!> | | 0 0", {{"PS", "0"}, {"Text", "y"}}},
        {"<{snippet:feld}>", "T<<[Anna]>> | feld | 0 0", {{"Name", "Anna"}}},
        {"a{clipboard}b", "T<ab> | | 0 0"},
        // Dates use the fixed instant and language
        {"{date:+1d:dd.MM.yyyy} {date:MMMM}", "T<06.03.2024 März> | | 0 0"},
        // Embedding
        {"a{snippet:x}b", "T<acb> | x | 0 0"},
        {"{snippet:x}{snippet:x}", "T<cc> | x x | 0 0"},
        {"{snippet:t3}", "T<3456> | t3 t4 t5 t6 | 0 0", {}, "", "t0"},
        {"{snippet:t2}", "T<23456> | t2 t3 t4 t5 t6 | 0 0"},
        // Errors
        {"{optional:PS}x", "Fehler 3 <PS>"},
        {"{optional:a}{optional:b}{/optional}", "Fehler 3 <a>"},
        {"a{snippet:o}{/optional}", "Fehler 3 <offen>"},
        {"{snippet:nix}", "Fehler 2 <nix>"},
        {"a{snippet:u}", "Fehler 2 <nix>"},
        {"{snippet:sig}", "Fehler 0 <sig>", {}, "", "sig"},
        {"{snippet:sig}", "Fehler 0 <sig>"},
        {"{snippet:x}", "Fehler 0 <x>", {}, "", "x"},
        {"{snippet:B}", "Fehler 0 <A>", {}, "", "A"},
        {"{snippet:t2}", "Fehler 1 <t6>", {}, "", "t0"},
        {"{snippet:t1}", "Fehler 1 <t6>"},
        {"{snippet:sig}", "Fehler 0 <sig>", {}, "", "t0"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.inhalt));
        EXPECT_EQ(beschreiben(plan_erstellen(fall.inhalt, fall.kuerzel, umgebung(fall.werte, fall.zwischenablage))),
                  fall.erwartet);
    }
}

TEST(Expansion, LoopIsFoundBeforeDepth) {
    // At the depth limit, an embedding that also closes a loop is reported as the loop.
    const Bausteine kreis = {
        {"k1", "{snippet:k2}"}, {"k2", "{snippet:k3}"}, {"k3", "{snippet:k4}"}, {"k4", "{snippet:k1}"}};
    Makroumgebung u = umgebung();
    u.nachschlagen = nachschlagen_in(kreis);
    EXPECT_EQ(beschreiben(plan_erstellen("{snippet:k1}", "k0", u)), "Fehler 0 <k1>");
}

TEST(Expansion, WithoutLookupEveryEmbeddingIsUnknown) {
    Makroumgebung u = umgebung();
    u.nachschlagen = nullptr;
    EXPECT_EQ(beschreiben(plan_erstellen("a{snippet:x}", std::nullopt, u)), "Fehler 2 <x>");
}

TEST(Expansion, ErrorTextsAndMacros) {
    struct Fall {
        Makrofehler fehler;
        std::string_view sprache;
        std::string_view text;
        std::string_view makro;
    };
    const Fall faelle[] = {
        {{MakrofehlerArt::Schleife, "sig"}, "en", "Loop at {snippet:sig}", "{snippet:sig}"},
        {{MakrofehlerArt::Tiefe, "t6"}, "en", "More than 5 levels at {snippet:t6}", "{snippet:t6}"},
        {{MakrofehlerArt::Tiefe, "t6"}, "de", "Mehr als 5 Ebenen bei {snippet:t6}", "{snippet:t6}"},
        {{MakrofehlerArt::Unbekannt, "nix"}, "de", "Kein Baustein mit Kürzel «nix»", "{snippet:nix}"},
        {{MakrofehlerArt::OptionalOffen, "PS"}, "en", "{optional:PS} without {/optional}", "{optional:PS}"},
        {{MakrofehlerArt::OptionalOffen, "PS"}, "xx", "{optional:PS} without {/optional}", "{optional:PS}"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.text);
        EXPECT_EQ(makrofehler_text(fall.fehler, fall.sprache), fall.text);
        EXPECT_EQ(makrofehler_makro(fall.fehler), fall.makro);
    }
}

std::string beschreiben(const std::expected<std::vector<Feld>, Makrofehler>& felder) {
    if (!felder)
        return "Fehler " + std::to_string(static_cast<int>(felder.error().art)) + " <" + felder.error().name + ">";
    std::string s;
    for (const Feld& feld : *felder) {
        s += std::string(feldart_text(feld.art)) + " " + feld.name + "=" + feld.vorgabe;
        for (const std::string& option : feld.auswahl) s += "|" + option;
        s += "; ";
    }
    return s;
}

TEST(Expansion, CollectsFieldsByTable) {
    const Bausteine felder_bausteine = {
        {"f", "{multiline:b:zz}{input:a:anders}"}, {"sig", "{input:s}{snippet:sig}"},
        {"f1", "{input:f1}{snippet:f2}"},          {"f2", "{input:f2}{snippet:f3}"},
        {"f3", "{input:f3}{snippet:f4}"},          {"f4", "{input:f4}{snippet:f5}"},
        {"f5", "{input:f5}{snippet:f6}"},          {"f6", "{input:f6}"},
    };
    struct Fall {
        std::string_view inhalt;
        std::string_view erwartet;
        std::optional<std::string_view> kuerzel = std::nullopt;
    };
    const Fall faelle[] = {
        {"", ""},
        {"{input:x}{choice:x:a|b}{optional:PS}", "input x=; optional PS=1; "},
        {"{choice:Anrede:Frau|Herr}{input:Anrede}", "choice Anrede=Frau|Frau|Herr; "},
        {"{input:PS}{optional:PS}{/optional}", "input PS=; "},
        {"{input:a}{snippet:f}{input:c}", "input a=; multiline b=zz; input c=; "},
        {"{optional:PS}{input:t}{/optional}{optional:PS}", "optional PS=1; input t=; "},
        {"{snippet:nix}{snippet:sig}{input:z}", "input s=; input z=; "},
        {"{snippet:sig}", "", "sig"},
        {"{snippet:f1}", "input f1=; input f2=; input f3=; input f4=; ", "k"},
        {"{snippet:f1}", "input f1=; input f2=; input f3=; input f4=; input f5=; "},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.inhalt));
        EXPECT_EQ(beschreiben(felder_sammeln(fall.inhalt, fall.kuerzel, nachschlagen_in(felder_bausteine))),
                  fall.erwartet);
    }
}

TEST(Expansion, AdaptsCaseByTable) {
    struct Fall {
        std::string_view getippt;
        std::string_view text;
        std::string_view erwartet;
    };
    const Fall faelle[] = {
        {"MFG", "mit freundlichen Grüßen", "MIT FREUNDLICHEN GRÜSSEN"},
        {"Mfg", "mit freundlichen Grüßen", "Mit freundlichen Grüßen"},
        {"mfg", "mit freundlichen Grüßen", "mit freundlichen Grüßen"},
        {"12", "mit freundlichen Grüßen", "mit freundlichen Grüßen"},
        {"M", "mit freundlichen", "Mit freundlichen"},
        {"1A", "mit freundlichen", "Mit freundlichen"},
        {"M1G", "mit", "MIT"},
        {"ÄÖ", "ßx", "SSX"},
        {"Ab", "ßx", "SSx"},
        {"Ab", "ŉ", "ʼN"},
        {"Ab", "", ""},
        {"mFG", "abc", "abc"},
        {"MFG", "", ""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.getippt) + " " + std::string(fall.text));
        EXPECT_EQ(schreibung_angleichen(fall.getippt, fall.text), fall.erwartet);
    }
}

TEST(Expansion, CaretLandsOnTheMarkInTheInsertedText) {
    struct Fall {
        std::string_view inhalt;
        std::optional<std::string_view> getippt;
        std::string_view vor_schreibmarke;  // the inserted text up to the caret
        std::string_view ausgewaehlt;       // the selection that ends at the caret
        Werte werte = {};
    };
    const Fall faelle[] = {
        {"Zeile 1\r\n{cursor}Zeile 2\r\nEnde", std::nullopt, "Zeile 1\r\n", ""},
        {"{cursor}{input:F}\nx", std::nullopt, "", "", {{"F", "a\r"}}},
        {"a\r\n{selectto}b\r\n{cursor}c\r\n", std::nullopt, "a\r\nb\r\n", "b\r\n"},
        {"a{cursor}\r\n{delay:5}\r\nb", std::nullopt, "a", ""},
        {"grüße {cursor}straße", "MFG", "GRÜSSE ", ""},
        {"{selectto}ß{cursor}ß", "MFG", "SS", "SS"},
        {"ıﬁ{cursor}ŉ{selectto}ﬁ", "MFG", "IFIʼN", "ʼN"},
        {"aß{delay:5}{cursor}ß", "MFG", "ASS", ""},
        {"{cursor}ßx", "Mfg", "", ""},
        {"ß{cursor}x", "Mfg", "SS", ""},
        {"ı{cursor}x", "Mfg", "I", ""},
        {"ß{selectto}ß{cursor}ß", "Mfg", "SSß", "ß"},
        {"ß{enter}ß{cursor}ß", "MFG", "SS\0SS"sv, ""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.inhalt));
        auto plan = plan_erstellen(fall.inhalt, std::nullopt, umgebung(fall.werte));
        ASSERT_TRUE(plan.has_value());
        if (fall.getippt) schreibung_im_plan_angleichen(*plan, *fall.getippt);
        std::string eingefuegt;
        for (const Schritt& schritt : plan->schritte) {
            if (const auto* text = std::get_if<teil::Text>(&schritt)) eingefuegt += text->text;
            if (std::holds_alternative<teil::Taste>(schritt)) eingefuegt += '\0';
        }
        // An editor receives the text; Left moves back one character, or over a whole CR LF.
        plattform::sim::Textfeld feld;
        feld.einfuegen(eingefuegt);
        for (std::size_t i = 0; i < plan->links; ++i) feld.links();
        for (std::size_t i = 0; i < plan->auswahl; ++i) feld.links(true);
        EXPECT_EQ(feld.text().substr(0, feld.ende()), fall.vor_schreibmarke);
        EXPECT_EQ(feld.auswahl(), fall.ausgewaehlt);
    }
}

TEST(Expansion, AdaptsOnlyTheFirstStepUnlessAllCapitals) {
    auto plan = plan_erstellen("ab{enter}cd", std::nullopt, umgebung());
    ASSERT_TRUE(plan.has_value());
    Plan gross = *plan;
    schreibung_im_plan_angleichen(gross, "MF");
    EXPECT_EQ(beschreiben(gross), "T<AB> K0 T<CD> | | 0 0");
    schreibung_im_plan_angleichen(*plan, "Mf");
    EXPECT_EQ(beschreiben(*plan), "T<Ab> K0 T<cd> | | 0 0");

    auto mit_pause = plan_erstellen("{delay:1}ab", std::nullopt, umgebung());
    ASSERT_TRUE(mit_pause.has_value());
    schreibung_im_plan_angleichen(*mit_pause, "Mf");
    EXPECT_EQ(beschreiben(*mit_pause), "P1 T<ab> | | 0 0");
}

}  // namespace
}  // namespace kerbo::kern

// The preview: one step per segment, embedded snippets in place, refused embeddings marked, dates filled in.
#include "kern/vorschau.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kerbo::kern {
namespace {

using namespace std::chrono;

const std::map<std::string, std::string, std::less<>> bausteine = {
    {"x", "c{cursor}"},      {"sig", "{snippet:sig}"}, {"t1", "1{snippet:t2}"}, {"t2", "2{snippet:t3}"},
    {"t3", "3{snippet:t4}"}, {"t4", "4{snippet:t5}"},  {"t5", "5{snippet:t6}"}, {"t6", "6"},
};

std::optional<std::string> nachschlagen(std::string_view name) {
    const auto gefunden = bausteine.find(name);
    if (gefunden == bausteine.end()) return std::nullopt;
    return gefunden->second;
}

// Tuesday 5 March 2024, 14:07:09.
const Datumzeit dienstag = local_days{2024y / March / 5} + hours{14} + minutes{7} + seconds{9};

std::string beschreiben(const std::vector<VorschauTeil>& teile) {
    std::string s;
    for (const VorschauTeil& teil : teile) s += teil.art + "<" + teil.wert + "> ";
    return s;
}

TEST(Vorschau, StepsByTable) {
    struct Fall {
        std::string_view inhalt;
        std::string_view erwartet;
        std::optional<std::string_view> kuerzel = std::nullopt;
        std::string_view sprache = "de";
    };
    const Fall faelle[] = {
        {"", ""},
        {"Hallo {input:Name}!{enter}", "text<Hallo > field<Name> text<!> key<enter> "},
        {"{return}{down}{delay:20000}{delay:7}", "key<return> key<down> delay<10000> delay<7> "},
        {"a{nbsp}b{clipboard}{cursor}{selectto}", "text<a\u00A0b> clipboard<> cursor<> select<> "},
        {"{choice:Anrede:Frau|Herr}{multiline:T:x}", "field<Anrede> field<T> "},
        {"a{snippet:x}b", "text<a> text<c> cursor<> text<b> "},
        {"{snippet:sig}", "snippet-missing<sig> ", "sig"},
        {"{snippet:x}", "snippet-missing<x> ", "x"},
        {"{snippet:sig}", "snippet-missing<sig> "},
        {"{snippet:sig}", "snippet-missing<sig> ", ""},
        {"{snippet:nix}", "snippet-missing<nix> "},
        {"{optional:PS}Gruss{/optional}", "optional<PS> text<Gruss> optional-end<> "},
        {"{/optional}", "optional-end<> "},
        {"{optional:PS}x", "optional<PS> text<x> "},
        {"{date:+1d:dd.MM.yyyy}", "filled<06.03.2024> "},
        {"{date:EEEE}", "filled<Dienstag> "},
        {"{date:EEEE}", "filled<Tuesday> ", std::nullopt, "en"},
        {"{snippet:t3}", "text<3> text<4> text<5> text<6> ", "t0"},
        {"{snippet:t2}", "text<2> text<3> text<4> text<5> snippet-missing<t6> ", "t0"},
        {"{snippet:t2}", "text<2> text<3> text<4> text<5> text<6> ", ""},
        {"{snippet:t1}", "text<1> text<2> text<3> text<4> text<5> snippet-missing<t6> "},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.inhalt));
        EXPECT_EQ(beschreiben(vorschau_erstellen(fall.inhalt, fall.kuerzel, dienstag, fall.sprache, nachschlagen)),
                  fall.erwartet);
    }
}

}  // namespace
}  // namespace kerbo::kern

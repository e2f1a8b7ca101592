// The fake credential store: a missing entry told apart from a failure, replacing and deleting, and a store that
// fails without changing anything.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

TEST(SimSchluesselbund, KeepsOneSecretPerServiceAndUser) {
    struct Fall {
        std::string_view name;
        std::function<std::string(Schluesselbund&, Welt&)> handlung;
        std::string_view erwartet;
    };
    const Fall faelle[] = {
        {"a first start finds no entry", [](Schluesselbund& s, Welt&) { return ergebnis(s.lesen("app", "geraet")); },
         "kein_eintrag"},
        {"writing again replaces the secret; other users and services are other entries",
         [](Schluesselbund& s, Welt&) {
             s.schreiben("app", "geraet", "alt");
             s.schreiben("app", "geraet", "neu");
             s.schreiben("app", "anderer", "x");
             const std::string geraet = ergebnis(s.lesen("app", "geraet"));
             return geraet + " " + ergebnis(s.lesen("andere-app", "geraet"));
         },
         "'neu' kein_eintrag"},
        {"deleting twice: the second finds no entry",
         [](Schluesselbund& s, Welt&) {
             s.schreiben("app", "geraet", "t");
             std::string t = ergebnis(s.loeschen("app", "geraet"));
             t += " " + ergebnis(s.loeschen("app", "geraet"));
             return t + " " + ergebnis(s.lesen("app", "geraet"));
         },
         "ok kein_eintrag kein_eintrag"},
        {"a failing store fails every operation and changes nothing",
         [](Schluesselbund& s, Welt& w) {
             s.schreiben("app", "geraet", "t");
             w.schluesselbund_stoeren(true);
             std::string t = ergebnis(s.lesen("app", "geraet"));
             t += " " + ergebnis(s.schreiben("app", "geraet", "u"));
             t += " " + ergebnis(s.loeschen("app", "geraet"));
             t += " " + ergebnis(s.loeschen("app", "fehlt"));
             w.schluesselbund_stoeren(false);
             return t + " " + ergebnis(s.lesen("app", "geraet"));
         },
         "gescheitert gescheitert gescheitert gescheitert 't'"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        EXPECT_EQ(fall.handlung(*welt->schluesselbund(), *welt), fall.erwartet);
    }
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

// The credential store: a missing entry told apart, writing, replacing and deleting, entries of other names kept
// apart, secrets back unchanged.
#include "plattform/win32/schluesselbund.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32 {
namespace {

using test::ergebnis;

TEST(WindowsSchluesselbund, KeepsOneSecretPerServiceAndUser) {
    struct Fall {
        std::string_view name;
        std::function<std::string(Schluesselbund&, const std::string& dienst)> handlung;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"a first start finds no entry, and deleting it finds none",
         [](Schluesselbund& s, const std::string& d) {
             return ergebnis(s.lesen(d, "geraet")) + " " + ergebnis(s.loeschen(d, "geraet"));
         },
         "kein_eintrag kein_eintrag"},
        {"written, then replaced; another user and another service are other entries",
         [](Schluesselbund& s, const std::string& d) {
             std::string t = ergebnis(s.schreiben(d, "geraet", "alt"));
             t += " " + ergebnis(s.schreiben(d, "geraet", "neu"));
             t += " " + ergebnis(s.schreiben(d, "anderer", "x"));
             t += " " + ergebnis(s.lesen(d, "geraet"));
             return t + " " + ergebnis(s.lesen(d + ".anders", "geraet"));
         },
         "ok ok ok 'neu' kein_eintrag"},
        {"names that would join to the same text stay apart",
         [](Schluesselbund& s, const std::string& d) {
             s.schreiben(d + ":a", "b", "eins");
             s.schreiben(d, "a:b", "zwei");
             s.schreiben(d + "%3Aa", "b", "drei");
             return ergebnis(s.lesen(d + ":a", "b")) + " " + ergebnis(s.lesen(d, "a:b")) + " " +
                    ergebnis(s.lesen(d + "%3Aa", "b"));
         },
         "'eins' 'zwei' 'drei'"},
        {"deleted twice: the second finds no entry, nor does reading",
         [](Schluesselbund& s, const std::string& d) {
             s.schreiben(d, "geraet", "t");
             std::string t = ergebnis(s.loeschen(d, "geraet"));
             t += " " + ergebnis(s.loeschen(d, "geraet"));
             return t + " " + ergebnis(s.lesen(d, "geraet"));
         },
         "ok kein_eintrag kein_eintrag"},
        {"a secret with any bytes comes back unchanged, an empty one too",
         [](Schluesselbund& s, const std::string& d) {
             const std::string geheimnis("Grüße \xF0\x9F\x98\x80\0\xFF!", 15);
             s.schreiben(d, "geraet", geheimnis);
             s.schreiben(d, "leer", "");
             const bool gleich = s.lesen(d, "geraet") == geheimnis;
             return std::string(gleich ? "gleich " : "verschieden ") + ergebnis(s.lesen(d, "leer"));
         },
         "gleich ''"},
    };
    const auto speicher = windows_schluesselbund();
    int nummer = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        // Every case on a service of its own, so that no case sees another's entries.
        const std::string dienst = "ch.kerbo.test" + std::to_string(++nummer);
        EXPECT_EQ(fall.handlung(*speicher, dienst), fall.erwartet);
    }
}

}  // namespace
}  // namespace kerbo::plattform::win32

// The simulated clipboard: formats enumerate in the order they were set, blocks come back whole, only the thread
// that opened it may use it, another program may hold it open, writes may be refused, and every change published
// on closing is kept with whether it asked history tools to leave it out.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

std::string aufzaehlen(Welt& w) {
    std::string formate;
    for (std::uint32_t f = w.naechstes_format(0); f != 0; f = w.naechstes_format(f)) {
        const auto block = w.daten(f);
        formate += std::to_string(f) + (block ? "=" + std::to_string(block->size()) : "=handle") + " ";
    }
    return formate;
}

std::string ja(bool wert) {
    return wert ? "ja" : "nein";
}

TEST(SimZwischenablage, BehavesLikeTheDesktopsClipboard) {
    struct Fall {
        std::string_view name;
        std::function<std::string(Welt&)> handlung;
        std::string_view erwartet;
    };
    const Fall faelle[] = {
        {"formats enumerate in the copying program's order; handles give no block; blocks come back whole",
         [](Welt& w) {
             const auto html = w.format_registrieren("HTML Format");
             w.zwischenablage_kopieren({{13, utf16(u"hi\0garbage!"sv)},
                                        {html, bytes("<b>hi</b>")},
                                        {2, std::nullopt},
                                        {8, bytes("DIB-block")},
                                        {0x0200, bytes("private")},
                                        {17, bytes("DIBV5")}});
             std::string s = ja(w.oeffnen()) + " ";
             s += aufzaehlen(w);
             return s + ja(w.schliessen());
         },
         "ja 13=22 49152=9 2=handle 8=9 512=7 17=5 ja"},
        {"an unknown format ends the enumeration",
         [](Welt& w) {
             w.zwischenablage_kopieren({{13, utf16(u"x")}, {1, bytes("x")}});
             w.oeffnen();
             const auto unbekannt = w.naechstes_format(7);
             return std::to_string(unbekannt) + " " + std::to_string(w.naechstes_format(1));
         },
         "0 0"},
        {"nothing works on a clipboard that is not open",
         [](Welt& w) {
             w.zwischenablage_kopieren({{13, utf16(u"x")}});
             std::string s = std::to_string(w.naechstes_format(0));
             s += " " + ja(w.daten(13).has_value());
             s += " " + ja(w.leeren());
             s += " " + ja(w.setzen(1, bytes("y")));
             s += " " + ja(w.schliessen());
             return s + " " + std::to_string(w.zwischenablage_inhalt().size());
         },
         "0 nein nein nein nein 1"},
        {"another program holds it open until 100 ms",
         [](Welt& w) {
             w.zwischenablage_belegen_bis(100ms);
             std::string s = ja(w.oeffnen());
             w.schlafen(99ms);
             s += " " + ja(w.oeffnen());
             w.schlafen(1ms);
             s += " " + ja(w.oeffnen());
             return s + " " + ja(w.schliessen());
         },
         "nein nein ja ja"},
        {"while it is open another thread, or another program, cannot take it",
         [](Welt& w) {
             w.oeffnen();
             bool fremd = true;
             std::jthread([&] { fremd = w.oeffnen(); }).join();
             const bool kopiert = w.zwischenablage_kopieren({{1, bytes("x")}});
             const bool wieder = w.oeffnen();
             w.schliessen();
             return ja(fremd) + " " + ja(kopiert) + " " + ja(wieder);
         },
         "nein nein ja"},
        {"emptying and setting publish on closing, in the order set, with the exclusion format named",
         [](Welt& w) {
             w.oeffnen();
             w.leeren();
             w.setzen(13, utf16(u"neu\0"sv));
             w.setzen(w.format_registrieren("ExcludeClipboardContentFromMonitorProcessing"), Zwischenablageblock(4));
             w.schliessen();
             const auto v = w.veroeffentlichungen();
             return std::to_string(v.size()) + " " + ja(v.back().ausgenommen) + " " + ja(v.back().eigene) + " " +
                    w.zeitleiste().at(0);
         },
         "1 ja ja 0 zwischenablage 13 ausgenommen"},
        {"an open and close without a change publishes nothing; another program's copy is published",
         [](Welt& w) {
             w.zwischenablage_kopieren({{13, utf16(u"alt")}});
             w.oeffnen();
             w.daten(13);
             w.schliessen();
             const auto v = w.veroeffentlichungen();
             return std::to_string(v.size()) + " " + ja(v.back().eigene) + " " + ja(v.back().ausgenommen) + " " +
                    std::to_string(w.zeitleiste().size());
         },
         "1 nein nein 0"},
        {"a refused format is left out, the others are set; setting a format again keeps its place",
         [](Welt& w) {
             w.zwischenablage_verweigern({13});
             w.oeffnen();
             w.leeren();
             const bool text = w.setzen(13, utf16(u"x"));
             w.setzen(1, bytes("a"));
             w.setzen(7, bytes("b"));
             w.setzen(1, bytes("cc"));
             const std::string s = ja(text) + " " + aufzaehlen(w);
             w.schliessen();
             return s;
         },
         "nein 1=2 7=1 "},
        {"registered names share a number whatever their case; an empty name fails",
         [](Welt& w) {
             std::string s = std::to_string(w.format_registrieren("HTML Format"));
             s += " " + std::to_string(w.format_registrieren("Rich Text Format"));
             s += " " + std::to_string(w.format_registrieren("html format"));
             return s + " " + std::to_string(w.format_registrieren(""));
         },
         "49152 49153 49152 0"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        EXPECT_EQ(fall.handlung(*welt), fall.erwartet);
    }
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

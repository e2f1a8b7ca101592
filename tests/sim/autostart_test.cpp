// The fake start-at-log-on entry: made for a path, removed, and failing with the desktop's text.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

TEST(SimAutostart, MakesAndRemovesTheEntry) {
    struct Fall {
        std::string_view name;
        std::function<std::string(Autostart&, Welt&)> handlung;
        std::string_view erwartet;
    };
    const auto eintrag = [](Welt& w) { return w.autostart_eintrag() ? w.autostart_eintrag()->string() : "-"; };
    const Fall faelle[] = {
        {"made, then made again for another path",
         [&](Autostart& a, Welt& w) {
             a.eintragen("/opt/alt/kerbo");
             const bool ok = a.eintragen("/opt/kerbo/kerbo").has_value();
             return std::string(ok ? "ok " : "fehler ") + eintrag(w);
         },
         "ok /opt/kerbo/kerbo"},
        {"removed, also when there is none",
         [&](Autostart& a, Welt& w) {
             a.eintragen("/opt/kerbo/kerbo");
             const bool erst = a.entfernen().has_value();
             const bool zweit = a.entfernen().has_value();
             return std::string(erst && zweit ? "ok " : "fehler ") + eintrag(w);
         },
         "ok -"},
        {"a failure carries the desktop's text and changes nothing",
         [&](Autostart& a, Welt& w) {
             a.eintragen("/opt/kerbo/kerbo");
             w.autostart_stoeren("Zugriff verweigert (os error 5)");
             const auto weg = a.entfernen();
             const auto neu = a.eintragen("/anders");
             return weg.error() + " | " + neu.error() + " | " + eintrag(w);
         },
         "Zugriff verweigert (os error 5) | Zugriff verweigert (os error 5) | /opt/kerbo/kerbo"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        EXPECT_EQ(fall.handlung(*welt->autostart(), *welt), fall.erwartet);
    }
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

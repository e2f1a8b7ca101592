// The simulated windows: the window in front and its process, image paths that cannot be read, windows that close
// or whose number returns for another process, activation that the desktop refuses.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/hilfen.hpp"

namespace kerbo::plattform::sim::test {
namespace {

// The window in front, its process and that process's image path, as the seam reports them.
std::string vorn_beschreiben(Welt& w) {
    const auto fenster = w.vorn();
    if (!fenster) return "keins";
    const std::uint32_t pid = w.prozess(*fenster);
    const auto pfad = w.programmpfad(pid);
    return std::to_string(*fenster) + " pid " + std::to_string(pid) + " " + (pfad ? *pfad : "unlesbar");
}

TEST(SimFenster, ReportsTheProgramInFrontLikeTheDesktop) {
    struct Fall {
        std::string_view name;
        std::function<std::string(Welt&)> handlung;
        std::string_view erwartet;
        std::vector<std::string> zeitleiste = {};
    };
    const Fall faelle[] = {
        {"no window in front", [](Welt& w) { return vorn_beschreiben(w); }, "keins"},
        {"a new window comes to the front with its path",
         [](Welt& w) {
             w.fenster_oeffnen({.pid = 11, .pfad = "C:\\Programme\\Editor\\editor.exe"});
             return vorn_beschreiben(w);
         },
         "65552 pid 11 C:\\Programme\\Editor\\editor.exe"},
        {"a protected process gives its id but no path",
         [](Welt& w) {
             w.fenster_oeffnen({.pid = 4});
             return vorn_beschreiben(w);
         },
         "65552 pid 4 unlesbar"},
        {"a closed window leaves nothing in front, has no process and cannot be activated",
         [](Welt& w) {
             const auto f = w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             w.fenster_schliessen(f);
             std::string s = vorn_beschreiben(w);
             s += " " + std::to_string(w.prozess(f));
             return s + (w.nach_vorn(f) ? " ja" : " nein");
         },
         "keins 0 nein",
         {"0 vorn 65552 geschlossen"}},
        {"a window number that returns belongs to the other process",
         [](Welt& w) {
             const auto f = w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             w.fenster_schliessen(f);
             w.fenster_wiederverwenden(f, {.pid = 12, .pfad = "b.exe"});
             w.fenster_vorn(f);
             return vorn_beschreiben(w) + " / " + *w.programmpfad(11);
         },
         "65552 pid 12 b.exe / a.exe"},
        {"activation brings a window back to the front",
         [](Welt& w) {
             const auto a = w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             w.fenster_oeffnen({.pid = 12, .pfad = "b.exe"});
             const std::string s = w.nach_vorn(a) ? "ja " : "nein ";
             return s + vorn_beschreiben(w);
         },
         "ja 65552 pid 11 a.exe",
         {"0 vorn 65552"}},
        {"refused activation leaves the window in front where it was",
         [](Welt& w) {
             const auto a = w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             w.fenster_oeffnen({.pid = 12, .pfad = "b.exe"});
             w.aktivierung_verweigern(true);
             const std::string s = w.nach_vorn(a) ? "ja " : "nein ";
             return s + vorn_beschreiben(w);
         },
         "nein 65568 pid 12 b.exe",
         {"0 vorn 65552 verweigert"}},
        {"the system's own windows carry its own process id",
         [](Welt& w) {
             w.eigene_pid_setzen(77);
             w.fenster_oeffnen({.pid = w.eigene_pid(), .pfad = "kerbo.exe"});
             return vorn_beschreiben(w);
         },
         "65552 pid 77 kerbo.exe"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        EXPECT_EQ(fall.handlung(*welt), fall.erwartet);
        EXPECT_EQ(welt->zeitleiste(), fall.zeitleiste);
    }
}

}  // namespace
}  // namespace kerbo::plattform::sim::test

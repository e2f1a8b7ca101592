// The resting program beside its floor, in turns on one desktop: the time from the start to the tray being ready
// (its indicator registered with the tray host's watcher) and the memory of the process and its children then (PSS
// and private), with an empty base folder and with 10,000 snippets; the floor is a bare GTK program with the same
// tray indicator call. And the way back to rest: the same memory with the main window open, and 10 s and 60 s after
// it was closed, beside the figure at rest before any window.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/speicher/programm.hpp"
#include "bench/basis_fixture.hpp"
#include "tests/gemeinsam/prozess.hpp"
#include "tests/gemeinsam/prozessbaum.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/oberflaeche/traywaechter.hpp"

// Last: it brings the X11 headers.
#include "tests/x11/anzeige.hpp"

namespace kerbo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

constexpr auto grenze = 30s;

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

struct Messung {
    double bereit_ms = 0;
    double pss_mib = 0;
    double privat_mib = 0;
};

// Ends the process when it goes out of scope.
struct Prozess {
    pid_t pid;
    ~Prozess() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

// Starts the program, waits until its tray indicator is registered, measures and ends it; none when it never got
// ready.
std::optional<Messung> messen(test::Traywaechter& waechter, const fs::path& programm,
                              const std::vector<std::string>& argumente,
                              const std::map<std::string, std::string>& umgebung) {
    const auto t0 = Uhr::now();
    const Prozess prozess{test::programm_starten(programm, argumente, umgebung)};
    if (!waechter.warten_auf(prozess.pid, grenze)) return std::nullopt;
    const auto t1 = Uhr::now();
    const test::Baumspeicher speicher = test::baumspeicher(prozess.pid);
    return Messung{std::chrono::duration<double, std::milli>(t1 - t0).count(), mib(speicher.pss_kib),
                   mib(speicher.privat_kib)};
}

// The program's own folders, each start afresh: the first start done, the base folder from the environment.
std::map<std::string, std::string> programmumgebung(const test::TempOrdner& ordner, const fs::path& basis) {
    ordner.datei("config/" + std::string(app::anwendungskennung) + "/einstellungen.json",
                 R"({"erster_start_erledigt": true})");
    fs::create_directories(ordner / "laufzeit");
    fs::permissions(ordner / "laufzeit", fs::perms::owner_all);
    return {{"HOME", ordner.pfad().string()},
            {"XDG_CONFIG_HOME", (ordner / "config").string()},
            {"XDG_STATE_HOME", (ordner / "state").string()},
            {"XDG_DATA_HOME", (ordner / "data").string()},
            {"XDG_CACHE_HOME", (ordner / "cache").string()},
            {"XDG_RUNTIME_DIR", (ordner / "laufzeit").string()},
            {"KERBO_BASIS", basis.string()}};
}

double median(std::vector<double> werte) {
    std::ranges::sort(werte);
    return werte.empty() ? 0 : werte[werte.size() / 2];
}

void BM_RuheSpeicher(benchmark::State& state) {
    test::Traywaechter waechter;
    if (!waechter.bereit()) {
        state.SkipWithError("the tray watcher's name cannot be taken on the session bus");
        return;
    }
    test::TempOrdner ordner;
    fs::create_directories(ordner / "Leer");
    const bench::Beispielbasis zehntausend(10000, 50);
    const auto umgebung_leer = programmumgebung(ordner, ordner / "Leer");
    const auto umgebung_voll = programmumgebung(ordner, zehntausend.pfad());
    const std::vector<std::string> boden_argumente{ordner.pfad().string()};
    // A session's first GTK program probes GL and leaves the answer on the root window; this start takes that turn,
    // and one start of each warms the page cache.
    (void)messen(waechter, KERBO_TRAY_BODEN, boden_argumente, {});
    (void)messen(waechter, KERBO_PROGRAMM, {}, umgebung_leer);
    (void)messen(waechter, KERBO_PROGRAMM, {}, umgebung_voll);

    std::map<std::string, std::vector<double>> pss, privat, bereit;
    const auto dazu = [&](const std::string& name, const std::optional<Messung>& m) {
        if (!m) return false;
        pss[name].push_back(m->pss_mib);
        privat[name].push_back(m->privat_mib);
        bereit[name].push_back(m->bereit_ms);
        return true;
    };
    for (auto _ : state) {
        for (int runde = 0; runde < 5; ++runde) {
            const bool alle = dazu("floor", messen(waechter, KERBO_TRAY_BODEN, boden_argumente, {})) &&
                              dazu("empty", messen(waechter, KERBO_PROGRAMM, {}, umgebung_leer)) &&
                              dazu("10000", messen(waechter, KERBO_PROGRAMM, {}, umgebung_voll));
            if (!alle) {
                state.SkipWithError("a program did not get its tray ready");
                return;
            }
        }
    }
    for (const auto& [name, werte] : pss) {
        state.counters["pss_" + name + "_MiB"] = median(werte);
        state.counters["pss_" + name + "_spread_MiB"] = std::ranges::max(werte) - std::ranges::min(werte);
        state.counters["private_" + name + "_MiB"] = median(privat[name]);
        state.counters["ready_" + name + "_ms"] = median(bereit[name]);
    }
    state.counters["empty_minus_floor_MiB"] = median(pss["empty"]) - median(pss["floor"]);
}

// The whole process tree's memory at the steps of one main window's life in a program started afresh: at rest
// before any window, with the window open and its page drawn, and 10 s and 60 s after the user closed it (the window
// is hidden then, and its web views go a while later). None when a step does not come.
struct Verlauf {
    test::Baumspeicher ruhe, offen, nach10, nach60;
};

std::optional<Verlauf> verlauf(test::Traywaechter& waechter, const x11test::Anzeige& anzeige,
                               const std::map<std::string, std::string>& umgebung) {
    const Prozess prozess{test::programm_starten(KERBO_PROGRAMM, {}, umgebung)};
    if (!waechter.warten_auf(prozess.pid, grenze)) return std::nullopt;
    // The status monitor's first pass and the tray's first drawing are over.
    std::this_thread::sleep_for(3s);
    Verlauf v;
    v.ruhe = test::baumspeicher(prozess.pid);
    // A second launch asks the program for its main window.
    if (test::programm_ausfuehren(KERBO_PROGRAMM, {}, umgebung).code != 0) return std::nullopt;
    const auto haupt = [&]() -> std::optional<Window> {
        for (const auto ende = Uhr::now() + grenze; Uhr::now() < ende; std::this_thread::sleep_for(50ms)) {
            if (const auto w = anzeige.fenster(prozess.pid, "haupt"); w && anzeige.farben(*w, 8) >= 8) return w;
        }
        return std::nullopt;
    }();
    if (!haupt) return std::nullopt;
    std::this_thread::sleep_for(3s);
    v.offen = test::baumspeicher(prozess.pid);
    anzeige.schliessen_bitten(*haupt);
    std::this_thread::sleep_for(10s);
    v.nach10 = test::baumspeicher(prozess.pid);
    std::this_thread::sleep_for(50s);
    v.nach60 = test::baumspeicher(prozess.pid);
    return v;
}

void BM_RuheNachFenster(benchmark::State& state) {
    test::Traywaechter waechter;
    const x11test::Anzeige anzeige;
    if (!waechter.bereit() || !anzeige.offen()) {
        state.SkipWithError("no tray watcher or no display");
        return;
    }
    test::TempOrdner ordner;
    const auto anzahl = static_cast<std::size_t>(state.range(0));
    const bench::Beispielbasis basis(anzahl, std::min<std::size_t>(anzahl / 3 + 1, 50));
    const auto umgebung = programmumgebung(ordner, basis.pfad());
    const std::vector<std::string> boden_argumente{ordner.pfad().string()};
    (void)messen(waechter, KERBO_TRAY_BODEN, boden_argumente, {});

    std::map<std::string, std::vector<double>> werte;
    for (auto _ : state) {
        for (int runde = 0; runde < 3; ++runde) {
            const auto boden = messen(waechter, KERBO_TRAY_BODEN, boden_argumente, {});
            const auto v = verlauf(waechter, anzeige, umgebung);
            if (!boden || !v) {
                state.SkipWithError("a program did not get ready or showed no main window");
                return;
            }
            werte["pss_floor"].push_back(boden->pss_mib);
            werte["private_floor"].push_back(boden->privat_mib);
            for (const auto& [name, s] : {std::pair{"rest", v->ruhe}, std::pair{"open", v->offen},
                                          std::pair{"closed10s", v->nach10}, std::pair{"closed60s", v->nach60}}) {
                werte[std::string("pss_") + name].push_back(mib(s.pss_kib));
                werte[std::string("private_") + name].push_back(mib(s.privat_kib));
                werte[std::string("dirty_") + name].push_back(mib(s.schmutzig_kib));
                werte[std::string("web_processes_") + name].push_back(s.webprozesse);
            }
            werte["private_closed60s_minus_rest"].push_back(mib(v->nach60.privat_kib - v->ruhe.privat_kib));
        }
    }
    for (const auto& [name, liste] : werte) {
        state.counters[name + (name.starts_with("web_") ? "" : "_MiB")] = median(liste);
    }
}

}  // namespace
}  // namespace kerbo

BENCHMARK(kerbo::BM_RuheSpeicher)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(kerbo::BM_RuheNachFenster)->Arg(12)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

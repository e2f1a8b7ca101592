// The resting program beside its floor, in turns on one desktop: the time from the start to the tray being ready
// (its indicator registered with the tray host's watcher) and the PSS of the process and its children then, with an
// empty base folder and with 10,000 snippets; the floor is a bare GTK program with the same tray indicator call.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/speicher/programm.hpp"
#include "bench/basis_fixture.hpp"
#include "bench/oberflaeche/pss.hpp"
#include "tests/gemeinsam/prozess.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/oberflaeche/traywaechter.hpp"

namespace kerbo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

struct Messung {
    double bereit_ms = 0;
    double pss_mib = 0;
};

// Starts the program, waits until its tray indicator is registered, measures and ends it; none when it never got
// ready.
std::optional<Messung> messen(test::Traywaechter& waechter, const fs::path& programm,
                              const std::vector<std::string>& argumente,
                              const std::map<std::string, std::string>& umgebung) {
    const auto t0 = Uhr::now();
    const pid_t pid = test::programm_starten(programm, argumente, umgebung);
    const bool bereit = waechter.warten_auf(pid, 30s);
    const auto t1 = Uhr::now();
    const long kib = bereit ? bench::pss_kib(pid) : 0;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    if (!bereit) return std::nullopt;
    return Messung{std::chrono::duration<double, std::milli>(t1 - t0).count(), static_cast<double>(kib) / 1024.0};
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

    std::map<std::string, std::vector<double>> pss, bereit;
    const auto dazu = [&](const std::string& name, const std::optional<Messung>& m) {
        if (!m) return false;
        pss[name].push_back(m->pss_mib);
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
        state.counters["ready_" + name + "_ms"] = median(bereit[name]);
    }
    state.counters["empty_minus_floor_MiB"] = median(pss["empty"]) - median(pss["floor"]);
}

}  // namespace
}  // namespace kerbo

BENCHMARK(kerbo::BM_RuheSpeicher)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

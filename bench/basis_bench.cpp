// Loading a base folder of 10,000 snippet files (of two kinds) and ranking 10,000 snippets per keystroke.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <string_view>

#include "bench/basis_fixture.hpp"
#include "kern/basis.hpp"

namespace kerbo::bench {
namespace {

constexpr std::size_t anzahl = 10000;
constexpr std::size_t gruppen = 50;

// 1, 3 and 8 characters that hit, and 8 that hit nothing, so every text is searched to its end.
constexpr std::string_view anfragen[] = {"m", "gru", "rechnung", "xqzjxqzj"};

void anfrage_waehlen(benchmark::State& state, std::string_view& anfrage) {
    anfrage = anfragen[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(anfrage));
}

// The fixture of the benchmark's argument: 0 the mixed words, 1 German text with umlauts (Beispielart).
Beispielart beispielart_waehlen(benchmark::State& state) {
    const auto art = static_cast<Beispielart>(state.range(0));
    state.SetLabel(std::string(beispielart_name(art)));
    return art;
}

void BM_basisordner_laden(benchmark::State& state) {
    const Beispielbasis basis(anzahl, gruppen, beispielart_waehlen(state));
    // Read once before timing, so the file system's cache is warm; and check the result.
    const kern::Basisinhalt geladen = kern::basisordner_laden(basis.pfad());
    if (geladen.bausteine != basis.bausteine() || geladen.gruppen.size() != gruppen) {
        state.SkipWithError("the base folder did not load back into the snippets written");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(kern::basisordner_laden(basis.pfad()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * anzahl));
}
BENCHMARK(BM_basisordner_laden)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor under the load: a plain reader of the same files (boden_lesen).
void BM_basisordner_boden(benchmark::State& state) {
    const Beispielbasis basis(anzahl, gruppen);
    const std::vector<std::string> pfade = basis.pfade();
    for (auto _ : state) {
        if (!boden_lesen(pfade)) {
            state.SkipWithError("a snippet file could not be opened");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * anzahl));
}
BENCHMARK(BM_basisordner_boden)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The load against its floor in one run (zum_boden_messen).
void BM_basisordner_laden_zum_boden(benchmark::State& state) {
    const Beispielbasis basis(anzahl, gruppen);
    const std::vector<std::string> pfade = basis.pfade();
    zum_boden_messen(
        state, [&] { benchmark::DoNotOptimize(boden_lesen(pfade)); },
        [&] { benchmark::DoNotOptimize(kern::basisordner_laden(basis.pfad())); });
}
BENCHMARK(BM_basisordner_laden_zum_boden)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// The processor time (user and system) of one whole process started with `pfad` and one argument, its output
// thrown away; none when it could not be started or did not end with 0.
std::optional<double> prozesszeit_ms(const char* pfad, const std::string& argument) {
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string programm = pfad;
    std::string arg = argument;
    char* argv[] = {programm.data(), arg.data(), nullptr};
    pid_t kind = 0;
    const int gestartet = ::posix_spawn(&kind, pfad, &aktionen, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (gestartet != 0) return std::nullopt;
    int status = 0;
    rusage verbrauch{};
    while (::wait4(kind, &status, 0, &verbrauch) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(verbrauch.ru_utime) + ms(verbrauch.ru_stime);
}

// The value below which the share `anteil` of the sorted `werte` lie, between neighbours linearly.
double quantil(const std::vector<double>& werte, double anteil) {
    const double stelle = anteil * static_cast<double>(werte.size() - 1);
    const auto unten = static_cast<std::size_t>(stelle);
    const std::size_t oben = std::min(unten + 1, werte.size() - 1);
    return werte[unten] + (stelle - static_cast<double>(unten)) * (werte[oben] - werte[unten]);
}

// The load as a whole process against the floor as a whole process: one pair per iteration, the two started in
// turns and in alternating order, the processor time of each taken from the kernel's account at its end. Reports
// the median and the quartiles of the ratio over the pairs, and the median times of both.
void BM_basisordner_laden_prozesse(benchmark::State& state) {
    const Beispielbasis basis(anzahl, gruppen, beispielart_waehlen(state));
    const std::string ordner = basis.pfad().string();
    // Both once before counting, so the file system's cache and the programs' pages are warm.
    if (!prozesszeit_ms(KERBO_LADEPROBE, ordner) || !prozesszeit_ms(KERBO_LESEBODEN, ordner)) {
        state.SkipWithError("the loader or the floor process failed");
        return;
    }
    std::vector<double> boden;
    std::vector<double> laden;
    std::vector<double> verhaeltnisse;
    for (auto _ : state) {
        const bool boden_zuerst = verhaeltnisse.size() % 2 == 0;
        std::optional<double> b;
        std::optional<double> l;
        if (boden_zuerst) b = prozesszeit_ms(KERBO_LESEBODEN, ordner);
        l = prozesszeit_ms(KERBO_LADEPROBE, ordner);
        if (!boden_zuerst) b = prozesszeit_ms(KERBO_LESEBODEN, ordner);
        if (!b || !l || *b <= 0) {
            state.SkipWithError("the loader or the floor process failed");
            return;
        }
        boden.push_back(*b);
        laden.push_back(*l);
        verhaeltnisse.push_back(*l / *b);
    }
    for (auto* werte : {&boden, &laden, &verhaeltnisse}) std::ranges::sort(*werte);
    state.counters["boden_ms"] = quantil(boden, 0.5);
    state.counters["laden_ms"] = quantil(laden, 0.5);
    state.counters["verhaeltnis"] = quantil(verhaeltnisse, 0.5);
    state.counters["verhaeltnis_q1"] = quantil(verhaeltnisse, 0.25);
    state.counters["verhaeltnis_q3"] = quantil(verhaeltnisse, 0.75);
}
BENCHMARK(BM_basisordner_laden_prozesse)->DenseRange(0, 1)->Iterations(41)->Unit(benchmark::kMillisecond);

void BM_bausteine_suchen(benchmark::State& state) {
    const std::vector<kern::Baustein> bausteine = beispiel_bausteine(anzahl, gruppen);
    std::string_view anfrage;
    anfrage_waehlen(state, anfrage);
    for (auto _ : state) benchmark::DoNotOptimize(kern::bausteine_suchen(bausteine, anfrage));
}
BENCHMARK(BM_bausteine_suchen)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_suchindex_suchen(benchmark::State& state) {
    const std::vector<kern::Baustein> bausteine = beispiel_bausteine(anzahl, gruppen);
    const kern::Suchindex index(bausteine);
    std::string_view anfrage;
    anfrage_waehlen(state, anfrage);
    for (auto _ : state) benchmark::DoNotOptimize(index.suchen(anfrage));
}
BENCHMARK(BM_suchindex_suchen)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The one-off cost, paid at a reload, that the index saves at every keystroke.
void BM_suchindex_bauen(benchmark::State& state) {
    const std::vector<kern::Baustein> bausteine = beispiel_bausteine(anzahl, gruppen);
    for (auto _ : state) benchmark::DoNotOptimize(kern::Suchindex(bausteine));
}
BENCHMARK(BM_suchindex_bauen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kerbo::bench

// Loading a base folder of 10,000 snippet files and ranking 10,000 snippets per keystroke.
#include <benchmark/benchmark.h>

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

void BM_basisordner_laden(benchmark::State& state) {
    const Beispielbasis basis(anzahl, gruppen);
    // Read once before timing, so the file system's cache is warm; and check the result.
    const kern::Basisinhalt geladen = kern::basisordner_laden(basis.pfad());
    if (geladen.bausteine != basis.bausteine() || geladen.gruppen.size() != gruppen) {
        state.SkipWithError("the base folder did not load back into the snippets written");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(kern::basisordner_laden(basis.pfad()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * anzahl));
}
BENCHMARK(BM_basisordner_laden)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

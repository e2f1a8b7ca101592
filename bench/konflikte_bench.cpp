// The abbreviation conflict check over growing collections: it must stay near n log n.
#include <benchmark/benchmark.h>

#include "bench/basis_fixture.hpp"
#include "kern/konflikte.hpp"

namespace kerbo::bench {
namespace {

void BM_konflikte_finden(benchmark::State& state) {
    const auto anzahl = static_cast<std::size_t>(state.range(0));
    const std::vector<kern::Baustein> bausteine = beispiel_bausteine(anzahl, 50);
    std::size_t konflikte = 0;
    for (auto _ : state) {
        const auto gefunden = kern::konflikte_finden(bausteine);
        konflikte = gefunden.size();
        benchmark::DoNotOptimize(gefunden);
    }
    state.counters["konflikte"] = static_cast<double>(konflikte);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_konflikte_finden)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
}  // namespace kerbo::bench

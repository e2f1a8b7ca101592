// The store: a reload of a large base folder, and what a reader pays for the current snapshot per keystroke.
#include <benchmark/benchmark.h>

#include "app/speicher/kern.hpp"
#include "bench/basis_fixture.hpp"

namespace kerbo::bench {
namespace {

std::shared_ptr<app::Kern> kern_fuer(const Beispielbasis& basis, const std::filesystem::path& konfig) {
    const std::string ordner = basis.pfad().string();
    return app::Kern::kern_anlegen(konfig, [ordner](std::string_view name) -> std::optional<std::string> {
        if (name == "KERBO_BASIS") return ordner;
        return std::nullopt;
    });
}

void BM_Kern_neu_laden_10000(benchmark::State& state) {
    const Beispielbasis basis(10000, 50);
    const auto kern = kern_fuer(basis, basis.pfad() / ".konfig");
    for (auto _ : state) kern->neu_laden();
    state.counters["snippets"] = static_cast<double>(kern->bestand()->inhalt.bausteine.size());
}
BENCHMARK(BM_Kern_neu_laden_10000)->Unit(benchmark::kMillisecond);

// The reload, with its search index, conflicts and triggers, against the floor of reading the same files
// (zum_boden_messen).
void BM_Kern_neu_laden_zum_boden(benchmark::State& state) {
    const Beispielbasis basis(10000, 50);
    const auto kern = kern_fuer(basis, basis.pfad() / ".konfig");
    const std::vector<std::string> pfade = basis.pfade();
    zum_boden_messen(
        state, [&] { benchmark::DoNotOptimize(boden_lesen(pfade)); }, [&] { kern->neu_laden(); });
}
BENCHMARK(BM_Kern_neu_laden_zum_boden)->Unit(benchmark::kMillisecond)->MinTime(4.0);

void BM_Kern_ausloeser_schnappschuss(benchmark::State& state) {
    const Beispielbasis basis(10000, 50);
    const auto kern = kern_fuer(basis, basis.pfad() / ".konfig");
    for (auto _ : state) {
        const auto ausloeser = kern->ausloeser_schnappschuss();
        benchmark::DoNotOptimize(ausloeser.bausteine().size());
    }
}
BENCHMARK(BM_Kern_ausloeser_schnappschuss)->ThreadRange(1, 4);

}  // namespace
}  // namespace kerbo::bench

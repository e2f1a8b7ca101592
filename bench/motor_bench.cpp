// Saving and restoring the user's clipboard on the simulated desktop, beside its floor: the same seam calls with
// nothing around them (one copy of each block out, one back in), and two plain copies of the bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/motor/system.hpp"
#include "plattform/sim/welt.hpp"

namespace kerbo::bench {
namespace {

constexpr std::uint32_t dib = 8;

std::shared_ptr<plattform::sim::Welt> welt_mit_block(std::size_t groesse) {
    auto welt = plattform::sim::Welt::neu();
    plattform::Zwischenablageblock block(groesse);
    for (std::size_t i = 0; i < groesse; ++i) block[i] = static_cast<std::byte>(i * 131);
    welt->zwischenablage_kopieren({{13, plattform::Zwischenablageblock(16)}, {dib, std::move(block)}});
    return welt;
}

void BM_Zwischenablage_sichern_und_wiederherstellen(benchmark::State& state) {
    const auto groesse = static_cast<std::size_t>(state.range(0));
    const auto welt = welt_mit_block(groesse);
    for (auto _ : state) {
        const std::optional<app::GesicherteZwischenablage> gesichert = app::zwischenablage_lesen(*welt, *welt);
        benchmark::DoNotOptimize(gesichert->data());
        app::zwischenablage_wiederherstellen(*welt, *welt, *gesichert);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(groesse));
}
BENCHMARK(BM_Zwischenablage_sichern_und_wiederherstellen)->Arg(1 << 10)->Arg(1 << 20)->Arg(20 << 20);

// The floor on the seam: open, one block out, close; open, empty, the block back in, close.
void BM_Zwischenablage_Boden_Naht(benchmark::State& state) {
    const auto groesse = static_cast<std::size_t>(state.range(0));
    const auto welt = welt_mit_block(groesse);
    for (auto _ : state) {
        welt->oeffnen();
        std::optional<plattform::Zwischenablageblock> text = welt->daten(13);
        std::optional<plattform::Zwischenablageblock> block = welt->daten(dib);
        welt->schliessen();
        welt->oeffnen();
        welt->leeren();
        welt->setzen(13, *text);
        welt->setzen(dib, *block);
        welt->schliessen();
        benchmark::DoNotOptimize(block->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(groesse));
}
BENCHMARK(BM_Zwischenablage_Boden_Naht)->Arg(1 << 10)->Arg(1 << 20)->Arg(20 << 20);

// The floor of the bytes alone: one copy each way into fresh memory.
void BM_Zwischenablage_Boden_memcpy(benchmark::State& state) {
    const auto groesse = static_cast<std::size_t>(state.range(0));
    const plattform::Zwischenablageblock quelle(groesse, std::byte{7});
    for (auto _ : state) {
        plattform::Zwischenablageblock hin(groesse);
        std::memcpy(hin.data(), quelle.data(), groesse);
        plattform::Zwischenablageblock her(groesse);
        std::memcpy(her.data(), hin.data(), groesse);
        benchmark::DoNotOptimize(her.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(groesse));
}
BENCHMARK(BM_Zwischenablage_Boden_memcpy)->Arg(1 << 10)->Arg(1 << 20)->Arg(20 << 20);

}  // namespace
}  // namespace kerbo::bench

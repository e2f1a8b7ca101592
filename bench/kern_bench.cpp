// The store: a reload of a large base folder, and what a reader pays for the current snapshot per keystroke.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>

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

// The bytes the allocator has handed out and not taken back, small and large blocks together.
double belegt() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The process's resident memory, from the kernel's page count.
double resident() {
    std::ifstream statm("/proc/self/statm");
    double seiten = 0;
    double resident_seiten = 0;
    statm >> seiten >> resident_seiten;
    return resident_seiten * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// What the store holds for the 10,000 snippets (its snapshot with the snippets, search index, abbreviation index
// and conflicts: the heap the loaded snapshot takes beyond an empty one) beside the floor, the bytes of the snippet
// files it read. Then what a reload leaves resident beyond what was resident before it (the store hands the freed
// snapshot's pages back itself), and what a further trim would still give back.
// Argument: the fixture's Beispielart (0 mixed words, 1 German text with umlauts and a full front matter).
void BM_Kern_speicher(benchmark::State& state) {
    const auto art = static_cast<Beispielart>(state.range(0));
    state.SetLabel(std::string(beispielart_name(art)));
    const Beispielbasis basis(10000, 50, art);
    const std::filesystem::path leer = basis.pfad().parent_path() / "leer";
    std::filesystem::create_directories(leer);
    auto ordner = std::make_shared<std::string>(leer.string());
    const auto kern = app::Kern::kern_anlegen(basis.pfad().parent_path() / "konfig",
                                              [ordner](std::string_view name) -> std::optional<std::string> {
                                                  if (name == "KERBO_BASIS") return *ordner;
                                                  return std::nullopt;
                                              });
    const std::optional<std::size_t> dateibytes = boden_lesen(basis.pfade());
    if (!dateibytes) {
        state.SkipWithError("a snippet file could not be opened");
        return;
    }
    double speicher = 0;
    double nach_neuladen = 0;
    double nach_trim = 0;
    for (auto _ : state) {
        *ordner = leer.string();
        kern->neu_laden();
        ::malloc_trim(0);
        const double vorher = belegt();
        *ordner = basis.pfad().string();
        kern->neu_laden();
        speicher = belegt() - vorher;
        const double resident_vorher = resident();
        kern->neu_laden();
        nach_neuladen = resident() - resident_vorher;
        ::malloc_trim(0);
        nach_trim = resident() - resident_vorher;
    }
    if (kern->bestand()->inhalt.bausteine.size() != 10000) state.SkipWithError("the snippets did not all load");
    state.counters["datei_mib"] = static_cast<double>(*dateibytes) / (1 << 20);
    state.counters["speicher_mib"] = speicher / (1 << 20);
    state.counters["verhaeltnis"] = speicher / static_cast<double>(*dateibytes);
    state.counters["neuladen_rss_mib"] = nach_neuladen / (1 << 20);
    state.counters["nach_trim_rss_mib"] = nach_trim / (1 << 20);
}
BENCHMARK(BM_Kern_speicher)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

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

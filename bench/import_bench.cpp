// The preview of a CSV export with 1,000 and 10,000 rows (it should grow linearly), beside its floor: reading the
// file and its records with no names chosen and nothing converted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/import/import.hpp"
#include "bench/basis_fixture.hpp"
#include "kern/dateien.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::bench {
namespace {

// A temporary folder with an export of `zeilen` rows: about one title in ten taken twice, HTML and percent macros
// in the contents, quoted fields with commas and line breaks.
class Exportdatei {
  public:
    explicit Exportdatei(std::size_t zeilen) {
        Zufall zufall(zeilen);
        std::string text = "abbreviation,snippet,label\r\n";
        for (std::size_t i = 0; i < zeilen; ++i) {
            const std::size_t nummer = zufall.unter(10) == 0 ? i / 2 : i;
            text += "k" + std::to_string(i) + ",\"<b>" + beispieltext(zufall, 5, 40) + "</b>, %clipboard%|\n" +
                    beispieltext(zufall, 1, 10) + "\",Titel " + std::to_string(nummer) + "\r\n";
        }
        if (!kern::datei_schreiben(datei(), text)) std::abort();
        std::filesystem::create_directories(basis() / "Export");
    }
    std::filesystem::path datei() const { return ordner_ / "Export.csv"; }
    std::filesystem::path basis() const { return ordner_ / "Basis"; }

  private:
    test::TempOrdner ordner_;
};

void BM_Import_vorschau(benchmark::State& state) {
    const Exportdatei export_datei(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        app::BelegtePfade belegt;
        const auto vorschau = app::import_lesen(export_datei.basis(), export_datei.datei().native(), belegt);
        benchmark::DoNotOptimize(vorschau.eintraege.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Import_vorschau)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_Import_Boden_lesen(benchmark::State& state) {
    const Exportdatei export_datei(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto text = kern::datei_lesen(export_datei.datei());
        benchmark::DoNotOptimize(app::csv_einlesen(*text)->size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Import_Boden_lesen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
}  // namespace kerbo::bench

// Saving another program's clipboard and giving it back, on the virtual desktop (run it inside scripts/desktop):
// 1 KB of text, 1 MB of HTML beside its text, a 20 MB image. The floor is another program reading the same targets
// one after the other, as a reader of the clipboard does.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/motor/system.hpp"
#include "plattform/uhr.hpp"
#include "plattform/x11/zwischenablage.hpp"
#include "tests/x11/auswahlleser.hpp"
#include "tests/x11/fremdzwischenablage.hpp"

namespace kerbo::x11test {
namespace {

std::string fuellung(std::size_t groesse, const std::string& muster) {
    std::string text;
    text.reserve(groesse + muster.size());
    while (text.size() < groesse) text += muster;
    text.resize(groesse);
    return text;
}

std::vector<Fremdziel> inhalt(int art) {
    switch (art) {
        case 0:
            return {{"UTF8_STRING", "UTF8_STRING", 8, fuellung(1024, "Grüsse aus Zürich ")}};
        case 1: {
            const std::string html = fuellung(1 << 20, "<p>Grüsse <b>aus</b> Zürich</p>\n");
            return {{"text/html", "text/html", 8, html},
                    {"UTF8_STRING", "UTF8_STRING", 8, fuellung(64 << 10, "Grüsse ")}};
        }
        default: {
            std::string bild(20 << 20, '\0');
            std::uint32_t x = 1;
            for (char& c : bild) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
            return {{"image/png", "image/png", 8, std::move(bild)}};
        }
    }
}

const char* namen[] = {"text 1 KB", "html 1 MB + text 64 KB", "image 20 MB"};

void sichern_und_wiederherstellen(benchmark::State& state) {
    const std::vector<Fremdziel> ziele = inhalt(static_cast<int>(state.range(0)));
    const auto uhr = plattform::echte_uhr();
    plattform::x11::X11Zwischenablage zwischenablage;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto besitzer = std::make_unique<Fremdbesitzer>(ziele);
        state.ResumeTiming();
        const auto gesichert = app::zwischenablage_lesen(zwischenablage, *uhr);
        if (!gesichert || gesichert->empty()) {
            state.SkipWithError("the save failed");
            break;
        }
        app::zwischenablage_wiederherstellen(zwischenablage, *uhr, *gesichert);
        state.PauseTiming();
        for (const auto& f : *gesichert) bytes += f.daten.size();
        besitzer.reset();
        state.ResumeTiming();
    }
    state.SetLabel(namen[state.range(0)]);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The floor: another program reads every target once.
void boden_jedes_ziel_einmal_lesen(benchmark::State& state) {
    const std::vector<Fremdziel> ziele = inhalt(static_cast<int>(state.range(0)));
    Fremdbesitzer besitzer(ziele);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const Fremdziel& z : ziele) {
            const auto gelesen = auswahl_lesen(z.name);
            if (!gelesen) {
                state.SkipWithError("the read failed");
                return;
            }
            bytes += gelesen->bytes.size();
        }
    }
    state.SetLabel(namen[state.range(0)]);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(sichern_und_wiederherstellen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(boden_jedes_ziel_einmal_lesen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kerbo::x11test

BENCHMARK_MAIN();

// A page command through the dispatcher (read the payload, find the command, run it, write the answer text), beside
// its floor: reading the same payload and writing the same answer with nothing between.
#include <benchmark/benchmark.h>

#include "app/befehle/verteiler.hpp"
#include "app/huelle/attrappe.hpp"
#include "kern/json.hpp"

namespace kerbo::bench {
namespace {

constexpr std::string_view meldung = R"({"art":"makrofehler","titel":"Grüße an Anna","zaehler":3,"weg":"esc"})";

std::size_t verteilen(const app::Anwendung& anwendung, std::string_view name, std::string_view nutzlast) {
    std::size_t laenge = 0;
    app::Befehlsanfrage anfrage{std::string(name), std::string(nutzlast), "haupt",
                                app::Antwortkanal([&](app::Befehlsergebnis ergebnis) {
                                    laenge = ergebnis ? ergebnis->size() : ergebnis.error().size();
                                })};
    app::befehl_verteilen(anwendung, anfrage);
    return laenge;
}

void BM_Befehl_meldung_protokollieren(benchmark::State& state) {
    const app::Anwendung anwendung(std::make_shared<app::HuelleAttrappe>());
    for (auto _ : state) benchmark::DoNotOptimize(verteilen(anwendung, "meldung_protokollieren", meldung));
}
BENCHMARK(BM_Befehl_meldung_protokollieren);

void BM_Befehl_sprache_wirksam(benchmark::State& state) {
    const app::Anwendung anwendung(std::make_shared<app::HuelleAttrappe>());
    for (auto _ : state) benchmark::DoNotOptimize(verteilen(anwendung, "sprache_wirksam", "{}"));
}
BENCHMARK(BM_Befehl_sprache_wirksam);

void BM_Befehl_Boden_lesen_und_schreiben(benchmark::State& state) {
    for (auto _ : state) {
        const auto wert = kern::json_lesen(meldung);
        benchmark::DoNotOptimize(wert);
        benchmark::DoNotOptimize(kern::json_kompakt(nullptr).size());
    }
}
BENCHMARK(BM_Befehl_Boden_lesen_und_schreiben);

}  // namespace
}  // namespace kerbo::bench

// The search window's command at 10,000 snippets: ranking through the store's index, skipping inactive snippets,
// stopping at 50 and writing their records as the answer text, for queries of 1 to 8 characters; beside its floor,
// the ranking alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "app/befehle/verteiler.hpp"
#include "app/speicher/kern.hpp"
#include "bench/basis_fixture.hpp"
#include "tests/gemeinsam/huelle_attrappe.hpp"

namespace kerbo::bench {
namespace {

constexpr std::string_view volle_anfrage = "rechnung";

// One store on a base folder of 10,000 snippet files, made once for all runs.
struct Suchbestand {
    Beispielbasis basis{10000, 50};
    std::string konfig = (basis.pfad().parent_path() / "konfig").native();
    std::shared_ptr<app::Kern> kern =
        app::Kern::kern_anlegen(konfig, [this](std::string_view name) -> std::optional<std::string> {
            if (name == "KERBO_BASIS") return basis.pfad().native();
            return std::nullopt;
        });
    app::Anwendung anwendung{std::make_shared<app::HuelleAttrappe>()};

    Suchbestand() { anwendung.registrieren(kern); }
};

Suchbestand& suchbestand() {
    static Suchbestand einmal;
    return einmal;
}

std::string anfrage_fuer(benchmark::State& state) {
    const std::string anfrage(volle_anfrage.substr(0, static_cast<std::size_t>(state.range(0))));
    state.SetLabel(anfrage);
    return anfrage;
}

void BM_suchen_Befehl(benchmark::State& state) {
    Suchbestand& s = suchbestand();
    const std::string nutzlast = R"({"text":")" + anfrage_fuer(state) + R"("})";
    std::size_t laenge = 0;
    for (auto _ : state) {
        app::Befehlsanfrage anfrage{"suchen", nutzlast, "suche",
                                    app::Antwortkanal([&](app::Befehlsergebnis e) { laenge = e ? e->size() : 0; })};
        app::befehl_verteilen(s.anwendung, anfrage);
        benchmark::DoNotOptimize(laenge);
    }
    if (laenge == 0) state.SkipWithError("the search did not answer");
    state.counters["bytes"] = static_cast<double>(laenge);
}
BENCHMARK(BM_suchen_Befehl)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

void BM_suchen_Boden_Rang(benchmark::State& state) {
    Suchbestand& s = suchbestand();
    const std::string anfrage = anfrage_fuer(state);
    for (auto _ : state) benchmark::DoNotOptimize(s.kern->bestand()->suchindex.suchen(anfrage));
}
BENCHMARK(BM_suchen_Boden_Rang)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kerbo::bench

// The account view, built on the main thread from a sync state with 10,000 snippet records and written as the
// command's JSON: under 5 ms; beside it its floor, the view of an empty state, and a state with 10,000 conflicts.
// The first-sync preview of a 10,000-snippet account against a base folder that holds the same texts, with its
// floor in the same run: the preview against an empty folder, which reads the feed and fetches no text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/konto/abgleich/abgleich.hpp"
#include "app/konto/abgleich/vorschau.hpp"
#include "app/konto/konto/kontosicht.hpp"
#include "bench/basis_fixture.hpp"
#include "kern/json.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/gemeinsam/kontodienst.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::bench {
namespace {

std::string kennung(std::uint64_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08llx-0000-4000-8000-%012llx", static_cast<unsigned long long>(n % 0xffffffff),
                  static_cast<unsigned long long>(n));
    return text;
}

// A state of this many snippet records in 50 groups, with that many conflicts and 20 notes.
app::Ablage ablage_mit(std::size_t bausteine, std::size_t konflikte) {
    app::Ablage ablage;
    ablage.konto_adresse = "anna@example.org";
    ablage.bestaetigt = true;
    for (std::size_t g = 0; g < 50; ++g) ablage.gruppen[kennung(1000000 + g)] = "Gruppe " + std::to_string(g);
    for (std::size_t i = 0; i < bausteine; ++i) {
        ablage.bausteine[kennung(i)] =
            app::BausteinStand{kennung(1000000 + i % 50), "Baustein " + std::to_string(i) + ".md", 1,
                               kennung(2000000 + i), std::string(64, 'a')};
    }
    for (std::size_t i = 0; i < konflikte; ++i) {
        ablage.konflikte.push_back({kennung(i), kennung(1000000 + i % 50), "Baustein " + std::to_string(i) + ".md", 2});
    }
    for (std::size_t i = 0; i < 20; ++i) ablage.offen.push_back({"Gruppe 1/y.md", "name_belegt"});
    return ablage;
}

void sicht_messen(benchmark::State& state, const app::Ablage& ablage) {
    const test::TempOrdner ordner;
    const auto welt = plattform::sim::Welt::neu();
    if (!app::ablage_schreiben(ordner.pfad(), ablage)) std::abort();
    const auto konto = app::Konto::konto_neu(ordner.pfad(), app::MerkmalSpeicher(welt->schluesselbund()));
    for (auto _ : state) {
        std::string json = kern::json_kompakt(app::kontosicht_serialisieren(app::konto_sicht(*konto)));
        benchmark::DoNotOptimize(json);
    }
}

void BM_Konto_sicht_leer(benchmark::State& state) {
    sicht_messen(state, app::Ablage{});
}
BENCHMARK(BM_Konto_sicht_leer)->Unit(benchmark::kMicrosecond);

void BM_Konto_sicht_10000(benchmark::State& state) {
    sicht_messen(state, ablage_mit(10000, 20));
}
BENCHMARK(BM_Konto_sicht_10000)->Unit(benchmark::kMicrosecond);

void BM_Konto_sicht_10000_Konflikte(benchmark::State& state) {
    sicht_messen(state, ablage_mit(10000, 10000));
}
BENCHMARK(BM_Konto_sicht_10000_Konflikte)->Unit(benchmark::kMicrosecond);

// One account holding the 10,000 snippets of a base folder, put there by a first sync.
struct Vorschaukonto {
    Vorschaukonto() : basis(10000, 50) {
        test::proxies_leeren();
        merkmal = konten.geraet_verbinden("anna@example.org");
        app::Ablage ablage;
        app::VerbindungsDienst v = verbindung();
        const app::Papierkorb papierkorb;
        if (!app::abgleichen(v, basis.pfad(), ablage, papierkorb, false)) std::abort();
    }
    app::VerbindungsDienst verbindung() const {
        return app::VerbindungsDienst(app::DienstVerbindung(merkmal, test::zugang_zu(dienst)));
    }
    test::Testdienst dienst;
    test::Kontodienst konten{dienst};
    std::string merkmal;
    Beispielbasis basis;
};

void vorschau_messen(benchmark::State& state, bool leer) {
    Vorschaukonto k;
    const test::TempOrdner leerer_ordner;
    const std::filesystem::path ordner = leer ? leerer_ordner.pfad() : k.basis.pfad();
    for (auto _ : state) {
        app::VerbindungsDienst v = k.verbindung();
        const auto zahlen = app::vorschau_berechnen(v, ordner);
        if (!zahlen || (leer ? zahlen->vom_server : zahlen->gleich) != 10000) {
            state.SkipWithError("the preview did not count every snippet");
            return;
        }
    }
}

void BM_Vorschau_10000(benchmark::State& state) {
    vorschau_messen(state, false);
}
BENCHMARK(BM_Vorschau_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Vorschau_Boden_leerer_Ordner_10000(benchmark::State& state) {
    vorschau_messen(state, true);
}
BENCHMARK(BM_Vorschau_Boden_leerer_Ordner_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace kerbo::bench

// Sync runs with 10,000 snippets in 50 groups against the loopback account service: the first upload and the first
// pull to an empty device (each under 30 s, one request per snippet), and a run without changes (under 0.5 s, one
// feed request). A renamed group folder with 250 to 1,000 snippets shows that moves are matched in linear time.
// Beside each its floor, measured in the same run: the same requests sent by the client alone, and reading and
// hashing every file once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

#include "app/konto/abgleich/abgleich.hpp"
#include "app/konto/abgleich/abgleichdateien.hpp"
#include "app/konto/abgleich/abtastung.hpp"
#include "app/konto/abgleich/senden.hpp"
#include "app/konto/dienst/kennung.hpp"
#include "bench/basis_fixture.hpp"
#include "kern/bausteine.hpp"
#include "tests/gemeinsam/kontodienst.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::bench {
namespace {

constexpr std::size_t anzahl = 10000;
constexpr std::size_t gruppenzahl = 50;
const std::string konto = "anna@example.org";

// A recycle bin that is never used by these runs: nothing is deleted on the service.
class KeinPapierkorb : public app::Papierkorb {
  public:
    std::expected<void, std::string> in_papierkorb(const std::filesystem::path&) const override {
        return std::unexpected(std::string("papierkorb"));
    }
};

// One account on the loopback service with one linked device.
struct Konto {
    Konto() {
        test::proxies_leeren();
        merkmal = konten.geraet_verbinden(konto);
    }
    app::VerbindungsDienst verbindung() const {
        return app::VerbindungsDienst(app::DienstVerbindung(merkmal, test::zugang_zu(dienst)));
    }
    std::size_t anfragen() const { return dienst.anfragen().size(); }
    std::size_t aenderungen_seit(std::size_t ab) const {
        const auto alle = dienst.anfragen();
        return static_cast<std::size_t>(std::count_if(alle.begin() + static_cast<std::ptrdiff_t>(ab), alle.end(),
                                                      [](const test::Anfrage& a) { return a.methode != "GET"; }));
    }

    test::Testdienst dienst;
    test::Kontodienst konten{dienst};
    std::string merkmal;
    KeinPapierkorb papierkorb;
};

// The timed part of an iteration, taken by hand where set-up and checks pause the benchmark's own timer.
class Stoppuhr {
  public:
    void los() { start_ = std::chrono::steady_clock::now(); }
    void halt() { summe_ += std::chrono::steady_clock::now() - start_; }
    double millisekunden() const { return std::chrono::duration<double, std::milli>(summe_).count(); }

  private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::duration summe_{};
};

// Milliseconds and requests per snippet over all iterations.
void je_baustein(benchmark::State& state, const Stoppuhr& uhr, std::size_t bausteine, std::size_t anfragen) {
    const double je = static_cast<double>(bausteine) * static_cast<double>(state.iterations());
    state.counters["ms_je_baustein"] = uhr.millisekunden() / je;
    state.counters["anfragen_je_baustein"] = static_cast<double>(anfragen) / je;
}

bool gelungen(benchmark::State& state, const std::expected<app::AbgleichZahlen, app::AbgleichFehler>& lauf) {
    if (lauf) return true;
    state.SkipWithError(("the run failed: " + app::abgleich_fehler_code(lauf.error())).c_str());
    return false;
}

void BM_Abgleich_erstes_Hochladen_10000(benchmark::State& state) {
    std::size_t anfragen = 0;
    Stoppuhr uhr;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Konto> k(std::in_place);
        std::optional<Beispielbasis> basis(std::in_place, anzahl, gruppenzahl);
        app::Ablage ablage;
        app::VerbindungsDienst v = k->verbindung();
        const std::size_t vorher = k->anfragen();
        state.ResumeTiming();
        uhr.los();

        const auto lauf = app::abgleichen(v, basis->pfad(), ablage, k->papierkorb, false);

        uhr.halt();
        state.PauseTiming();
        if (!gelungen(state, lauf)) return;
        if (lauf->gesendet != anzahl) state.SkipWithError("not every snippet was sent");
        anfragen += k->anfragen() - vorher;
        basis.reset();
        k.reset();
        state.ResumeTiming();
    }
    je_baustein(state, uhr, anzahl, anfragen);
}
BENCHMARK(BM_Abgleich_erstes_Hochladen_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The floor: the same 10,000 uploads sent by the client itself, without looking at a file.
void BM_Abgleich_Boden_10000_Uploads(benchmark::State& state) {
    const std::vector<kern::Baustein> bausteine = beispiel_bausteine(anzahl, gruppenzahl);
    std::vector<std::string> texte;
    for (const kern::Baustein& b : bausteine) texte.push_back(beispiel_dateitext(b));
    Stoppuhr uhr;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Konto> k(std::in_place);
        app::VerbindungsDienst v = k->verbindung();
        // The fixture's groups: the service checks a new name against the group's other snippets.
        std::map<std::string, std::string> gruppen;
        for (const kern::Baustein& b : bausteine) {
            auto [gruppe, neu] = gruppen.try_emplace(b.gruppe, app::kennung_neu());
            if (neu && !v.gruppe_senden(gruppe->second, b.gruppe)) state.SkipWithError("group refused");
        }
        state.ResumeTiming();
        uhr.los();
        for (std::size_t i = 0; i < anzahl; ++i) {
            const auto gespeichert =
                v.baustein_senden(app::kennung_neu(), gruppen.at(bausteine[i].gruppe),
                                  std::filesystem::path(bausteine[i].pfad).filename().string(), std::nullopt, texte[i]);
            if (!gespeichert) state.SkipWithError("upload refused");
        }
        uhr.halt();
        state.PauseTiming();
        k.reset();
        state.ResumeTiming();
    }
    je_baustein(state, uhr, anzahl, anzahl * state.iterations());
}
BENCHMARK(BM_Abgleich_Boden_10000_Uploads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The account holds the fixture; the device starts without a file.
void konto_fuellen(Konto& k, std::vector<std::string>* ids = nullptr) {
    const std::vector<kern::Baustein> bausteine = beispiel_bausteine(anzahl, gruppenzahl);
    std::map<std::string, std::string> gruppen;
    for (const kern::Baustein& b : bausteine) {
        auto [gruppe, neu] = gruppen.try_emplace(b.gruppe);
        if (neu) {
            gruppe->second = app::kennung_neu();
            k.konten.gruppe_setzen(konto, gruppe->second, b.gruppe);
        }
        const std::string id = app::kennung_neu();
        k.konten.baustein_setzen(konto, id, gruppe->second, std::filesystem::path(b.pfad).filename().string(),
                                 beispiel_dateitext(b));
        if (ids != nullptr) ids->push_back(id);
    }
}

void BM_Abgleich_erstes_Holen_10000(benchmark::State& state) {
    std::size_t anfragen = 0;
    Stoppuhr uhr;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Konto> k(std::in_place);
        konto_fuellen(*k);
        std::optional<test::TempOrdner> ordner(std::in_place);
        std::filesystem::create_directories(*ordner / "Basis");
        app::Ablage ablage;
        app::VerbindungsDienst v = k->verbindung();
        const std::size_t vorher = k->anfragen();
        state.ResumeTiming();
        uhr.los();

        const auto lauf = app::abgleichen(v, *ordner / "Basis", ablage, k->papierkorb, false);

        uhr.halt();
        state.PauseTiming();
        if (!gelungen(state, lauf)) return;
        if (lauf->geholt != anzahl || lauf->gesendet != 0) state.SkipWithError("not every snippet was written");
        anfragen += k->anfragen() - vorher;
        ordner.reset();
        k.reset();
        state.ResumeTiming();
    }
    je_baustein(state, uhr, anzahl, anfragen);
}
BENCHMARK(BM_Abgleich_erstes_Holen_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The floors of the pull: the same 10,000 versions fetched by the client itself, and their texts written durably
// (each file flushed before its rename, its folder after it), without the feed.
void BM_Abgleich_Boden_10000_Fassungen(benchmark::State& state) {
    Stoppuhr uhr;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Konto> k(std::in_place);
        std::vector<std::string> ids;
        konto_fuellen(*k, &ids);
        app::VerbindungsDienst v = k->verbindung();
        state.ResumeTiming();
        uhr.los();
        for (const std::string& id : ids) {
            if (!v.fassung_holen(id)) state.SkipWithError("fetch failed");
        }
        uhr.halt();
        state.PauseTiming();
        k.reset();
        state.ResumeTiming();
    }
    je_baustein(state, uhr, anzahl, anzahl * state.iterations());
}
BENCHMARK(BM_Abgleich_Boden_10000_Fassungen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Abgleich_Boden_10000_dauerhaft_schreiben(benchmark::State& state) {
    const std::vector<kern::Baustein> bausteine = beispiel_bausteine(anzahl, gruppenzahl);
    Stoppuhr uhr;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<test::TempOrdner> ordner(std::in_place);
        state.ResumeTiming();
        uhr.los();
        for (const kern::Baustein& b : bausteine) {
            if (!app::datei_schreiben(*ordner / b.gruppe / std::filesystem::path(b.pfad).filename(),
                                      beispiel_dateitext(b))) {
                state.SkipWithError("write failed");
            }
        }
        uhr.halt();
        state.PauseTiming();
        ordner.reset();
        state.ResumeTiming();
    }
    je_baustein(state, uhr, anzahl, 0);
}
BENCHMARK(BM_Abgleich_Boden_10000_dauerhaft_schreiben)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Abgleich_unveraendert_10000(benchmark::State& state) {
    Konto k;
    const Beispielbasis basis(anzahl, gruppenzahl);
    app::Ablage ablage;
    app::VerbindungsDienst v = k.verbindung();
    // The upload, then the run that reads the device's own changes back from the feed.
    for (int i = 0; i < 2; ++i) {
        if (!gelungen(state, app::abgleichen(v, basis.pfad(), ablage, k.papierkorb, false))) return;
    }
    const std::size_t vorher = k.anfragen();
    for (auto _ : state) {
        const auto lauf = app::abgleichen(v, basis.pfad(), ablage, k.papierkorb, false);
        if (!gelungen(state, lauf)) return;
        if (lauf->geholt + lauf->gesendet + lauf->lokal_entfernt + lauf->dienst_entfernt != 0) {
            state.SkipWithError("an unchanged run changed something");
        }
    }
    state.counters["anfragen_je_lauf"] =
        static_cast<double>(k.anfragen() - vorher) / static_cast<double>(state.iterations());
    state.counters["gesendet"] = static_cast<double>(k.aenderungen_seit(vorher));
}
BENCHMARK(BM_Abgleich_unveraendert_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The floor: one feed request, the listing, and every file read and hashed once.
void BM_Abgleich_Boden_Feed_und_Hashes_10000(benchmark::State& state) {
    Konto k;
    const Beispielbasis basis(anzahl, gruppenzahl);
    app::VerbindungsDienst v = k.verbindung();
    for (auto _ : state) {
        if (!v.seite_holen(0)) state.SkipWithError("feed failed");
        const auto ordner = app::basisordner_abtasten(basis.pfad());
        if (!ordner) state.SkipWithError("listing failed");
        for (const app::Gruppenordner& gruppe : *ordner) {
            for (const app::Ordnereintrag& eintrag : gruppe.eintraege) {
                benchmark::DoNotOptimize(app::bausteindatei_hash(basis.pfad() / gruppe.name / eintrag.name));
            }
        }
    }
}
BENCHMARK(BM_Abgleich_Boden_Feed_und_Hashes_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A group folder of n snippets renamed locally: one new group, n moves, the old group deleted. Only the sending
// phase is timed; the folder goes back and forth between two names.
void BM_Abgleich_Gruppe_umbenannt(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Konto k;
    test::TempOrdner ordner;
    const std::filesystem::path basis = ordner / "Basis";
    Zufall zufall(7);
    for (std::size_t i = 0; i < n; ++i) {
        ordner.datei("Basis/A/" + zahl_mit_breite(i, 5) + ".md", beispieltext(zufall, 5, 40));
    }
    app::Ablage ablage;
    app::VerbindungsDienst v = k.verbindung();
    if (!gelungen(state, app::abgleichen(v, basis, ablage, k.papierkorb, false))) return;
    bool bei_a = true;
    Stoppuhr uhr;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::rename(basis / (bei_a ? "A" : "B"), basis / (bei_a ? "B" : "A"));
        bei_a = !bei_a;
        app::AbgleichKontext kontext{.dienst = v, .basisordner = basis, .ablage = ablage, .papierkorb = k.papierkorb};
        state.ResumeTiming();
        uhr.los();
        const auto gesendet = app::lokal_senden(kontext);
        uhr.halt();
        state.PauseTiming();
        if (!gesendet || kontext.gesendet != n || kontext.dienst_entfernt != 0) {
            state.SkipWithError("the folder's snippets were not sent as moved");
        }
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    je_baustein(state, uhr, n, (n + 2) * state.iterations());
}
BENCHMARK(BM_Abgleich_Gruppe_umbenannt)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace kerbo::bench

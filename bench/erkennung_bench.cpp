// The typing engine per key: the engine thread's work for one typed text (snapshot, matcher, buffer) with 10 to
// 10,000 active abbreviations and small or large contents, the hook callback, and the matching index's build.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/motor/erkennung.hpp"
#include "app/motor/schleife.hpp"
#include "bench/basis_fixture.hpp"
#include "plattform/sim/welt.hpp"

namespace kerbo::bench {
namespace {

// The fixture's 10,000 snippets with exactly `aktive` active abbreviations and every content `groesse` bytes long,
// written as a base folder, with a store on it.
class Motorbasis {
  public:
    Motorbasis(std::size_t aktive, std::size_t groesse) {
        std::string muster = (std::filesystem::temp_directory_path() / "kerbo-bench-XXXXXX").string();
        if (::mkdtemp(muster.data()) == nullptr) std::abort();
        ordner_ = muster;
        std::vector<kern::Baustein> bausteine = beispiel_bausteine(10000, 50, ordner_ / "Basis");
        // ASCII, so that cutting it to size never splits a character.
        std::string inhalt;
        while (inhalt.size() < groesse) inhalt += "Mit freundlichen Gruessen und vielen Dank fuer Ihre Anfrage. ";
        inhalt.resize(groesse);
        std::size_t gezaehlt = 0;
        for (kern::Baustein& b : bausteine) {
            // The first ones in load order, made active and given an abbreviation where they have none.
            b.aktiv = gezaehlt < aktive;
            if (b.aktiv) {
                if (!b.kuerzel) b.kuerzel = "zz" + std::to_string(gezaehlt);
                kuerzel_.push_back(*b.kuerzel);
                ++gezaehlt;
            }
            b.inhalt = inhalt;
        }
        if (!beispiel_schreiben(ordner_ / "Basis", bausteine)) std::abort();
        const std::string basis = (ordner_ / "Basis").string();
        kern_ =
            app::Kern::kern_anlegen(ordner_ / "konfig", [basis](std::string_view name) -> std::optional<std::string> {
                if (name == "KERBO_BASIS") return basis;
                return std::nullopt;
            });
    }
    Motorbasis(const Motorbasis&) = delete;
    Motorbasis& operator=(const Motorbasis&) = delete;
    ~Motorbasis() {
        std::error_code fehler;
        std::filesystem::remove_all(ordner_, fehler);
    }

    const std::shared_ptr<app::Kern>& kern() const { return kern_; }
    const std::vector<std::string>& kuerzel() const { return kuerzel_; }

  private:
    std::filesystem::path ordner_;
    std::shared_ptr<app::Kern> kern_;
    std::vector<std::string> kuerzel_;
};

// Prose, and near misses: the active abbreviations with their first letter changed, so every key walks as far
// into the index as an abbreviation lets it, and none fires.
std::vector<std::string> tastenfolge(const Motorbasis& basis) {
    std::string text = "Sehr geehrte Frau Muster, vielen Dank fuer Ihre Anfrage vom 12. Maerz. ";
    for (std::size_t i = 0; i < basis.kuerzel().size() && i < 200; ++i)
        text += "q" + basis.kuerzel()[i].substr(1) + (i % 2 == 0 ? " " : ". ");
    std::vector<std::string> tasten;
    for (const char c : text) tasten.emplace_back(1, c);
    return tasten;
}

void BM_Motor_Textereignis(benchmark::State& state) {
    const Motorbasis basis(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    const auto welt = plattform::sim::Welt::neu();
    welt->fenster_oeffnen({.pid = 11, .pfad = "editor.exe"});
    app::Motorzustand zustand(
        std::make_shared<app::Motorumgebung>(welt->arbeitsplatz()), basis.kern(), [](app::AusloesungHinweis) {},
        [](app::Eingabeanfrage) {});
    const std::vector<std::string> tasten = tastenfolge(basis);
    {
        app::Puffer probe;
        const auto bestand = basis.kern()->bestand();
        for (const std::string& taste : tasten) {
            probe.anhaengen(taste);
            if (app::kuerzel_finden(probe, bestand->kuerzelindex)) {
                state.SkipWithError("the key sequence completes an abbreviation");
                return;
            }
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        zustand.verarbeiten(app::ereignis::Text{tasten[i]});
        if (++i == tasten.size()) i = 0;
    }
    state.counters["abbreviations"] = static_cast<double>(basis.kern()->bestand()->ausloeser.size());
}
// 0 active abbreviations is the floor: the same event without anything to match.
BENCHMARK(BM_Motor_Textereignis)
    ->ArgsProduct({{0, 10, 1000, 10000}, {100, 10240}})
    ->ArgNames({"active", "bytes"})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The per-key copy of every triggering snippet that a matcher without an index would start from.
void BM_Motor_Schnappschusskopie(benchmark::State& state) {
    const Motorbasis basis(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        const auto schnappschuss = basis.kern()->ausloeser_schnappschuss();
        std::vector<kern::Baustein> kopie;
        kopie.reserve(schnappschuss.bausteine().size());
        for (const kern::Baustein* b : schnappschuss.bausteine()) kopie.push_back(*b);
        benchmark::DoNotOptimize(kopie.data());
    }
}
BENCHMARK(BM_Motor_Schnappschusskopie)
    ->ArgsProduct({{10000}, {100, 10240}})
    ->ArgNames({"active", "bytes"})
    ->Unit(benchmark::kMicrosecond);

// Seams that answer at once: nothing held down, every key an "a".
class Sofortlage final : public plattform::Tastenlage {
  public:
    bool gedrueckt(std::uint16_t) override { return false; }
    bool feststelltaste_an() override { return false; }
    bool gehalten(std::uint16_t) override { return false; }
};
class Sofortbelegung final : public plattform::Belegung {
  public:
    plattform::Tastenzeichen zeichen(std::uint16_t, std::uint16_t, const plattform::Tastenzustand&) override {
        return {1, u"a"};
    }
};
// An observing loop that only waits to be ended, so the hooks' slot holds the channel's sender.
class Wartendetasten final : public plattform::Tasten {
  public:
    plattform::Beobachtungsende beobachten(plattform::Tastenmelder, plattform::Mausmelder) override {
        std::unique_lock sperre(sperre_);
        laeuft_ = true;
        wecker_.notify_all();
        wecker_.wait(sperre, [&] { return ende_; });
        return plattform::Beobachtungsende::schleife_beendet;
    }
    void beenden() override {
        std::lock_guard sperre(sperre_);
        ende_ = true;
        wecker_.notify_all();
    }
    void senden(std::span<const plattform::Tastensatz>) override {}
    void auf_lauf_warten() {
        std::unique_lock sperre(sperre_);
        wecker_.wait(sperre, [&] { return laeuft_; });
    }

  private:
    std::mutex sperre_;
    std::condition_variable wecker_;
    bool laeuft_ = false;
    bool ende_ = false;
};

// One key press through the keyboard callback into the channel, and out of it on the engine's side. With the
// simulated desktop's seams (state 1), the key state and the layout are the world's.
void BM_tastatur_haken(benchmark::State& state) {
    const auto welt = plattform::sim::Welt::neu();
    welt->fenster_oeffnen({.pid = 11});
    plattform::Arbeitsplatz platz = welt->arbeitsplatz();
    const auto tasten = std::make_shared<Wartendetasten>();
    platz.tasten = tasten;
    if (state.range(0) == 0) {
        platz.tastenlage = std::make_shared<Sofortlage>();
        platz.belegung = std::make_shared<Sofortbelegung>();
    }
    auto [sender, empfaenger] = app::Ereigniskanal::anlegen();
    std::jthread haken([&, sender = std::move(sender)](std::stop_token halt) mutable {
        app::tastatur_beobachten(std::move(sender), platz, halt);
    });
    tasten->auf_lauf_warten();
    const plattform::Tastensatz satz{.taste = 'A', .scancode = 0x1E};
    for (auto _ : state) {
        app::tastatur_haken(satz, *platz.tastenlage, *platz.belegung);
        benchmark::DoNotOptimize(empfaenger.empfangen());
    }
    haken.request_stop();
}
BENCHMARK(BM_tastatur_haken)->Arg(0)->Arg(1)->ArgName("sim");

// The matching index of the fixture's triggers, built once per reload.
void BM_Kuerzelindex_bauen(benchmark::State& state) {
    const std::vector<kern::Baustein> bausteine = beispiel_bausteine(10000, 50);
    std::vector<app::Ausloeser> ausloeser;
    for (const kern::Baustein& b : bausteine)
        if (b.aktiv && b.kuerzel) ausloeser.push_back({*b.kuerzel, b.schreibung, b.ausloesung});
    for (auto _ : state) benchmark::DoNotOptimize(app::Kuerzelindex(ausloeser));
    state.counters["triggers"] = static_cast<double>(ausloeser.size());
}
BENCHMARK(BM_Kuerzelindex_bauen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kerbo::bench

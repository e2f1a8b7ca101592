// The sync state file with 10,000 snippet records, loaded at every start and saved after every sync run: each
// under 50 ms. Beside them their floors: the same bytes read or written as a plain file, and the text alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/konto/abgleich/ablage.hpp"
#include "kern/dateien.hpp"
#include "kern/json.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::bench {
namespace {

std::string uuid(std::uint64_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-8%03llx-%012llx",
                  static_cast<unsigned long long>((n * 2654435761u) & 0xffffffffu),
                  static_cast<unsigned long long>(n & 0xffff), static_cast<unsigned long long>(n % 0xfff),
                  static_cast<unsigned long long>((n * 7) % 0xfff), static_cast<unsigned long long>(n * 977));
    return text;
}

app::Ablage grosse_ablage(std::size_t bausteine, std::size_t gruppen) {
    app::Ablage ablage;
    ablage.konto_adresse = "anna@example.org";
    ablage.bestaetigt = true;
    ablage.folge = 123456;
    for (std::size_t g = 0; g < gruppen; ++g) ablage.gruppen[uuid(1000000 + g)] = "Gruppe " + std::to_string(g);
    for (std::size_t i = 0; i < bausteine; ++i) {
        ablage.bausteine[uuid(i)] = app::BausteinStand{
            uuid(1000000 + i % gruppen), "Baustein " + std::to_string(i) + ".md", static_cast<std::int64_t>(i % 17 + 1),
            uuid(2000000 + i), std::string(64, "0123456789abcdef"[i % 16])};
    }
    for (std::size_t i = 0; i < 20; ++i) ablage.konflikte.push_back({uuid(i), uuid(1000000), "x.md", 4});
    for (std::size_t i = 0; i < 20; ++i) ablage.offen.push_back({"Gruppe 1/y.md", "name_belegt"});
    return ablage;
}

void BM_Ablage_laden_10000(benchmark::State& state) {
    const test::TempOrdner ordner;
    if (!app::ablage_schreiben(ordner.pfad(), grosse_ablage(10000, 50))) std::abort();
    for (auto _ : state) {
        const app::GeladeneAblage geladen = app::ablage_laden(ordner.pfad());
        if (geladen.ablage.bausteine.size() != 10000) std::abort();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ordner.pfad() / "abgleich.json"));
}
BENCHMARK(BM_Ablage_laden_10000)->Unit(benchmark::kMillisecond);

void BM_Ablage_speichern_10000(benchmark::State& state) {
    const test::TempOrdner ordner;
    const app::Ablage ablage = grosse_ablage(10000, 50);
    for (auto _ : state) {
        if (!app::ablage_schreiben(ordner.pfad(), ablage)) std::abort();
    }
}
BENCHMARK(BM_Ablage_speichern_10000)->Unit(benchmark::kMillisecond);

// Floors: reading the file's bytes; writing them durably and without flushing; the text alone, both ways; the
// parser without a reader.
void BM_Boden_datei_lesen_10000(benchmark::State& state) {
    const test::TempOrdner ordner;
    if (!app::ablage_schreiben(ordner.pfad(), grosse_ablage(10000, 50))) std::abort();
    for (auto _ : state) benchmark::DoNotOptimize(kern::datei_lesen(ordner.pfad() / "abgleich.json"));
}
BENCHMARK(BM_Boden_datei_lesen_10000)->Unit(benchmark::kMillisecond);

void BM_Boden_datei_ersetzen_10000(benchmark::State& state) {
    const test::TempOrdner ordner;
    const std::string text = app::ablage_als_text(grosse_ablage(10000, 50));
    const auto weise = state.range(0) == 1 ? kern::Schreibweise::dauerhaft : kern::Schreibweise::gepuffert;
    for (auto _ : state) {
        if (!kern::datei_ersetzen(ordner.pfad() / "abgleich.json", ordner.pfad() / "abgleich.json.neu", text, weise)) {
            std::abort();
        }
    }
}
BENCHMARK(BM_Boden_datei_ersetzen_10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Ablage_aus_text_10000(benchmark::State& state) {
    const std::string text = app::ablage_als_text(grosse_ablage(10000, 50));
    for (auto _ : state) benchmark::DoNotOptimize(app::ablage_aus_text(text));
}
BENCHMARK(BM_Ablage_aus_text_10000)->Unit(benchmark::kMillisecond);

// The library's parser alone, taking every event and building nothing: what reading cannot go below.
struct AllesNehmen : nlohmann::json_sax<kern::Json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

void BM_Boden_json_ereignisse_10000(benchmark::State& state) {
    const std::string text = app::ablage_als_text(grosse_ablage(10000, 50));
    AllesNehmen leser;
    for (auto _ : state) {
        if (!kern::json_ereignisse_streng(text, leser)) std::abort();
    }
}
BENCHMARK(BM_Boden_json_ereignisse_10000)->Unit(benchmark::kMillisecond);

void BM_Ablage_als_text_10000(benchmark::State& state) {
    const app::Ablage ablage = grosse_ablage(10000, 50);
    for (auto _ : state) benchmark::DoNotOptimize(app::ablage_als_text(ablage));
}
BENCHMARK(BM_Ablage_als_text_10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kerbo::bench

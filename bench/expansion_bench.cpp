// Expansion speed: a typical snippet with nested snippets, a date and a field, long plain texts, and snippets
// whose embeddings fan out without end.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "kern/expansion.hpp"
#include "kern/vorschau.hpp"

namespace {

using namespace kerbo::kern;

std::string text_von(std::size_t laenge) {
    const std::string_view satz = "Sehr geehrte Damen und Herren, vielen Dank für Ihre Nachricht. ";
    std::string text;
    while (text.size() < laenge) text += satz;
    text.resize(laenge);
    return text;
}

Makroumgebung umgebung() {
    static const std::map<std::string, std::string, std::less<>> bausteine = {
        {"gruss", "Mit freundlichen Grüßen\n{snippet:sig}"},
        {"sig", "Anna Muster\nBeispiel AG\nBahnhofstrasse 1, 8000 Zürich\nTelefon +41 44 000 00 00"},
    };
    Makroumgebung u;
    u.nachschlagen = [](std::string_view name) -> std::optional<std::string> {
        const auto gefunden = bausteine.find(name);
        if (gefunden == bausteine.end()) return std::nullopt;
        return gefunden->second;
    };
    u.sprache = "de";
    u.werte = {{"Name", "Frau Beispiel"}};
    u.jetzt = std::chrono::local_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{14};
    return u;
}

void typischer_baustein(benchmark::State& state) {
    const std::string inhalt = "Guten Tag {input:Name:Kundin}\n\n" + text_von(250) +
                               "\nIch melde mich bis {date:+2d:EEEE, d. MMMM yyyy} bei Ihnen.{cursor}\n\n"
                               "{snippet:gruss}";
    const Makroumgebung u = umgebung();
    for (auto _ : state) benchmark::DoNotOptimize(plan_erstellen(inhalt, "brief", u));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inhalt.size()));
}
BENCHMARK(typischer_baustein);

void reiner_text(benchmark::State& state) {
    const std::string inhalt = text_von(static_cast<std::size_t>(state.range(0)));
    const Makroumgebung u = umgebung();
    for (auto _ : state) benchmark::DoNotOptimize(plan_erstellen(inhalt, std::nullopt, u));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inhalt.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(reiner_text)->Arg(25 * 1024)->Arg(100 * 1024)->Arg(400 * 1024)->Complexity(benchmark::oN);

// Many short macros between the text runs: merging the runs must not copy the growing step. Every other run
// embeds a snippet, so the largest content stays below the bound on embeddings.
void viele_makros(benchmark::State& state) {
    std::string inhalt = "{cursor}";
    while (inhalt.size() < static_cast<std::size_t>(state.range(0)))
        inhalt += "ab{input:Name}{nbsp}{snippet:sig}cd{input:Name}{nbsp}{selectto}";
    const Makroumgebung u = umgebung();
    for (auto _ : state) benchmark::DoNotOptimize(plan_erstellen(inhalt, std::nullopt, u));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(viele_makros)->Arg(25 * 1024)->Arg(100 * 1024)->Arg(400 * 1024)->Complexity(benchmark::oN);

// Five snippets of 2.5 KB in all, each embedding the next 48 times: without a bound, 48 to the fourth power
// embeddings. Each walk ends with the depth error after a bounded number of them.
Makroumgebung faecher() {
    static const std::map<std::string, std::string, std::less<>> bausteine = [] {
        std::map<std::string, std::string, std::less<>> b;
        for (int i = 1; i <= 4; ++i) {
            std::string inhalt = "{input:f" + std::to_string(i) + "}";
            for (int j = 0; j < 48; ++j) inhalt += "{snippet:f" + std::to_string(i + 1) + "}";
            b["f" + std::to_string(i)] = inhalt;
        }
        b["f5"] = "Blatt";
        return b;
    }();
    Makroumgebung u;
    u.nachschlagen = [](std::string_view name) -> std::optional<std::string> {
        const auto gefunden = bausteine.find(name);
        if (gefunden == bausteine.end()) return std::nullopt;
        return gefunden->second;
    };
    return u;
}

void faecher_plan(benchmark::State& state) {
    const Makroumgebung u = faecher();
    for (auto _ : state) {
        const auto plan = plan_erstellen("{snippet:f1}", std::nullopt, u);
        if (plan || plan.error().art != MakrofehlerArt::Tiefe) state.SkipWithError("the walk was not bounded");
    }
}
BENCHMARK(faecher_plan)->Unit(benchmark::kMillisecond);

void faecher_felder(benchmark::State& state) {
    const Makroumgebung u = faecher();
    for (auto _ : state) {
        const auto felder = felder_sammeln("{snippet:f1}", std::nullopt, u.nachschlagen);
        if (felder) state.SkipWithError("the walk was not bounded");
    }
}
BENCHMARK(faecher_felder)->Unit(benchmark::kMillisecond);

void faecher_vorschau(benchmark::State& state) {
    const Makroumgebung u = faecher();
    for (auto _ : state)
        benchmark::DoNotOptimize(vorschau_erstellen("{snippet:f1}", std::nullopt, {}, "en", u.nachschlagen));
}
BENCHMARK(faecher_vorschau)->Unit(benchmark::kMillisecond);

}  // namespace

// Reading one JSON object of many members, as large as an answer the account client accepts, beside the library's
// own parse of the same text into its sorted object: reading must stay linear in the number of members.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "kern/json.hpp"

namespace kerbo::bench {
namespace {

// About 10 bytes a member: 200,000 members are 2 MiB. The last member repeats the first key.
std::string grosses_objekt(std::int64_t mitglieder) {
    std::string text = "{";
    for (std::int64_t i = 0; i < mitglieder; ++i)
        text += "\"" + std::to_string(i) + "\":" + std::to_string(i % 10) + ",";
    return text + "\"0\":1}";
}

void BM_Json_lesen_viele_mitglieder(benchmark::State& state) {
    const std::string text = grosses_objekt(state.range(0));
    for (auto _ : state) {
        auto wert = kern::json_lesen(text);
        if (!wert) std::abort();
        benchmark::DoNotOptimize(wert->size());
    }
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Json_lesen_viele_mitglieder)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The reader that reports repeated keys, as the dispatcher and the account client read.
void BM_Json_lesen_melden_viele_mitglieder(benchmark::State& state) {
    const std::string text = grosses_objekt(state.range(0));
    for (auto _ : state) {
        std::size_t gemeldet = 0;
        auto wert = kern::json_lesen_melden(text, [&](const kern::Doppelstelle&) { ++gemeldet; });
        if (!wert || gemeldet != 1) std::abort();
        benchmark::DoNotOptimize(wert->size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Json_lesen_melden_viele_mitglieder)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The floor: the library's own parse of the same text into its sorted object (its order-keeping object searches
// member by member on every insert, so it is no floor at these sizes).
void BM_Boden_nlohmann_parse_viele_mitglieder(benchmark::State& state) {
    const std::string text = grosses_objekt(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Boden_nlohmann_parse_viele_mitglieder)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kerbo::bench

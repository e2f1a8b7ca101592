// HTML to text on long inputs, including many link tags whose "</a>" or ">" never comes.
#include <benchmark/benchmark.h>

#include <string>

#include "kern/html.hpp"

namespace {

std::string wiederholt(std::string_view stueck, std::int64_t laenge) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(laenge)) text += stueck;
    return text;
}

void html_links(benchmark::State& state) {
    const std::string text = wiederholt("Siehe <a href='seite.html'>Seite</a> &amp; <b>mehr</b><br>", state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(kerbo::kern::html_zu_text(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(html_links)->Arg(25 * 1024)->Arg(100 * 1024)->Arg(400 * 1024)->Complexity(benchmark::oN);

void html_ohne_schluss(benchmark::State& state) {
    const std::string text = wiederholt("<a href=u>x <b y ", state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(kerbo::kern::html_zu_text(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(html_ohne_schluss)->Arg(25 * 1024)->Arg(100 * 1024)->Arg(400 * 1024)->Complexity(benchmark::oN);

}  // namespace

// Entry point of the benchmark program; each benchmark file registers its own cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();

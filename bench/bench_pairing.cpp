#include "protocol/pairing.h"

#include <benchmark/benchmark.h>

// The link key is derived once at start-up and once per accepted code, on the
// calling thread: this is how long that call blocks.
static void deriveKey(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kest::Pairing::deriveKey(u"abcd-efgh"));
}
BENCHMARK(deriveKey)->Unit(benchmark::kMillisecond);

static void normalize(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kest::Pairing::normalize(u" aBcD-eFgH "));
}
BENCHMARK(normalize);

BENCHMARK_MAIN();

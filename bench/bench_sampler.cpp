// One status sample and one volume listing against this machine's kernel.
// Goal: a sample well under 100 µs, since it runs on the main thread every 2 s.
#include "sources/status/sampler.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Sample(benchmark::State &state)
{
    kest::Sampler sampler;
    sampler.sample(); // the once-per-process reads (processor, model) are not what is measured
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.sample());
}
BENCHMARK(BM_Sample)->Unit(benchmark::kMicrosecond);

void BM_Volumes(benchmark::State &state)
{
    kest::Sampler sampler;
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.volumes());
}
BENCHMARK(BM_Volumes)->Unit(benchmark::kMicrosecond);

void BM_Batteries(benchmark::State &state)
{
    kest::Sampler sampler;
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.batteries());
}
BENCHMARK(BM_Batteries)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// CfgFileBench.cpp - reading and macro-expanding generated configurations of
// 1,000 to 100,000 property lines; the "per_line" counter is the time per line.
#include <benchmark/benchmark.h>

#include "BenchConfigurations.h"
#include "CfgFile.h"

namespace {

using bench::configurationFile;
using bench::launcherMacros;

void setPerLineCounter(benchmark::State& state) {
    bench::setPerUnitCounter(state, "per_line");
}

void BM_CfgLoad(benchmark::State& state) {
    const WideString& path = configurationFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CfgFile cfg = CfgFile::load(path);
        benchmark::DoNotOptimize(cfg);
    }
    setPerLineCounter(state);
}

void BM_CfgExpandMacros(benchmark::State& state) {
    const CfgFile cfg = CfgFile::load(configurationFile(static_cast<int>(state.range(0))));
    const Macros macros = launcherMacros();
    for (auto _ : state) {
        CfgFile expanded = cfg.expandMacros(macros);
        benchmark::DoNotOptimize(expanded);
    }
    setPerLineCounter(state);
}

void BM_CfgLoadAndExpand(benchmark::State& state) {
    const WideString& path = configurationFile(static_cast<int>(state.range(0)));
    const Macros macros = launcherMacros();
    for (auto _ : state) {
        CfgFile expanded = CfgFile::load(path).expandMacros(macros);
        benchmark::DoNotOptimize(expanded);
    }
    setPerLineCounter(state);
}

void configurationSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("lines")->Arg(1000)->Arg(10000)->Arg(100000);
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_CfgLoad)->Apply(configurationSizes);
BENCHMARK(BM_CfgExpandMacros)->Apply(configurationSizes);
BENCHMARK(BM_CfgLoadAndExpand)->Apply(configurationSizes);

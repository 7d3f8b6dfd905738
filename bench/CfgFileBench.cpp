// CfgFileBench.cpp - reading and macro-expanding generated configurations of
// 1,000 to 100,000 property lines; the "per_line" counter is the time per line.
// The macro-heavy case expands 10,000 values of 50 references each and reports
// the time and the peak heap per reference.
#include <benchmark/benchmark.h>

#include "BenchConfigurations.h"
#include "CfgFile.h"
#include "HeapCounter.h"

#include <iterator>
#include <string>

namespace {

using bench::configurationFile;
using bench::launcherMacros;

// Expects the benchmark's first argument to be its number of lines, since the counter divides an
// iteration's time by state.range(0): 2 ms over 1,000 lines shows as 2 us.
void setPerLineCounter(benchmark::State& state) {
    bench::setPerUnitCounter(state, "per_line");
}

// The path is fetched ahead of the loop because the first request for a size generates and writes
// the file, which must not be timed.
void BM_CfgLoad(benchmark::State& state) {
    const WideString& path = configurationFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CfgFile cfg = CfgFile::load(path);
        benchmark::DoNotOptimize(cfg);
    }
    setPerLineCounter(state);
}

// Loading stays outside the timed loop. expandMacros returns a new CfgFile and cfg is const, so
// each iteration starts from the same unexpanded values.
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

// 10,000 values of 50 references each: the launcher's three macros in both
// forms, an escape, and a name that neither the macros nor the environment know.
CfgFile macroHeavyConfiguration(int values, int references) {
    // The "/" or ":" after a bare name ends it, so the next piece cannot run into the name. With
    // 50 references the six pieces go round eight times and the first two appear a ninth time.
    static const wchar_t* const pieces[] = {L"$APPDIR/a", L"${BINDIR}/b", L"$ROOTDIR:",
                                            L"\\$x",      L"${APPDIR}",   L"$TARVIK_BENCH_UNSET/"};
    StringArray list;
    for (int value = 0; value < values; ++value) {
        WideString text = L"-Dv" + std::to_wstring(value) + L"=";
        for (int reference = 0; reference < references; ++reference) {
            text += pieces[reference % std::size(pieces)];
        }
        list.push_back(text);
    }
    CfgFile cfg;
    cfg.setPropertyValue(CfgFile::SectionName::JavaOptions, CfgFile::PropertyName::javaOptions,
                         list);
    return cfg;
}

void BM_CfgExpandMacroHeavy(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    const int references = 50;
    const CfgFile cfg = macroHeavyConfiguration(values, references);
    const Macros macros = launcherMacros();
    size_t peak = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        // Made anew in each iteration and before the expansion, so that the peak is measured from
        // the heap held just before it, with cfg and macros already counted in.
        const bench::HeapPeak heap;
        CfgFile expanded = cfg.expandMacros(macros);
        benchmark::DoNotOptimize(expanded);
        // Read while the expanded copy is still alive. Each iteration overwrites the figures, so
        // the last one is reported.
        peak = heap.peakAbove();
        blocks = heap.blocks();
    }
    // 10,000 values of 50 references make 500,000. The shared helper would divide by
    // state.range(0), which here counts values, so the counter is set directly.
    const double count = static_cast<double>(values) * references;
    state.counters["per_reference"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["peak_bytes_per_reference"] = static_cast<double>(peak) / count;
    state.counters["blocks_per_reference"] = static_cast<double>(blocks) / count;
}

void configurationSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("lines")->Arg(1000)->Arg(10000)->Arg(100000);
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_CfgLoad)->Apply(configurationSizes);
BENCHMARK(BM_CfgExpandMacros)->Apply(configurationSizes);
BENCHMARK(BM_CfgLoadAndExpand)->Apply(configurationSizes);
// The argument counts values rather than lines, so configurationSizes does not fit here.
BENCHMARK(BM_CfgExpandMacroHeavy)->ArgName("values")->Arg(10000)->Unit(benchmark::kMillisecond);

// CfgFileBench.cpp - reading and macro-expanding generated configurations of
// 1,000 to 100,000 property lines; the "per_line" counter is the time per line.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "CfgFile.h"
#include "TestFiles.h"

namespace {

// The macros that the launcher passes, with paths of a typical length.
Macros launcherMacros() {
    return Macros{{L"APPDIR", L"/opt/tarvik-bench/lib/app"},
                  {L"BINDIR", L"/opt/tarvik-bench/bin"},
                  {L"ROOTDIR", L"/opt/tarvik-bench"}};
}

// A configuration of `lines` property lines: half class path entries under
// [Application], each starting with one of the three macros, half JVM options
// with "=" in their values under [JavaOptions], every fourth with a macro.
std::string generateConfiguration(int lines) {
    static const char* const roots[] = {"$APPDIR", "${BINDIR}", "$ROOTDIR"};
    std::string text = "; generated for the benchmarks\n[Application]\napp.mainclass=bench.Main\n";
    const int classPathLines = lines / 2;
    for (int i = 0; i < classPathLines - 1; ++i) {
        text +=
            "app.classpath=" + std::string(roots[i % 3]) + "/lib/x" + std::to_string(i) + ".jar\n";
    }
    text += "[JavaOptions]\n";
    for (int i = 0; i < lines - classPathLines; ++i) {
        const std::string key = std::to_string(i);
        text += i % 4 == 0 ? "java-options=-Dpath" + key + "=$ROOTDIR/conf/" + key + ".properties\n"
                           : "java-options=-Dkey" + key + "=value=more\n";
    }
    return text;
}

// Each size's file is written once, on first use, and removed at exit.
const WideString& configurationFile(int lines) {
    static test::TempDir directory;
    static std::map<int, WideString> files;
    auto found = files.find(lines);
    if (found == files.end()) {
        const WideString name = L"bench-" + std::to_wstring(lines) + L".cfg";
        found = files.emplace(lines, directory.write(name, generateConfiguration(lines))).first;
    }
    return found->second;
}

void setPerLineCounter(benchmark::State& state) {
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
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

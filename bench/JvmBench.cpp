// JvmBench.cpp - the JVM launch description made from the largest generated
// configuration, and the launch-data block for 10,000 arguments built through
// the exported table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "BenchConfigurations.h"
#include "CfgFile.h"
#include "JvmLauncher.h"
#include "JvmLauncherLib.h"

namespace {

constexpr int largestConfiguration = 100000;
constexpr int launchArguments = 10000;

// A description of `count` arguments in the forms a large application has:
// class path entries and JVM options with "=" in their values.
std::unique_ptr<Jvm> describedJvm(int count) {
    auto jvm = std::make_unique<Jvm>();
    jvm->setLibraryPath(L"/opt/tarvik-bench/runtime/lib/libjli.so");
    jvm->addEnvironmentPair(L"LD_LIBRARY_PATH", L"/opt/tarvik-bench/lib/app");
    jvm->appendArgument(L"/opt/tarvik-bench/bin/bench");
    for (int i = 1; i < count; ++i) {
        const WideString key = std::to_wstring(i);
        jvm->appendArgument(i % 2 == 0 ? L"/opt/tarvik-bench/lib/app/lib/x" + key + L".jar"
                                       : L"-Dkey" + key + L"=value=more");
    }
    return jvm;
}

void BM_JvmInitFromConfigFile(benchmark::State& state) {
    const CfgFile cfg = CfgFile::load(bench::configurationFile(static_cast<int>(state.range(0))))
                            .expandMacros(bench::launcherMacros());
    for (auto _ : state) {
        Jvm jvm;
        jvm.initFromConfigFile(cfg, L"/opt/tarvik-bench/bin/Bench");
        benchmark::DoNotOptimize(jvm.arguments().data());
    }
    bench::setPerUnitCounter(state, "per_line");
}

// Sizing and filling through the table, as buildLaunchBuffer does, on one handle.
void BM_LaunchDataSizeAndFill(benchmark::State& state) {
    const std::unique_ptr<Jvm> jvm = describedJvm(static_cast<int>(state.range(0)));
    const JvmlLauncherApiTable* api = jvmLauncherGetAPI();
    const LaunchDataHandle handle = jvm->makeLaunchData();
    for (auto _ : state) {
        const std::int32_t size = api->getJvmlLauncherDataSize(handle);
        void* block = std::malloc(static_cast<size_t>(size));
        benchmark::DoNotOptimize(api->initJvmlLauncherData(handle, block, size));
        std::free(block);
    }
    api->closeHandle(handle);
    bench::setPerUnitCounter(state, "per_item");
}

// The whole first step of a launch: the narrow copy of the description, then the
// block built from it.
void BM_LaunchDataBuild(benchmark::State& state) {
    const std::unique_ptr<Jvm> jvm = describedJvm(static_cast<int>(state.range(0)));
    const JvmlLauncherApiTable* api = jvmLauncherGetAPI();
    for (auto _ : state) {
        JvmlLauncherData* block = buildLaunchBuffer(api, jvm->makeLaunchData(), nullptr);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    bench::setPerUnitCounter(state, "per_item");
}

} // namespace

BENCHMARK(BM_JvmInitFromConfigFile)
    ->ArgName("lines")
    ->Arg(largestConfiguration)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchDataSizeAndFill)
    ->ArgName("args")
    ->Arg(launchArguments)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchDataBuild)->ArgName("args")->Arg(launchArguments)->Unit(benchmark::kMillisecond);

// BenchMain.cpp - the benchmark program's entry: runs with the silent log
// appender, as the launcher runs without its debug switch.
#include <benchmark/benchmark.h>

#include "Log.h"

int main(int argc, char** argv) {
    // The launcher's minimum level is TRACE, so every record is still built; a
    // normal run drops it in the silent appender, and so do the benchmarks.
    NopLogAppender silent;
    Logger::instance().installAppender(&silent);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Logger::instance().installAppender(nullptr);
    return 0;
}

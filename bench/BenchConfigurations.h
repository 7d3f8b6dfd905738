// BenchConfigurations.h - the generated launcher configurations that the
// benchmarks read, and the macros the launcher expands in them.
#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "CfgFile.h"
#include "TestFiles.h"

namespace bench {

// The macros that the launcher passes, with paths of a typical length.
inline Macros launcherMacros() {
    return Macros{{L"APPDIR", L"/opt/tarvik-bench/lib/app"},
                  {L"BINDIR", L"/opt/tarvik-bench/bin"},
                  {L"ROOTDIR", L"/opt/tarvik-bench"}};
}

// A configuration of `lines` property lines: half class path entries under
// [Application], each starting with one of the three macros, half JVM options
// with "=" in their values under [JavaOptions], every fourth with a macro.
inline std::string generateConfiguration(int lines) {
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
inline const WideString& configurationFile(int lines) {
    static test::TempDir directory;
    static std::map<int, WideString> files;
    auto found = files.find(lines);
    if (found == files.end()) {
        const WideString name = L"bench-" + std::to_wstring(lines) + L".cfg";
        found = files.emplace(lines, directory.write(name, generateConfiguration(lines))).first;
    }
    return found->second;
}

// The counter "per_<what>": time per line or per item, as the reports show it.
inline void setPerUnitCounter(benchmark::State& state, const char* name) {
    state.counters[name] = benchmark::Counter(static_cast<double>(state.range(0)),
                                              benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

} // namespace bench

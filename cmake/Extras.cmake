# Optional builds beside the launcher: the benchmarks and the fuzz harnesses.
# Each has its own configure preset (bench, fuzz); both are off by default.

option(LAUNCHER_BUILD_BENCHMARKS "Build the Google Benchmark programs in bench/" OFF)
option(LAUNCHER_BUILD_FUZZERS "Build the libFuzzer harnesses in fuzz/ (clang only)" OFF)

if(LAUNCHER_BUILD_BENCHMARKS)
    add_subdirectory(bench)
endif()
if(LAUNCHER_BUILD_FUZZERS)
    add_subdirectory(fuzz)
endif()

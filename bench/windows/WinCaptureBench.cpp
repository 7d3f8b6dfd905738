// WinCaptureBench.cpp - what the waiting launcher's capture of standard error
// costs a chatty application: the launcher started without a standard error
// (as from Explorer; the waiting launcher drains the child's through a pipe)
// against the same start with standard error in a file, the stand-in Java side
// writing the same bytes in both. Prints the medians and their ratio (only Win32
// specific code).
//
// usage: capture_bench [MEBIBYTES [RUNS]]   (default 300 MiB, 3 runs each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "WinLauncherImage.h"
#include "WinLauncherProcess.h"

namespace {

double secondsOfOneRun(const e2e::LauncherImage& image, const e2e::Environment& environment,
                       const std::wstring& workDir, const std::wstring& outputDir,
                       e2e::StandardError standardError) {
    const auto start = std::chrono::steady_clock::now();
    e2e::StartedProcess launcher(image.launcher().wstring(), std::vector<std::wstring>{},
                                 environment, workDir, outputDir, standardError);
    // A benchmark waits as long as it takes.
    if (!launcher.waitForExit(INFINITE) || launcher.exitCode() != 0) {
        std::fprintf(stderr, "the launcher failed: exit code %lu\n", launcher.exitCode());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const long mebibytes = argc > 1 ? std::atol(argv[1]) : 300;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const test::TempDir temp;
    const e2e::LauncherImage image{e2e::ImagePlace(L"Hello", temp / L"image")};
    image.writeConfig("[Application]\napp.mainclass=hello.Main\n");
    const std::wstring workDir = temp / L"work";
    const std::wstring outputDir = temp / L"output";
    e2e::makeDirectories(workDir);
    e2e::makeDirectories(outputDir);
    e2e::Environment environment = e2e::Environment::cleanCopy();
    environment.set(L"STANDIN_STDERR_BYTES", std::to_wstring(mebibytes * 1024 * 1024));
    std::vector<double> toFile;
    std::vector<double> captured;
    // Interleaved, so that the machine's load falls on both alike.
    for (int run = 0; run < runs; ++run) {
        toFile.push_back(
            secondsOfOneRun(image, environment, workDir, outputDir, e2e::StandardError::File));
        captured.push_back(
            secondsOfOneRun(image, environment, workDir, outputDir, e2e::StandardError::None));
    }
    std::printf("%ld MiB on standard error, %d interleaved runs each (median, s):\n", mebibytes,
                runs);
    std::printf("  to a file                  %8.3f\n", median(toFile));
    std::printf("  through the waiting launcher %6.3f\n", median(captured));
    std::printf("ratio captured/file: %.2f\n", median(captured) / median(toFile));
    return 0;
}

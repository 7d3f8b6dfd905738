// WinStartupBench.cpp - start-up cost of the Windows launcher against the least
// a launcher can do, on a runtime whose JLI_Launch returns at once (ReturningJli.c),
// so that only the callers' own work is left (only Win32 specific code). Timed as
// whole processes, interleaved in an order drawn anew for each round:
//   caller          WinJliCaller.c: load the library, call JLI_Launch
//   caller-restart  WinRestartingJliCaller.c: the same after starting itself once
//                   more inside a job object with PATH extended, as the restart does
//   caller-gui, caller-gui-restart  the same, importing user32 and shell32 as the
//                   launcher does: what is left against them is the launcher's own
//                   work beyond the system libraries that any program with a message
//                   box loads
//   direct          the launcher with win.norestart=true
//   restart         the launcher from a clean environment: it restarts itself once
// Each launcher named on the command line gets a direct and a restart variant, so
// that two builds of the launcher can be compared in one run. Every process starts
// as from Explorer: no console and no standard handles. A message-only window of
// this program's own holds the Wine desktop for the whole run: without one every
// start would meet a desktop that is starting again (--no-desktop measures that).
//
// usage: startup_bench [--no-desktop] [RUNS [LAUNCHER...]]
//        (default 40 runs, the build's launcher)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "WinLauncherImage.h"
#include "WinLauncherProcess.h"
#include "WinMessageWindow.h"

namespace {

constexpr int warmupRounds = 5;

struct Variant {
    std::string name;
    std::wstring program;
    std::vector<std::wstring> arguments;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "startup_bench: %s\n", message.c_str());
    std::exit(1);
}

DWORD WINAPI holdDesktop(void* ready) {
    // The desktop of this run's first window may itself be starting up.
    const HWND window = test::patientlyMadeMessageWindow([] {
        return CreateWindowExW(0, L"STATIC", L"startup bench", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               nullptr, nullptr);
    });
    SetEvent(ready);
    MSG message;
    while (window && GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

void holdTheDesktop() {
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread = CreateThread(nullptr, 0, &holdDesktop, ready, 0, nullptr);
    if (!ready || !thread) {
        fail("no thread to hold the desktop");
    }
    WaitForSingleObject(ready, INFINITE);
    DWORD code = 0;
    if (GetExitCodeThread(thread, &code) && code != STILL_ACTIVE) {
        fail("no window to hold the desktop");
    }
}

// Seconds from the start of the process to its end.
double secondsOfOneRun(const Variant& variant, const e2e::Environment& environment,
                       const std::wstring& workDir) {
    std::wstring line = e2e::commandLine(variant.program, variant.arguments);
    std::wstring block = environment.block();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION created{};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(variant.program.c_str(), &line[0], nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, &block[0], workDir.c_str(),
                        &startup, &created)) {
        fail("cannot start " + e2e::toUtf8(variant.program) + ", error " +
             std::to_string(GetLastError()));
    }
    // A benchmark waits as long as it takes.
    WaitForSingleObject(created.hProcess, INFINITE);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DWORD code = 1;
    GetExitCodeProcess(created.hProcess, &code);
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
    if (code != 0) {
        fail("the " + variant.name + " variant exited with " + std::to_string(code));
    }
    return seconds;
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double position = q * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] +
           (position - static_cast<double>(below)) * (values[above] - values[below]);
}

std::wstring makeLauncherImage(const test::TempDir& temp, const std::wstring& name,
                               const std::wstring& launcher, const std::wstring& runtimeLibrary,
                               const std::string& extraProperties) {
    // The tests' image, with the launcher and the runtime library under measure.
    const e2e::LauncherImage image{e2e::ImagePlace(name, temp / name)};
    e2e::copyFile(launcher, image.launcher().wstring());
    image.useRuntimeLibrary(runtimeLibrary);
    image.writeConfig(
        "[Application]\napp.classpath=$APPDIR\\hello.jar\napp.mainclass=hello.Main\n" +
        extraProperties +
        "\n[JavaOptions]\njava-options=-Xshare:auto\n"
        "java-options=-Dbench.option=value=with=equals\n");
    return image.launcher().wstring();
}

// Runs every variant once per round, in an order drawn anew for each round from a
// fixed seed: a process starts faster after one that left the caches warm for it,
// and an order that only rotated would keep each variant's predecessor the same.
std::map<std::string, std::vector<double>> timeInterleaved(const std::vector<Variant>& variants,
                                                           int runs,
                                                           const e2e::Environment& environment,
                                                           const std::wstring& workDir) {
    std::map<std::string, std::vector<double>> times;
    std::vector<size_t> order(variants.size());
    for (size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    std::mt19937 orders(20270103);
    for (int round = 0; round < warmupRounds + runs; ++round) {
        std::shuffle(order.begin(), order.end(), orders);
        for (const size_t index : order) {
            const double seconds = secondsOfOneRun(variants[index], environment, workDir);
            if (round >= warmupRounds) {
                times[variants[index].name].push_back(seconds);
            }
        }
    }
    return times;
}

// The ratio of the medians, and the quartiles of the ratios of the same round.
void printRatio(const std::map<std::string, std::vector<double>>& times, const std::string& name,
                const std::string& baseline) {
    const std::vector<double>& of = times.at(name);
    const std::vector<double>& to = times.at(baseline);
    std::vector<double> perRound;
    for (size_t round = 0; round < of.size(); ++round) {
        perRound.push_back(of[round] / to[round]);
    }
    std::printf("ratio %s/%s: %.3f (of the medians; the rounds' own ratios: quartiles %.3f, "
                "%.3f, %.3f)\n",
                name.c_str(), baseline.c_str(), quantile(of, 0.5) / quantile(to, 0.5),
                quantile(perRound, 0.25), quantile(perRound, 0.5), quantile(perRound, 0.75));
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool desktop = !(argc > first && std::string(argv[first]) == "--no-desktop");
    if (!desktop) {
        ++first;
    }
    const int runs = argc > first ? std::atoi(argv[first]) : 40;
    if (runs < 1) {
        fail("RUNS must be at least 1");
    }
    std::vector<std::wstring> launchers;
    for (int index = first + 1; index < argc; ++index) {
        launchers.push_back(e2e::buildPath(argv[index]));
    }
    if (launchers.empty()) {
        launchers.push_back(e2e::buildPath(LAUNCHER_E2E_LAUNCHER));
    }
    if (desktop) {
        holdTheDesktop();
    }

    const test::TempDir temp;
    const std::wstring runtimeLibrary = temp / L"runtime\\bin\\jli.dll";
    e2e::copyFile(e2e::buildPath(BENCH_RETURNING_JLI), runtimeLibrary);
    const std::wstring caller = temp / L"jli_caller.exe";
    const std::wstring restartingCaller = temp / L"restarting_jli_caller.exe";
    e2e::copyFile(e2e::buildPath(BENCH_JLI_CALLER), caller);
    e2e::copyFile(e2e::buildPath(BENCH_RESTARTING_JLI_CALLER), restartingCaller);
    const std::wstring guiCaller = temp / L"jli_caller_gui.exe";
    const std::wstring restartingGuiCaller = temp / L"restarting_jli_caller_gui.exe";
    e2e::copyFile(e2e::buildPath(BENCH_JLI_CALLER_GUI), guiCaller);
    e2e::copyFile(e2e::buildPath(BENCH_RESTARTING_JLI_CALLER_GUI), restartingGuiCaller);
    const std::wstring workDir = temp / L"work";
    e2e::makeDirectories(workDir);

    const std::vector<std::wstring> arguments{L"one", L"two words"};
    std::vector<std::wstring> callerArguments{runtimeLibrary};
    callerArguments.insert(callerArguments.end(), arguments.begin(), arguments.end());
    std::vector<Variant> variants{{"caller", caller, callerArguments},
                                  {"caller-restart", restartingCaller, callerArguments},
                                  {"caller-gui", guiCaller, callerArguments},
                                  {"caller-gui-restart", restartingGuiCaller, callerArguments}};
    for (size_t index = 0; index < launchers.size(); ++index) {
        const std::string suffix = index == 0 ? "" : "#" + std::to_string(index + 1);
        const std::wstring wideSuffix = index == 0 ? L"" : std::to_wstring(index + 1);
        variants.push_back({"direct" + suffix,
                            makeLauncherImage(temp, L"Quick" + wideSuffix, launchers[index],
                                              runtimeLibrary, "win.norestart=true\n"),
                            arguments});
        variants.push_back(
            {"restart" + suffix,
             makeLauncherImage(temp, L"Restart" + wideSuffix, launchers[index], runtimeLibrary, ""),
             arguments});
    }

    const auto times = timeInterleaved(variants, runs, e2e::Environment::cleanCopy(), workDir);
    std::printf("a JLI_Launch that returns at once, %d interleaved runs each after %d warm-up "
                "rounds, %s\n(wall clock median, first quartile, third quartile, min, max; ms):\n",
                runs, warmupRounds,
                desktop ? "the desktop held" : "no desktop held between the starts");
    for (const Variant& variant : variants) {
        const std::vector<double>& values = times.at(variant.name);
        std::printf("  %-18s %8.1f %8.1f %8.1f %8.1f %8.1f\n", variant.name.c_str(),
                    quantile(values, 0.5) * 1000, quantile(values, 0.25) * 1000,
                    quantile(values, 0.75) * 1000, quantile(values, 0) * 1000,
                    quantile(values, 1) * 1000);
    }
    for (size_t index = 0; index < launchers.size(); ++index) {
        const std::string suffix = index == 0 ? "" : "#" + std::to_string(index + 1);
        std::printf("launcher%s: %s\n", suffix.c_str(), e2e::toUtf8(launchers[index]).c_str());
        // A restart is two program starts: its fair measure is the caller that
        // restarts once.
        printRatio(times, "direct" + suffix, "caller");
        printRatio(times, "restart" + suffix, "caller-restart");
        printRatio(times, "direct" + suffix, "caller-gui");
        printRatio(times, "restart" + suffix, "caller-gui-restart");
    }
    printRatio(times, "caller-restart", "caller");
    return 0;
}

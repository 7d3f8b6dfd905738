// StandinJli.cpp - a stand-in for the Java launcher library, for tests: its
// JLI_Launch records everything it receives and returns the code a test asks for.
//
// Environment variables that steer it:
//   STANDIN_REPORT_FILE   where to write the report (nothing is written without it)
//   STANDIN_REPORT_VARS   names of variables to record, separated by ";"
//   STANDIN_EXIT_CODE     the code to return (0 when unset)
//   STANDIN_EXIT_PROCESS  when set, ends the process with that code instead, as a
//                         Java application calling System.exit would
//   STANDIN_SLEEP_MS      when set, waits that many milliseconds after writing the
//                         report, as a Java application that keeps running would
//   STANDIN_STDERR_TEXT   written to standard error after the report (UTF-8), as
//                         the Java runtime writes why it does not start
//   STANDIN_STDERR_BYTES  that many bytes of lines of "x" written to standard error
//                         after the report
//   STANDIN_STDERR_LINE_BYTES  the length of those lines with their "\n" (64 when
//                         unset; 0: one line without an end)
//   STANDIN_STDERR_HEX    bytes given as hex digits, written to standard error after
//                         the text, for bytes no variable can hold (NUL, UTF-16)
//   STANDIN_CLOSE_STDERR  when set, closes standard error after writing to it
//   STANDIN_FAIL          fails as the real Java runtime (OpenJDK 17) fails, with
//                         its lines and its way of ending, taking the names from
//                         the arguments it was given:
//                           main-class  "Error: Could not find or load main class
//                                       C" and "Caused by: ...ClassNotFoundException:
//                                       C" (in German with -Duser.language=de),
//                                       then the process ends with 1
//                           vm-option   "Unrecognized VM option 'N'" for the first
//                                       -XX: option, the two lines of a JVM that
//                                       could not be created, process end with 1
//                           heap-size   "Invalid maximum heap size: -Xmx..." and the
//                                       same two lines, process end with 1
//                           main-jar    "Error: Unable to access jarfile J", process
//                                       end with 1
//                           main-throws an uncaught exception's trace; JLI_Launch
//                                       returns 1
//                           crash       the head of the fatal-error report on
//                                       standard output, then the process ends by
//                                       abort (SIGABRT) on Linux and with 1 on
//                                       Windows
//                         any other mode is a fault of the test: the stand-in says
//                         so on standard error and JLI_Launch returns 2
//   STANDIN_SHOW_WINDOW   when set, shows a top-level window first, as a Java
//                         application with a user interface does, or with the
//                         value "splash" a splash screen's (Windows only)
//   STANDIN_CONSOLE_STEPS_FILE, STANDIN_WINDOW_STEPS_FILE, STANDIN_STEP_PAUSE_MS,
//   STANDIN_GOES_ON_AFTER, STANDIN_FINISH_FILE   the slow work of an application at its end, on
//   Windows
//                         (StandinShutdownWin.cpp)
//
// The report has one "key=value" line per fact. Texts are written as the hex
// digits of their bytes, a null pointer as "null" and an unset variable as
// "unset", so that every byte of what arrived can be compared. The last line is
// "end=complete", so that a test reading it while the process runs knows it has
// all of it.
#include "StandinJli.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace {

std::string hex(const char* text) {
    if (!text) {
        return "null";
    }
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at; ++at) {
        result += digits[*at >> 4];
        result += digits[*at & 0xf];
    }
    return result;
}

// The launcher hands over a pointer array that may be unaligned.
const char* entryAt(char** list, int index) {
    const char* entry;
    std::memcpy(&entry, reinterpret_cast<const char*>(list) + sizeof(entry) * index, sizeof(entry));
    return entry;
}

void line(std::FILE* out, const std::string& key, const std::string& value) {
    std::fprintf(out, "%s=%s\n", key.c_str(), value.c_str());
}

void reportVariables(std::FILE* out) {
    std::string names;
    if (!standin::envVariable("STANDIN_REPORT_VARS", names)) {
        return;
    }
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string::npos) {
            end = names.size();
        }
        const std::string name = names.substr(start, end - start);
        if (!name.empty()) {
            std::string value;
            line(out, "env." + name,
                 standin::envVariable(name.c_str(), value) ? hex(value.c_str()) : "unset");
        }
        start = end + 1;
    }
}

void report(int argc, char** argv, int jargc, const char** jargv, int appclassc,
            const char** appclassv, const char* fullversion, const char* dotversion,
            const char* pname, const char* lname, unsigned char javaargs, unsigned char cpwildcard,
            unsigned char javaw, int ergo) {
    std::string path;
    if (!standin::envVariable("STANDIN_REPORT_FILE", path)) {
        return;
    }
    std::FILE* out = standin::openForWriting(path);
    if (!out) {
        return;
    }
    line(out, "pid", std::to_string(standin::processId()));
    line(out, "cwd", hex(standin::currentDirectory().c_str()));
    line(out, "argc", std::to_string(argc));
    for (int i = 0; argv && i < argc; ++i) {
        line(out, "argv." + std::to_string(i), hex(entryAt(argv, i)));
    }
    line(out, "argv.end", argv ? (entryAt(argv, argc) ? "nonnull" : "null") : "noargv");
    line(out, "jargc", std::to_string(jargc));
    line(out, "jargv", jargv ? "nonnull" : "null");
    line(out, "appclassc", std::to_string(appclassc));
    line(out, "appclassv", appclassv ? "nonnull" : "null");
    line(out, "fullversion", hex(fullversion));
    line(out, "dotversion", hex(dotversion));
    line(out, "pname", hex(pname));
    line(out, "lname", hex(lname));
    line(out, "javaargs", std::to_string(javaargs));
    line(out, "cpwildcard", std::to_string(cpwildcard));
    line(out, "javaw", std::to_string(javaw));
    line(out, "ergo", std::to_string(ergo));
    reportVariables(out);
    std::fputs(standin::platformReportLines().c_str(), out);
    line(out, "end", "complete");
    std::fclose(out);
}

// A test that watches the running application reads the report first, so the
// wait comes after it is complete.
void sleepIfAsked() {
    std::string milliseconds;
    if (standin::envVariable("STANDIN_SLEEP_MS", milliseconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(milliseconds.c_str())));
    }
}

void writeStandardErrorIfAsked() {
    std::string text;
    if (standin::envVariable("STANDIN_STDERR_TEXT", text)) {
        standin::writeStandardError(text);
    }
    std::string hexBytes;
    if (standin::envVariable("STANDIN_STDERR_HEX", hexBytes)) {
        std::string bytes;
        for (size_t at = 0; at + 1 < hexBytes.size(); at += 2) {
            bytes.push_back(static_cast<char>(std::stoi(hexBytes.substr(at, 2), nullptr, 16)));
        }
        standin::writeStandardError(bytes);
    }
    std::string count;
    if (standin::envVariable("STANDIN_STDERR_BYTES", count)) {
        std::string lineBytes = "64";
        standin::envVariable("STANDIN_STDERR_LINE_BYTES", lineBytes);
        const long lineLength = std::atol(lineBytes.c_str());
        const std::string line = lineLength > 0
                                     ? std::string(static_cast<size_t>(lineLength - 1), 'x') + "\n"
                                     : std::string(65536, 'x');
        std::string lines;
        for (long left = std::atol(count.c_str()); left > 0;
             left -= static_cast<long>(line.size())) {
            lines.append(line, 0, std::min(line.size(), static_cast<size_t>(left)));
        }
        standin::writeStandardError(lines);
    }
    std::string ignored;
    if (standin::envVariable("STANDIN_CLOSE_STDERR", ignored)) {
        standin::closeStandardError();
    }
}

// The runtime's lines end as its platform's text streams end them.
#ifdef _WIN32
const char* const newline = "\r\n";
#else
const char* const newline = "\n";
#endif

std::string lines(std::initializer_list<std::string> texts) {
    std::string all;
    for (const std::string& text : texts) {
        all += text + newline;
    }
    return all;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The argument after the one that starts with `prefix`: the main class follows
// the launcher's "-Dtarvik.app-path=", the jar follows "-jar".
std::string argumentAfter(int argc, char** argv, const char* prefix) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (startsWith(entryAt(argv, i), prefix)) {
            return entryAt(argv, i + 1);
        }
    }
    return std::string();
}

std::string firstArgument(int argc, char** argv, const char* prefix) {
    for (int i = 1; i < argc; ++i) {
        if (startsWith(entryAt(argv, i), prefix)) {
            return entryAt(argv, i);
        }
    }
    return std::string();
}

bool hasArgument(int argc, char** argv, const char* argument) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(entryAt(argv, i), argument) == 0) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void endProcess(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

// A crashed JVM ends the process by abort on Linux: killed by SIGABRT, not an
// exit with a code. On Windows it ends it with 1.
[[noreturn]] void endAsACrash() {
    std::fflush(nullptr);
#ifdef _WIN32
    std::exit(1);
#else
    std::abort();
#endif
}

const char* const jvmNotCreated[] = {"Error: Could not create the Java Virtual Machine.",
                                     "Error: A fatal exception has occurred. Program will exit."};

// Returns the code that JLI_Launch returns, or ends the process, as the real
// runtime does for the failure named.
int failAsTheRuntimeDoes(const std::string& failure, int argc, char** argv) {
    if (failure == "main-class") {
        const std::string mainClass = argumentAfter(argc, argv, "-Dtarvik.app-path=");
        standin::writeStandardError(
            hasArgument(argc, argv, "-Duser.language=de")
                ? lines({"Fehler: Hauptklasse " + mainClass +
                             " konnte nicht gefunden oder geladen werden",
                         "Ursache: java.lang.ClassNotFoundException: " + mainClass})
                : lines({"Error: Could not find or load main class " + mainClass,
                         "Caused by: java.lang.ClassNotFoundException: " + mainClass}));
        endProcess(1);
    }
    if (failure == "vm-option") {
        const std::string option = firstArgument(argc, argv, "-XX:");
        const std::string name = option.substr(option.size() > 5 ? 5 : option.size());
        standin::writeStandardError(
            lines({"Unrecognized VM option '" + name + "'", jvmNotCreated[0], jvmNotCreated[1]}));
        endProcess(1);
    }
    if (failure == "heap-size") {
        standin::writeStandardError(
            lines({"Invalid maximum heap size: " + firstArgument(argc, argv, "-Xmx"),
                   jvmNotCreated[0], jvmNotCreated[1]}));
        endProcess(1);
    }
    if (failure == "main-jar") {
        standin::writeStandardError(
            lines({"Error: Unable to access jarfile " + argumentAfter(argc, argv, "-jar")}));
        endProcess(1);
    }
    if (failure == "main-throws") {
        standin::writeStandardError(
            lines({"Exception in thread \"main\" java.lang.IllegalStateException: boom",
                   "\tat T.main(T.java:1)"}));
        return 1;
    }
    if (failure == "crash") {
        // Through the C runtime's text stream, which ends the lines as the
        // platform does, as the JVM's own output does.
        for (const char* text :
             {"#", "# A fatal error has been detected by the Java Runtime Environment:", "#",
              "#  Internal Error (debug.cpp:362), pid=1, tid=2",
              "#  fatal error: OutOfMemory encountered: Java heap space", "#"}) {
            std::fprintf(stdout, "%s\n", text);
        }
        endAsACrash();
    }
    standin::writeStandardError("standin: unknown STANDIN_FAIL mode '" + failure + "'\n");
    return 2;
}

} // namespace

extern "C" STANDIN_EXPORT int JLI_Launch(int argc, char** argv, int jargc, const char** jargv,
                                         int appclassc, const char** appclassv,
                                         const char* fullversion, const char* dotversion,
                                         const char* pname, const char* lname,
                                         unsigned char javaargs, unsigned char cpwildcard,
                                         unsigned char javaw, int ergo) {
    standin::prepareShutdownWork();
    std::string window;
    if (standin::envVariable("STANDIN_SHOW_WINDOW", window)) {
        standin::showWindow(window == "splash");
    }
    report(argc, argv, jargc, jargv, appclassc, appclassv, fullversion, dotversion, pname, lname,
           javaargs, cpwildcard, javaw, ergo);
    standin::runUntilShutdownWorkEnds();
    sleepIfAsked();
    writeStandardErrorIfAsked();
    std::string failure;
    if (standin::envVariable("STANDIN_FAIL", failure)) {
        return failAsTheRuntimeDoes(failure, argc, argv);
    }
    std::string code;
    const int exitCode =
        standin::envVariable("STANDIN_EXIT_CODE", code) ? std::atoi(code.c_str()) : 0;
    std::string ignored;
    if (standin::envVariable("STANDIN_EXIT_PROCESS", ignored)) {
        std::fflush(nullptr);
        std::exit(exitCode);
    }
    return exitCode;
}

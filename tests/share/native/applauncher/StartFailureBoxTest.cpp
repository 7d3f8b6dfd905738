// Tests of the failure box's words: the plain first line of each kind of failed
// start, the Java runtime's lines made fit for a box, and when a restarted
// launcher's end calls for a box.
#include "StartFailureBox.h"

#include <gtest/gtest.h>

#include "FileUtils.h"
#include "PlatformFacts.h"
#include "StartFailure.h"
#include "TestFiles.h"

namespace {

using StartFailureBox::jvmLines;

// The tests follow a failed start from the exception to the text of the box. launcherPart turns
// the exception and its message into a plain first line, a blank line and the details; jvmLines
// turns the raw error output of the Java runtime into a limited number of clean lines; compose
// joins both within the limits of the box. boxAfterChild decides from a report, the child's output
// and its exit code whether there is a box at all.
const WideString launcher =
    test::platform::absolutePath(L"/Apps/Hello/Hello") + test::platform::executableSuffix;

// Raises the error and catches it again, because launcherPart takes an exception_ptr and the
// StartFailure travels with the raised exception. The null result would be reached only if
// raiseAsStartFailure returned, and launcherPart answers null with a general first line.
std::exception_ptr failureOf(StartFailure failure, const std::string& message,
                             SysError::ErrorCode code) {
    try {
        raiseAsStartFailure(
            makeJpError(SysError(std::wostringstream(tstrings::decodeUtf8(message)), nullptr, code),
                        SourcePosition{"/src/F", "f", 1}),
            failure);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

WideString firstLine(const WideString& text) {
    // Without a line end, find gives npos and the whole text is returned.
    return text.substr(0, text.find(L'\n'));
}

TEST(StartFailureBox, TheApplicationIsNamedAfterTheLauncher) {
    EXPECT_EQ(StartFailureBox::applicationName(launcher), L"Hello");
}

TEST(StartFailureBox, EachKindOfFailureHasItsPlainFirstLine) {
    const test::TempDir dir;
    const WideString cfg = dir.write(L"Hello.cfg", "[Application\n");
    // This file is never created. The same kind of failure then reads "is missing", while the
    // existing Hello.cfg reads "cannot be read", so the words depend on whether the file is there.
    const WideString missingCfg = FileUtils::joinPath(dir.path(), L"Missing.cfg");
    struct Case {
        StartFailure failure;
        WideString line;
    };
    const Case cases[] = {
        {{StartFailure::Kind::RuntimeMissing, L"C:\\Hello\\runtime", {}},
         L"Hello cannot start: its Java runtime is missing from \"C:\\Hello\\runtime\". "
         L"Reinstall Hello to restore it."},
        {{StartFailure::Kind::ConfigurationUnusable, missingCfg, {}},
         L"Hello cannot start: its configuration file \"" + missingCfg +
             L"\" is missing. Reinstall Hello to restore it."},
        {{StartFailure::Kind::ConfigurationUnusable, cfg, {}},
         L"Hello cannot start: its configuration file \"" + cfg +
             L"\" cannot be read. Reinstall Hello to restore it."},
        {{StartFailure::Kind::JvmRefused, L"jli", {}},
         L"The Java runtime refused to start Hello, or Hello ended with an error; its words "
         L"follow. Reinstalling Hello may help; if not, tell its makers what follows."},
        {{StartFailure::Kind::InstallPathTooLong, launcher, {}, 300, 259},
         L"Hello cannot start: its path is too long (300 characters; Windows starts programs "
         L"from paths of at most 259). Move Hello into a folder with a shorter path, or install "
         L"it there."},
    };
    for (const Case& c : cases) {
        const WideString part = StartFailureBox::launcherPart(failureOf(c.failure, "M failed", 2),
                                                              L"M failed", launcher);
        EXPECT_EQ(firstLine(part), c.line);
        // From the first line end on, the part holds a blank line and then the message exactly as
        // it was passed in.
        EXPECT_EQ(part.substr(part.find(L'\n')), L"\n\nM failed");
    }
    // With no exception to tell the kind of failure, the first line stays general.
    EXPECT_EQ(firstLine(StartFailureBox::launcherPart(nullptr, L"M", launcher)),
              L"Hello could not start. Reinstalling Hello may help; the details follow.");
}

TEST(StartFailureBox, ALibraryThatDoesNotLoadNamesTheRuntimeAndFillsTheInsert) {
    const test::TempDir dir;
    // The file exists but is no library, and it lies two levels below the directory the first line
    // must name: jli.dll, then bin, then runtime. Hence the two parentPath calls below.
    const WideString library = dir.write(L"runtime/bin/jli.dll", "not a library");
    // The system's text still holds the placeholder %1, which the part must replace with the path
    // of the library.
    const WideString message = L"LoadLibraryW(" + library +
                               L") failed. System error [193](system error 193 (Bad EXE format "
                               L"for %1))";
    // The exception carries the message "x", yet the details shown come from the message argument.
    const WideString part = StartFailureBox::launcherPart(
        failureOf({StartFailure::Kind::RuntimeUnloadable, library, {}}, "x", 193), message,
        launcher);
    EXPECT_EQ(firstLine(part), L"Hello cannot start: the Java runtime in \"" +
                                   FileUtils::parentPath(FileUtils::parentPath(library)) +
                                   L"\" cannot be loaded. Reinstall Hello to repair it.");
    // Skips the first line and the two line ends after it, leaving the details.
    EXPECT_EQ(part.substr(part.find(L"\n\n") + 2),
              L"LoadLibraryW(" + library +
                  L") failed. System error [193](system error 193 (Bad EXE format for " + library +
                  L"))");
}

TEST(StartFailureBox, ControlUnitsAndUndecodableTextAreReplacedAndTabsExpanded) {
    // Little-endian UTF-16, two bytes to a character. The lengths are given because of the zero
    // bytes: 10 characters make 20 bytes and 6 make 12.
    const std::string utf16 =
        std::string("E\0r\0r\0o\0r\0:\0 \0x\0\r\0\n\0", 20) + std::string("s\0e\0c\0o\0n\0d\0", 12);
    // A single NUL in otherwise plain text becomes one replacement character; it does not make the
    // text UTF-16.
    EXPECT_EQ(jvmLines(std::string("progress\0\nError: bad", 20), "", 10),
              (std::vector<WideString>{L"progress\uFFFD", L"Error: bad"}));
    EXPECT_EQ(jvmLines(utf16, "", 10), (std::vector<WideString>{L"Error: x", L"second"}));
    // A tab fills up to the next multiple of four columns: four blanks at the start of a line, two
    // after "ab". Of the escape sequence only the control character is replaced, and "[0m" stays.
    EXPECT_EQ(jvmLines("\tat a.B.c(B.java:1)\r\nab\tc\x1b[0m", "", 10),
              (std::vector<WideString>{L"    at a.B.c(B.java:1)", L"ab  c\uFFFD[0m"}));
    EXPECT_EQ(jvmLines("Z\xc3\xb6"
                       "e \xe4\xb8\xad\n",
                       "", 10),
              std::vector<WideString>{L"Z\u00f6e \u4e2d"});
    // Lines of nothing but blanks and tabs are dropped, so such output gives no lines.
    EXPECT_TRUE(jvmLines(" \r\n\t\n\n", "", 10).empty());
}

TEST(StartFailureBox, ALongLineIsCutAndTheLauncherLineDropped) {
    const std::vector<WideString> lines =
        jvmLines(std::string(10 * 1024 * 1024, 'y') + "\n" + "Failed to launch JVM\r\n",
                 "Failed to launch JVM", 10);
    ASSERT_EQ(lines.size(), 1u);
    // The ellipsis counts toward the limit, so lineLimit - 1 characters of the line remain before
    // it.
    EXPECT_EQ(lines[0], WideString(StartFailureBox::lineLimit - 1, L'y') + L"\u2026");
    // A cut never leaves half of a character that UTF-16 writes as a pair.
    const std::vector<WideString> cutAtAPair =
        jvmLines(std::string(198, 'x') + "\xf0\x9f\x98\x80" + std::string(10, 'y'), "", 10);
    ASSERT_EQ(cutAtAPair.size(), 1u);
    // The result may hold 200 units, the last being the ellipsis. Where wchar_t has two bytes, the
    // character would take units 199 and 200, so it goes as a whole and 199 units remain. Where it
    // has four, the character fits into place 199.
    EXPECT_EQ(cutAtAPair[0],
              WideString(198, L'x') +
                  (sizeof(wchar_t) == 2 ? WideString() : tstrings::decodeUtf8("\xf0\x9f\x98\x80")) +
                  L"\u2026");
    // Only a whole line at the very end is the launcher's.
    EXPECT_EQ(jvmLines("not Failed to launch JVM\n", "Failed to launch JVM", 10),
              std::vector<WideString>{L"not Failed to launch JVM"});
}

TEST(StartFailureBox, ADeepTraceKeepsItsHeadlineAndItsEnd) {
    std::string trace =
        "INFO: starting\nException in thread \"main\" java.lang.IllegalStateException: "
        "boom\n";
    for (int i = 1; i <= 100; ++i) {
        trace += "\tat a.B.frame" + std::to_string(i) + "(B.java)\n";
    }
    const std::vector<WideString> lines = jvmLines(trace, "", 10);
    // Of the ten lines, one is the headline and one the ellipsis, which leaves eight for the end
    // of the trace: frames 93 to 100. The INFO line before the headline is not kept.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], L"Exception in thread \"main\" java.lang.IllegalStateException: boom");
    EXPECT_EQ(lines[1], L"\u2026");
    EXPECT_EQ(lines[2], L"    at a.B.frame93(B.java)");
    EXPECT_EQ(lines[9], L"    at a.B.frame100(B.java)");
}

TEST(StartFailureBox, TheWholeTextFitsTheLineLimit) {
    std::string trace;
    for (int i = 1; i <= 1000; ++i) {
        // Both limits are exceeded, 1000 lines of 1000 characters each, so the text has to be cut
        // in height and in width.
        trace += std::string(1000, 'z') + "\n";
    }
    const WideString text = StartFailureBox::compose(L"Hello could not start.\n\nM", trace, "");
    const std::vector<WideString> lines = tstrings::splitOn(text, L"\n");
    // Equality, not just an upper bound: the cut text uses all the lines the box allows.
    EXPECT_EQ(lines.size(), StartFailureBox::textLineLimit);
    for (const WideString& line : lines) {
        EXPECT_LE(line.size(), StartFailureBox::lineLimit);
    }
}

TEST(StartFailureBox, OnlyAFailedStartGetsABox) {
    // The second field is the line the launcher itself printed. It ends the child's output below
    // and must not be shown again, as the first field already carries it.
    const StartFailureBox::ChildReport report{L"The Java runtime refused to start Hello.\n\nFailed "
                                              L"to launch JVM",
                                              "Failed to launch JVM"};
    const std::string refused = "Error: Could not find or load main class x.Y\r\n"
                                "Caused by: java.lang.ClassNotFoundException: x.Y\r\n"
                                "Failed to launch JVM\r\n";
    // The phrase stands inside a log line here, not at the start of a line, so it does not count
    // as a failed start of the VM.
    const std::string logLine =
        "INFO: Error occurred during initialization of VM? no, all is well\n";
    const std::string vmInit = "Error occurred during initialization of VM\r\n"
                               "Could not reserve enough space for object heap\r\n";
    const std::string crash = "#\n# A fatal error has been detected by the Java Runtime "
                              "Environment:\n#\n";
    const std::optional<WideString> refusedBox =
        StartFailureBox::boxAfterChild(report, &refused, 1, launcher);
    ASSERT_TRUE(refusedBox);
    EXPECT_EQ(*refusedBox, report.launcherPart +
                               L"\n\nError: Could not find or load main class x.Y\nCaused by: "
                               L"java.lang.ClassNotFoundException: x.Y");
    // A report needs no output: the child's standard error may be closed.
    EXPECT_EQ(StartFailureBox::boxAfterChild(report, nullptr, 1, launcher), report.launcherPart);
    // Without a report, a box needs both signs in the output that the VM itself failed and an exit
    // code other than 0. An ordinary log line, a message about a main class, or no output at all
    // gives none, and neither does the VM's own message with exit code 0.
    EXPECT_FALSE(StartFailureBox::boxAfterChild(std::nullopt, &logLine, 3, launcher));
    EXPECT_FALSE(StartFailureBox::boxAfterChild(std::nullopt, &refused, 1, launcher));
    EXPECT_FALSE(StartFailureBox::boxAfterChild(std::nullopt, nullptr, 1, launcher));
    EXPECT_FALSE(StartFailureBox::boxAfterChild(std::nullopt, &vmInit, 0, launcher));
    const std::optional<WideString> vmBox =
        StartFailureBox::boxAfterChild(std::nullopt, &vmInit, 1, launcher);
    ASSERT_TRUE(vmBox);
    EXPECT_EQ(*vmBox, L"The Java runtime ended Hello while it was starting; its words follow. "
                      L"Check the Java options of Hello, or reinstall it.\n\n"
                      L"Error occurred during initialization of VM\n"
                      L"Could not reserve enough space for object heap");
    // The banner of a VM crash is a sign of its own, so it calls for a box without a report.
    EXPECT_TRUE(StartFailureBox::boxAfterChild(std::nullopt, &crash, 134, launcher));
}

} // namespace

// WinLauncherArgumentsTest.cpp - the command line of the GUI launcher under
// Wine: characters beyond the code page in each launcher's encoding, and command
// lines up to and past the longest one Windows takes (only Win32 specific code).
#include <gtest/gtest.h>

#include <cstddef>

#include "WinLauncherE2eFixture.h"

namespace e2e {
namespace {

// Characters beyond Windows-1252: a letter it has, one it lacks, one outside the
// Basic Multilingual Plane and a full-width quote, which a best-fit conversion
// would turn into an ASCII quote.
const std::wstring beyondAnsi = L"\u00e4\u4e2d\U0001F600\uff02";
const std::vector<std::wstring> beyondAnsiArguments = {L"\u00e4", L"\u4e2d", L"\U0001F600",
                                                       L"\uff02x\uff02", L"-Dp=C:\\\uff41pp.jar"};

std::vector<std::string> utf8(const std::vector<std::wstring>& texts) {
    std::vector<std::string> result;
    for (const std::wstring& text : texts) {
        result.push_back(e2e::toUtf8(text));
    }
    return result;
}

TEST_F(WinLauncherE2e, EachLauncherHandsOverCharactersBeyondTheCodePageInItsOwnEncoding) {
    ASSERT_EQ(GetACP(), 1252u) << "the default launcher's expected bytes are those of Windows-1252";
    const struct {
        const char* name;
        e2e::LauncherVariant variant;
        std::vector<std::string> (*encode)(const std::vector<std::wstring>&);
        const char* letter;
    } launchers[] = {{"default", e2e::LauncherVariant::Default, ansi, "\xe4"},
                     {"utf8", e2e::LauncherVariant::Utf8, utf8, "\xc3\xa4"}};
    for (const auto& launcher : launchers) {
        SCOPED_TRACE(launcher.name);
        const LauncherImage unicodeImage{
            ImagePlace(L"Hello", temp / (fromUtf8(launcher.name) + L" " + beyondAnsi),
                       launcherProgram(launcher.variant))};
        unicodeImage.writeConfig(classPathConfig);
        const std::unique_ptr<StartedProcess> started =
            startProgram(unicodeImage.launcher().wstring(), beyondAnsiArguments);
        ASSERT_TRUE(started->waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
        EXPECT_EQ(started->exitCode(), 0u) << started->standardError();
        const StandinReport result = report();
        ASSERT_FALSE(result.empty()) << "the Java side never ran";
        EXPECT_NE(result.processId(), started->id()) << "no restart";
        const std::vector<std::string> arguments = result.arguments();
        EXPECT_EQ(arguments, launcher.encode(classPathArguments(unicodeImage.launcher().wstring(),
                                                                beyondAnsiArguments)));
        // The application arguments come last; each holds its own bytes.
        ASSERT_GE(arguments.size(), beyondAnsiArguments.size());
        const std::vector<std::string> applicationArguments(
            arguments.end() - static_cast<std::ptrdiff_t>(beyondAnsiArguments.size()),
            arguments.end());
        EXPECT_EQ(applicationArguments[0], launcher.letter);
        if (launcher.variant == e2e::LauncherVariant::Default) {
            EXPECT_EQ(applicationArguments[1], "?");
            EXPECT_FALSE(applicationArguments[2].empty());
            EXPECT_EQ(applicationArguments[2].find_first_not_of('?'), std::string::npos);
            EXPECT_EQ(applicationArguments[3], "?x?");
            EXPECT_EQ(applicationArguments[4], "-Dp=C:\\?pp.jar");
        } else {
            EXPECT_EQ(applicationArguments[1], "\xe4\xb8\xad");
            EXPECT_EQ(applicationArguments[2], "\xf0\x9f\x98\x80");
            EXPECT_EQ(applicationArguments[3], "\xef\xbc\x82x\xef\xbc\x82");
            EXPECT_EQ(applicationArguments[4], "-Dp=C:\\\xef\xbd\x81pp.jar");
        }
    }
}

// The longest command line Windows takes, without its terminating zero.
constexpr size_t longestCommandLine = 32766;

TEST_F(WinLauncherE2e, CommandLineAtTheLimitReachesTheRestartedChildWhole) {
    image.writeConfig(classPathConfig);
    // Plain words and words with a blank: the restart writes them as they come.
    std::vector<std::wstring> arguments;
    size_t length = e2e::commandLine(image.launcher().wstring(), {}).size();
    while (length + 1000 < longestCommandLine) {
        arguments.push_back(arguments.size() % 5 == 0 ? L"two words" : L"w");
        // The argument and the blank before it.
        length += e2e::commandLine(L"", {arguments.back()}).size();
    }
    arguments.push_back(std::wstring(longestCommandLine - length - 1, L'f'));
    ASSERT_EQ(e2e::commandLine(image.launcher().wstring(), arguments).size(), longestCommandLine);
    expectRestartedChildGot(*run(arguments), arguments);
}

TEST_F(WinLauncherE2e, EightThousandQuotesReachTheRestartedChild) {
    image.writeConfig(classPathConfig);
    // Each argument a lone quote, written escaped: about 24,000 characters. Quoted
    // whole, as in "\"", they would not fit into a command line.
    std::wstring given = L"\"" + image.launcher().wstring() + L"\"";
    for (int i = 0; i < 8000; ++i) {
        given += L" \\\"";
    }
    DeleteFileW(reportPath.c_str());
    StartedProcess launcher(image.launcher().wstring(), e2e::CommandLineText{given}, environment,
                            workDir, outputDir);
    ASSERT_TRUE(launcher.waitForExit(e2e::waitLimitMs)) << "the launcher did not end";
    expectRestartedChildGot(launcher, std::vector<std::wstring>(8000, L"\""));
}

TEST_F(WinLauncherE2eGui, CommandLinePastTheLimitAfterQuotingFailsWithAMessage) {
    image.writeConfig(classPathConfig);
    // "x y" and 20 backslashes, written with the blank alone in quotes; the
    // restart encloses the whole argument, which doubles the backslashes before
    // the closing quote.
    const std::wstring backslashes(20, L'\\');
    const std::wstring program = L"\"" + image.launcher().wstring() + L"\"";
    std::wstring given = program;
    std::wstring restart = program;
    for (int i = 0; i < 1000; ++i) {
        given += L" x\" \"y" + backslashes;
        restart += L" \"x y" + backslashes + backslashes + L"\"";
    }
    ASSERT_LE(given.size(), longestCommandLine);
    ASSERT_GT(restart.size(), longestCommandLine);
    DeleteFileW(reportPath.c_str());
    StartedProcess launcher(image.launcher().wstring(), e2e::CommandLineText{given}, environment,
                            workDir, outputDir);
    std::wstring failure;
    const std::vector<SeenBox> boxes = e2e::closeMessageBoxesUntilExit(launcher, failure);
    ASSERT_TRUE(failure.empty()) << e2e::toUtf8(failure);
    const std::wstring message = L"Cannot start \"" + image.launcher().wstring() +
                                 L"\": its command line would be " +
                                 std::to_wstring(restart.size()) +
                                 L" characters long, more than the 32766 that Windows allows";
    EXPECT_EQ(launcher.exitCode(), 1u);
    EXPECT_EQ(launcher.standardError(), e2e::toUtf8(message) + "\r\n");
    ASSERT_EQ(boxes.size(), 1u) << describe(boxes);
    EXPECT_EQ(boxes[0].text, boxText(couldNotStart, message));
    EXPECT_EQ(boxes[0].processId, launcher.id());
    EXPECT_TRUE(report().empty()) << "the Java side ran";
}

} // namespace
} // namespace e2e

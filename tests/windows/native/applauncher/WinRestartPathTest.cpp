// Tests of the path by which a launcher beyond MAX_PATH starts itself again.
#include "WinRestartPath.h"

#include <gtest/gtest.h>

#include "StartFailure.h"
#include "TestFiles.h"
#include "WinSysInfo.h"

namespace {

// Pins how a launcher picks the path for its second start: choose() keeps a path that fits into
// RestartPath::longest, takes the short form of a longer one, and raises an InstallPathTooLong
// failure when there is no shorter form. The first tests pass both forms as plain text; the last
// two create a deep file and work with its real short form. longPath has 3 + 300 + 10 = 313
// characters, the length that the error test expects back.
const WideString longPath = L"C:\\" + WideString(300, L'a') + L"\\Hello.exe";

TEST(WinRestartPath, APathCreateProcessTakesIsKept) {
    // The drive prefix takes 3 characters, so the whole path has exactly the longest length
    // allowed, 259. It is kept although a short form is on offer.
    const WideString atTheLimit = L"C:\\" + WideString(RestartPath::longest - 3, L'b');
    EXPECT_EQ(RestartPath::choose(L"C:\\Apps\\Hello.exe", L""), L"C:\\Apps\\Hello.exe");
    EXPECT_EQ(RestartPath::choose(atTheLimit, L"C:\\X~1"), atTheLimit);
}

TEST(WinRestartPath, ALongerPathRestartsByItsShortForm) {
    EXPECT_EQ(RestartPath::choose(longPath, L"C:\\AAAAAA~1\\Hello.exe"),
              L"C:\\AAAAAA~1\\Hello.exe");
}

TEST(WinRestartPath, WithoutAShortFormTheInstallPathIsTooLong) {
    // Two ways of having no short form: an empty text, and a "short" form that is the long path
    // itself and so gains nothing.
    for (const WideString& shortForm : {WideString(), longPath}) {
        try {
            RestartPath::choose(longPath, shortForm);
            FAIL() << "nothing raised";
        } catch (const JpError<std::runtime_error>& error) {
            EXPECT_EQ(std::string(error.plainMessage()),
                      "Cannot start \"" + tstrings::encodeUtf8(longPath) +
                          "\" again: its path is 313 characters long, more than the 259 from "
                          "which Windows starts a program, and it has no short form");
            const std::optional<StartFailure> failure = findStartFailure(error);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind, StartFailure::Kind::InstallPathTooLong);
            EXPECT_EQ(failure->length, 313u);
            EXPECT_EQ(failure->limit, 259u);
        }
    }
}

TEST(WinRestartPath, TheShortFormOfADeepFileIsShortEnough) {
    const test::TempDir dir;
    WideString relative;
    // Each round adds 29 characters. A temporary directory of 40 needs nine rounds: 40 + 261 = 301
    // ends the loop, well beyond the limit before the file name is added.
    while (dir.path().size() + relative.size() <= 300) {
        relative += L"a-directory-with-a-long-name\\";
    }
    const WideString file = dir.write(relative + L"Hello.exe", "x");
    ASSERT_GT(file.size(), RestartPath::longest);
    const WideString shortForm = RestartPath::shortFormOf(file);
    ASSERT_FALSE(shortForm.empty()) << "no short form";
    EXPECT_LE(shortForm.size(), RestartPath::longest);
    EXPECT_EQ(RestartPath::choose(file, shortForm), shortForm);
}

// The launcher restarted by the short form knows itself by the long path again,
// the one its restarter wrote into the restart mark and gave the Java side.
TEST(WinRestartPath, TheShortFormOfADeepFileLeadsBackToItsLongPath) {
    const test::TempDir dir;
    WideString relative;
    while (dir.path().size() + relative.size() <= 300) {
        relative += L"a-directory-with-a-long-name\\";
    }
    // This file name is longer than 8.3 allows, unlike Hello.exe, so the last component has to be
    // restored as well as the directories.
    const WideString file = dir.write(relative + L"A Launcher With A Long Name.exe", "x");
    const WideString shortForm = RestartPath::shortFormOf(file);
    ASSERT_LE(shortForm.size(), RestartPath::longest) << "no short form";
    EXPECT_EQ(SysInfo::withLongNames(shortForm), file);
}

} // namespace

// Tests of the pipe that carries a restarted launcher's standard error to the
// waiting launcher: what it keeps, what a box shows of it, and how parent and
// child agree on it.
#include "WinChildErrorCapture.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "SysInfo.h"

namespace {

const WideString markerVariable = L"TARVIK_LAUNCHER_ERROR_PIPE";

// WriteFile may take fewer bytes than offered, so the loop goes on from the first unwritten byte.
// A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
void writeAll(HANDLE handle, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        DWORD count = 0;
        ASSERT_TRUE(WriteFile(handle, bytes.data() + written,
                              static_cast<DWORD>(bytes.size() - written), &count, nullptr));
        written += count;
    }
}

// Puts another handle in as this process's standard error for the life of the
// object.
class StandardErrorGuard {
public:
    // The old handle is read in the initializer, before the body replaces it. The guard closes
    // neither handle, so the replacement stays its owner's to close.
    explicit StandardErrorGuard(HANDLE replacement) : saved(GetStdHandle(STD_ERROR_HANDLE)) {
        SetStdHandle(STD_ERROR_HANDLE, replacement);
    }
    ~StandardErrorGuard() { SetStdHandle(STD_ERROR_HANDLE, saved); }
    StandardErrorGuard(const StandardErrorGuard&) = delete;
    StandardErrorGuard& operator=(const StandardErrorGuard&) = delete;

private:
    HANDLE saved;
};

TEST(WinChildErrorCapture, KeepsWhatTheChildWroteAndMarksTheEnvironmentWithItsEnd) {
    test::EnvGuard env;
    env.unset(markerVariable);
    const std::unique_ptr<ChildErrorCapture> capture = ChildErrorCapture::create();
    ASSERT_TRUE(capture);
    // The mark is the handle's value as a decimal number, which the child can compare with its own
    // standard error.
    EXPECT_EQ(SysInfo::envVariable(markerVariable),
              std::to_wstring(reinterpret_cast<std::uintptr_t>(capture->childEnd())));
    writeAll(capture->childEnd(), "Error: Could not find or load main class x.Y\r\n");
    EXPECT_EQ(capture->finish(), "Error: Could not find or load main class x.Y\r\n");
}

TEST(WinChildErrorCapture, ANeverEndingWriterIsDrainedAndOnlyTheEndIsKeptFromALineStart) {
    test::EnvGuard env;
    env.unset(markerVariable);
    const std::unique_ptr<ChildErrorCapture> capture = ChildErrorCapture::create();
    ASSERT_TRUE(capture);
    // Sixteen times the pipe's buffer: without the drain the writes would block.
    std::string lines;
    for (int i = 0; i < 20000; ++i) {
        // A line takes 18 to 22 bytes: "line ", one to five digits, a blank, five two-byte letters
        // and the line end.
        lines += "line " + std::to_string(i) + " \xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\n";
    }
    writeAll(capture->childEnd(), lines);
    const std::string kept = capture->finish();
    EXPECT_LE(kept.size(), ChildErrorCapture::keptBytes);
    // Dropping a cut first line costs at most one line of 22 bytes, well within the 64 allowed
    // here. A larger loss would mean that whole lines went missing.
    EXPECT_GT(kept.size(), ChildErrorCapture::keptBytes - 64);
    EXPECT_EQ(kept.rfind("line ", 0), 0u);
    // What is kept must equal the tail of the input byte for byte, so nothing may be lost or
    // reordered in the middle.
    EXPECT_EQ(lines.compare(lines.size() - kept.size(), kept.size(), kept), 0);
}

TEST(WinChildErrorCapture, FinishAfterTheChildsEndClosedReturnsEverything) {
    test::EnvGuard env;
    env.unset(markerVariable);
    const std::unique_ptr<ChildErrorCapture> capture = ChildErrorCapture::create();
    ASSERT_TRUE(capture);
    writeAll(capture->childEnd(), "first\n");
    writeAll(capture->childEnd(), "second\n");
    // As after the child started: no writer is left, the pipe is broken.
    capture->childStarted();
    EXPECT_EQ(capture->childEnd(), nullptr);
    EXPECT_EQ(capture->finish(), "first\nsecond\n");
}

// One input of lastLines with the text expected from it; the name identifies the case when a check
// fails.
struct LinesCase {
    const char* name;
    std::string captured;
    WideString shown;
};

TEST(WinChildErrorCapture, TheBoxShowsTheLastLinesWithoutLineEnds) {
    ASSERT_EQ(GetACP(), 1252u) << "the ANSI case expects Windows-1252";
    std::string many;
    WideString lastOfMany;
    for (int i = 1; i <= 40; ++i) {
        many += "at frame " + std::to_string(i) + "\r\n";
        // Of 40 lines the last 25 are expected, frames 16 to 40. The line break goes before each
        // one except frame 16, so the text neither starts nor ends with one.
        if (i > 15) {
            lastOfMany += (i > 16 ? L"\n" : L"") + (L"at frame " + std::to_wstring(i));
        }
    }
    // Some literals are split after a hex escape because a following "e" would be read as another
    // hex digit. The last case mixes encodings: the byte F6 is no valid UTF-8 and must be read as
    // ANSI, while C3 B6 in the next line must still become one letter, so one encoding for the
    // whole text would not do.
    const LinesCase cases[] = {
        {"nothing", "", L""},
        {"blanks and line ends only", " \r\n\t\n\n", L""},
        {"one line without an end", "Unrecognized option: -Xbad", L"Unrecognized option: -Xbad"},
        {"CR LF lines and trailing empty lines",
         "Error occurred during initialization of boot layer\r\n"
         "java.lang.module.FindException: Module x not found\r\n\r\n  \r\n",
         L"Error occurred during initialization of boot layer\n"
         L"java.lang.module.FindException: Module x not found"},
        {"more lines than a box shows", many, lastOfMany},
        {"UTF-8",
         "Z\xc3\xb6"
         "e \xe4\xb8\xad\n",
         L"Z\u00f6e \u4e2d"},
        {"the ANSI code page",
         "Z\xf6"
         "e\r\n",
         L"Z\u00f6e"},
        {"the runtime's ANSI line, then the launcher's UTF-8 one",
         "Error: Unable to access jarfile C:\\Z\xf6"
         "e\\a.jar\r\nFailed in Z\xc3\xb6"
         "e\r\n",
         L"Error: Unable to access jarfile C:\\Z\u00f6e\\a.jar\nFailed in Z\u00f6e"},
    };
    for (const LinesCase& c : cases) {
        EXPECT_EQ(ChildErrorCapture::lastLines(c.captured), c.shown) << c.name;
    }
}

TEST(WinChildErrorCapture, StandardErrorIsUsableUnlessItIsMissing) {
    // Holds only if the test program itself was started with a standard error.
    EXPECT_TRUE(ChildErrorCapture::hasUsableStandardError());
    {
        const StandardErrorGuard none(nullptr);
        EXPECT_FALSE(ChildErrorCapture::hasUsableStandardError());
    }
    {
        const StandardErrorGuard invalid(INVALID_HANDLE_VALUE);
        EXPECT_FALSE(ChildErrorCapture::hasUsableStandardError());
    }
}

TEST(WinChildErrorCapture, ChildKnowsItsStandardErrorIsTheParentsPipeOnlyByTheMarkedHandle) {
    test::EnvGuard env;
    env.unset(markerVariable);
    const std::unique_ptr<ChildErrorCapture> capture = ChildErrorCapture::create();
    ASSERT_TRUE(capture);
    // Saved because the first check below removes the variable, and a later step needs the same
    // mark again.
    const WideString marker = SysInfo::envVariable(markerVariable);
    {
        const StandardErrorGuard pipe(capture->childEnd());
        EXPECT_TRUE(ChildErrorCapture::standardErrorIsParentsPipe());
        // The mark is gone: the Java application does not inherit it.
        EXPECT_FALSE(SysInfo::hasEnvVariable(markerVariable));
        // Standard error is still the pipe here; the answer changes only because the first call
        // used up the mark.
        EXPECT_FALSE(ChildErrorCapture::standardErrorIsParentsPipe());
    }
    // Another standard error than the marked handle.
    env.set(markerVariable, marker);
    // The guard has ended, so the mark is right but standard error is the original handle again.
    // The mark is removed even when the answer is no.
    EXPECT_FALSE(ChildErrorCapture::standardErrorIsParentsPipe());
    EXPECT_FALSE(SysInfo::hasEnvVariable(markerVariable));
    // A mark that names no handle.
    const StandardErrorGuard pipe(capture->childEnd());
    // With the pipe as standard error once more, only the unreadable mark can make the answer no.
    env.set(markerVariable, L"not a handle");
    EXPECT_FALSE(ChildErrorCapture::standardErrorIsParentsPipe());
    EXPECT_FALSE(SysInfo::hasEnvVariable(markerVariable));
}

} // namespace

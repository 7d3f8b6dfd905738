// Tests of the pipe that carries a restarted launcher's standard error to the
// waiting launcher: what it keeps, and what a box shows of it in the ANSI code
// page.
#include "WinRestartCapture.h"

#include <gtest/gtest.h>

#include "WinStartFailureBox.h"

namespace {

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
    explicit StandardErrorGuard(HANDLE replacement) : saved(GetStdHandle(STD_ERROR_HANDLE)) {
        SetStdHandle(STD_ERROR_HANDLE, replacement);
    }
    ~StandardErrorGuard() { SetStdHandle(STD_ERROR_HANDLE, saved); }
    StandardErrorGuard(const StandardErrorGuard&) = delete;
    StandardErrorGuard& operator=(const StandardErrorGuard&) = delete;

private:
    HANDLE saved;
};

TEST(WinRestartCapture, KeepsWhatTheChildWrote) {
    const std::unique_ptr<ChildErrorCapture> capture = ChildErrorCapture::create();
    ASSERT_TRUE(capture);
    writeAll(capture->childEnd(), "Error: Could not find or load main class x.Y\r\n");
    EXPECT_EQ(capture->finish(), "Error: Could not find or load main class x.Y\r\n");
}

TEST(WinRestartCapture, ANeverEndingWriterIsDrainedAndOnlyTheEndIsKeptFromALineStart) {
    const std::unique_ptr<ChildErrorCapture> capture = ChildErrorCapture::create();
    ASSERT_TRUE(capture);
    // Sixteen times the pipe's buffer: without the drain the writes would block.
    std::string lines;
    for (int i = 0; i < 20000; ++i) {
        lines += "line " + std::to_string(i) + " \xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\n";
    }
    writeAll(capture->childEnd(), lines);
    const std::string kept = capture->finish();
    EXPECT_LE(kept.size(), ChildErrorCapture::keptBytes);
    EXPECT_GT(kept.size(), ChildErrorCapture::keptBytes - 64);
    EXPECT_EQ(kept.rfind("line ", 0), 0u);
    EXPECT_EQ(lines.compare(lines.size() - kept.size(), kept.size(), kept), 0);
}

TEST(WinRestartCapture, FinishAfterTheChildsEndClosedReturnsEverything) {
    const std::unique_ptr<ChildErrorCapture> capture = ChildErrorCapture::create();
    ASSERT_TRUE(capture);
    writeAll(capture->childEnd(), "first\n");
    writeAll(capture->childEnd(), "second\n");
    // As after the child started: no writer is left, the pipe is broken.
    capture->childStarted();
    EXPECT_EQ(capture->childEnd(), nullptr);
    EXPECT_EQ(capture->finish(), "first\nsecond\n");
}

// The Java runtime writes to a pipe in the ANSI code page, the launcher in UTF-8;
// the box reads each line in the one it is valid in.
TEST(WinRestartCapture, TheBoxReadsALineOfTheAnsiCodePageAsSuch) {
    ASSERT_EQ(GetACP(), 1252u) << "the case expects Windows-1252";
    const std::string captured = "Error: Unable to access jarfile C:\\Z\xf6"
                                 "e\\a.jar\r\nFailed in Z\xc3\xb6"
                                 "e\r\n";
    EXPECT_EQ(StartFailureBox::jvmLines(captured, "", 10),
              (std::vector<WideString>{L"Error: Unable to access jarfile C:\\Z\u00f6e\\a.jar",
                                       L"Failed in Z\u00f6e"}));
}

TEST(WinRestartCapture, StandardErrorIsUsableUnlessItIsMissing) {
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

} // namespace

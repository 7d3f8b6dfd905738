// Tests of UTF-8 text written to a C library stream: bytes go to a file or a
// device that is no console as they are (the console itself is tested in
// tests/windows/gui).
#include "WinConsoleOutput.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

TEST(ConsoleOutput, TextToAFileIsWrittenByteForByte) {
    const test::TempDir temp;
    const WideString path = temp.path() + L"\\out.txt";
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    // A letter split over two writes, and bytes that are no UTF-8 at all.
    EXPECT_TRUE(ConsoleOutput::writeUtf8(file, "gr\xc3"));
    EXPECT_TRUE(ConsoleOutput::writeUtf8(file, "\xbc\xc3\x9f"));
    EXPECT_TRUE(ConsoleOutput::writeUtf8(file, "e \xff\n"));
    std::fclose(file);
    std::ifstream in(temp.fsPath() / "out.txt", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "gr\xc3\xbc\xc3\x9f"
                       "e \xff\n");
}

// NUL is a character device like a console, but no console: the bytes go to it.
TEST(ConsoleOutput, DeviceThatIsNoConsoleTakesTheBytes) {
    std::FILE* file = _wfopen(L"NUL", L"wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(ConsoleOutput::writeUtf8(file, "gr\xc3\xbc\xc3\x9f\n"));
    std::fclose(file);
}

} // namespace

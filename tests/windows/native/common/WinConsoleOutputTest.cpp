// Tests of the UTF-8 stream over a C library stream: bytes go to a file as they
// come; where a UTF-8 sequence ends is what decides how much of the text can go to
// a console (the console itself is tested in tests/windows/gui).
#include "WinConsoleOutput.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace {

TEST(ConsoleOutput, IncompleteUtf8TailIsTheStartOfASequenceThatHasNotEnded) {
    const struct {
        const char* bytes;
        size_t tail;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"gr\xc3\xbc", 0},        // a two-byte letter, whole
        {"gr\xc3", 1},            // its first byte
        {"\xe4\xb8\xad", 0},      // a three-byte letter, whole
        {"a\xe4\xb8", 2},         // two of its three bytes
        {"a\xe4", 1},             // one of them
        {"\xf0\x9f\x98\x80", 0},  // four bytes, whole
        {"\xf0\x9f\x98", 3},      // three of four
        {"\x80\x80", 0},          // continuations without a start: malformed, complete
        {"\xc3\xbc\x80", 0},      // a continuation too many
        {"\xf8\x80", 0},          // no sequence starts with 0xF8
        {"x\xe4\xb8\xad\xc3", 1}, // the letter before is whole, the last one not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(ConsoleOutput::incompleteUtf8Tail(c.bytes), c.tail);
    }
}

TEST(ConsoleOutput, StreamOverAFileWritesEveryByteAsItComes) {
    const test::TempDir temp;
    const WideString path = temp.path() + L"\\out.txt";
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::ostream& stream = ConsoleOutput::utf8StreamOver(file);
    // A letter split over two writes, and bytes that are no UTF-8 at all.
    stream << "gr\xc3"
           << "\xbc\xc3\x9f"
           << "e \xff";
    stream.put('\n');
    stream.flush();
    EXPECT_TRUE(stream.good());
    std::fclose(file);
    std::ifstream in(temp.fsPath() / "out.txt", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "gr\xc3\xbc\xc3\x9f"
                       "e \xff\n");
}

// NUL is a character device like a console, but no console: the bytes go to it.
TEST(ConsoleOutput, StreamOverADeviceThatIsNoConsoleTakesTheBytes) {
    std::FILE* file = _wfopen(L"NUL", L"wb");
    ASSERT_NE(file, nullptr);
    std::ostream& stream = ConsoleOutput::utf8StreamOver(file);
    stream << "gr\xc3\xbc\xc3\x9f" << std::endl;
    EXPECT_TRUE(stream.good());
    std::fclose(file);
}

} // namespace

// Tests of the reading of what another process wrote or reported: lines decoded,
// tidied and bounded, whatever the bytes.
#include "WinCapturedText.h"

#include <gtest/gtest.h>

namespace {

TEST(CapturedText, AReportedTextIsBoundedInLinesAndInLength) {
    std::string many;
    for (int i = 0; i < 1300; ++i) {
        many += "line " + std::to_string(i) + "\n";
    }
    const WideString text = CapturedText::boundedText(many, 20);
    const std::vector<WideString> lines = tstrings::splitOn(text, L"\n");
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front(), L"line 0");
    EXPECT_EQ(lines[18], L"line 18");
    EXPECT_EQ(lines.back(), L"\u2026");
    EXPECT_EQ(CapturedText::boundedText(std::string(65520, 'x'), 20),
              WideString(CapturedText::lineLimit - 1, L'x') + L"\u2026");
    EXPECT_EQ(CapturedText::boundedText("one\r\n\ttwo\r\n", 20), L"one\n    two");
}

// Bytes that are not UTF-8 are read in the ANSI code page, never dropped.
TEST(CapturedText, TextThatIsNotUtf8IsNotLost) {
    const WideString text = CapturedText::boundedText("caf\xe9 \xff\n", 20);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.substr(0, 3), L"caf");
}

TEST(CapturedText, OnlyTheWholeLastLineIsTakenOff) {
    EXPECT_EQ(CapturedText::withoutLastLine("a\nFailed\r\n", "Failed"), "a\n");
    EXPECT_EQ(CapturedText::withoutLastLine("a\nnot Failed\n", "Failed"), "a\nnot Failed\n");
    EXPECT_EQ(CapturedText::withoutLastLine("a\nFailed\n", ""), "a\nFailed\n");
}

} // namespace

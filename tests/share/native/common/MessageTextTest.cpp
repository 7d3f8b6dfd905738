// Tests of the text that records and error messages are composed in: each piece
// comes out as a wide stream in its default format writes it.
#include "MessageText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace {

template <class Piece> WideString composed(const Piece& piece) {
    MessageText text;
    text << piece;
    return text.str();
}

template <class Piece> WideString streamed(const Piece& piece) {
    std::wostringstream stream;
    stream << piece;
    return stream.str();
}

// Each integer in decimal, with "-" before a negative one and nothing before
// others, at the limits of every width, the same as the stream writes.
TEST(MessageText, IntegersOfEveryWidthAsTheStreamWritesThem) {
    EXPECT_EQ(composed(0), L"0");
    EXPECT_EQ(composed(-1), L"-1");
    EXPECT_EQ(composed(short(-32768)), L"-32768");
    EXPECT_EQ(composed(static_cast<unsigned short>(65535)), L"65535");
    EXPECT_EQ(composed(INT_MIN), L"-2147483648");
    EXPECT_EQ(composed(INT_MAX), L"2147483647");
    EXPECT_EQ(composed(4000000000u), L"4000000000");
    EXPECT_EQ(composed(LLONG_MIN), L"-9223372036854775808");
    EXPECT_EQ(composed(LLONG_MAX), L"9223372036854775807");
    EXPECT_EQ(composed(ULLONG_MAX), L"18446744073709551615");
    EXPECT_EQ(composed(std::int32_t(-3)), streamed(std::int32_t(-3)));
    EXPECT_EQ(composed(std::uint32_t(4294967295u)), streamed(std::uint32_t(4294967295u)));
    EXPECT_EQ(composed(std::int64_t(-1234567890123)), streamed(std::int64_t(-1234567890123)));
    EXPECT_EQ(composed(std::uint64_t(1234567890123)), streamed(std::uint64_t(1234567890123)));
    EXPECT_EQ(composed(size_t(62)), streamed(size_t(62)));
    // A wide stream has no character form for signed and unsigned char.
    EXPECT_EQ(composed(static_cast<unsigned char>(0xE9)), L"233");
    EXPECT_EQ(composed(static_cast<signed char>(-5)), L"-5");
    EXPECT_EQ(composed(std::uint8_t(200)), streamed(std::uint8_t(200)));
    EXPECT_EQ(composed(std::int8_t(-100)), streamed(std::int8_t(-100)));
    EXPECT_EQ(composed(long(-5)), streamed(long(-5)));
    EXPECT_EQ(composed(ULONG_MAX), streamed(ULONG_MAX));
    EXPECT_EQ(composed(LONG_MIN), streamed(LONG_MIN));
}

// Zeros before a number up to the width, as printf's "%04u" writes it; a longer
// number is written whole.
TEST(MessageText, ZeroPaddedNumbersAsPrintfWritesThem) {
    const struct {
        unsigned long long value;
        unsigned width;
        const wchar_t* expected;
    } cases[] = {
        {7, 2, L"07"},
        {42, 3, L"042"},
        {987, 4, L"0987"},
        {0, 3, L"000"},
        {0, 0, L"0"},
        {12345, 4, L"12345"},
        {2024, 4, L"2024"},
        {5, 1, L"5"},
        {18446744073709551615ull, 22, L"0018446744073709551615"},
    };
    for (const auto& c : cases) {
        MessageText text;
        text << ZeroPadded{c.value, c.width};
        EXPECT_EQ(text.str(), c.expected) << c.value << " " << c.width;
        EXPECT_EQ(text.str(), tstrings::formatText(L"%0*llu", int(c.width), c.value));
    }
}

enum Plain { PlainZero, PlainOne, PlainTwo };

TEST(MessageText, BoolAndUnscopedEnumerationsAsNumbers) {
    EXPECT_EQ(composed(true), L"1");
    EXPECT_EQ(composed(false), L"0");
    EXPECT_EQ(composed(true), streamed(true));
    EXPECT_EQ(composed(PlainTwo), L"2");
    EXPECT_EQ(composed(PlainTwo), streamed(PlainTwo));
}

// A pointer in the form of this build's C++ library: GCC's writes "0x" and
// lower-case digits ("0" for null), LLVM's the C library's "%p".
TEST(MessageText, PointersAsTheStreamWritesThem) {
    int object = 0;
    const void* pointers[] = {&object, nullptr, reinterpret_cast<const void*>(std::uintptr_t(1)),
                              reinterpret_cast<const void*>(std::uintptr_t(0xabcdef)),
                              reinterpret_cast<const void*>(UINTPTR_MAX)};
    for (const void* pointer : pointers) {
        EXPECT_EQ(composed(pointer), streamed(pointer)) << streamed(pointer);
    }
    // A pointer to non-constant data and a handle-like void* take the same form.
    void* mutablePointer = &object;
    EXPECT_EQ(composed(mutablePointer), streamed(mutablePointer));
    int* typed = &object;
    EXPECT_EQ(composed(typed), streamed(typed));
}

// Narrow text is widened byte by byte: every byte value keeps its number.
TEST(MessageText, NarrowTextIsWidenedByteByByte) {
    EXPECT_EQ(composed("ASCII text"), L"ASCII text");
    EXPECT_EQ(composed(std::string("a\0b", 3)), WideString(L"a\0b", 3));
    EXPECT_EQ(composed(std::string_view("view", 2)), L"vi");
    EXPECT_EQ(composed("\xC3\xA4"), WideString(L"\u00c3\u00a4"));
    EXPECT_EQ(composed('x'), L"x");
    EXPECT_EQ(composed(static_cast<const char*>(nullptr)), L"");
}

TEST(MessageText, WideTextAsItIs) {
    EXPECT_EQ(composed(L"wide \u20ac"), L"wide \u20ac");
    EXPECT_EQ(composed(WideString(L"x\0y", 3)), WideString(L"x\0y", 3));
    EXPECT_EQ(composed(std::wstring_view(L"abc", 2)), L"ab");
    EXPECT_EQ(composed(L'\u00e4'), L"\u00e4");
    wchar_t buffer[] = L"mutable";
    EXPECT_EQ(composed(buffer), L"mutable");
    EXPECT_EQ(composed(static_cast<const wchar_t*>(nullptr)), L"");
}

TEST(MessageText, PiecesFollowEachOtherAndTheTextCanBeTaken) {
    MessageText text;
    text << L"CreateProcess" << "[" << 3 << L"]" << '(' << L'x' << std::string(", ") << -2 << L")";
    EXPECT_EQ(text.str(), L"CreateProcess[3](x, -2)");
    EXPECT_EQ(text.view(), std::wstring_view(L"CreateProcess[3](x, -2)"));
    const WideString long_(1000, L'q');
    text << long_;
    EXPECT_EQ(text.str().size(), 23u + 1000u);
    const WideString taken = text.take();
    EXPECT_EQ(taken.substr(0, 13), L"CreateProcess");
    EXPECT_TRUE(text.str().empty());
}

} // namespace

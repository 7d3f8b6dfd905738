// Tests of the text conversions and operations shared by every platform.
#include "tstrings.h"

#include <gtest/gtest.h>

namespace {

TEST(Tstrings, EmptyTextsConvertToEmptyTexts) {
    EXPECT_EQ(tstrings::encodeUtf8(L""), "");
    EXPECT_EQ(tstrings::decodeUtf8(""), L"");
    EXPECT_EQ(tstrings::encodeAnsi(L""), "");
}

TEST(Tstrings, Utf8RoundTripKeepsEveryCharacter) {
    // The characters take 1, 2, 3, 4 and 1 bytes in UTF-8, 11 in all, so each encoded length
    // occurs. Where wchar_t has 16 bits, the fourth character is a surrogate pair that must become
    // one sequence of four bytes.
    const WideString text = L"a\u00e4\u20ac\U0001F600z";
    const std::string bytes = tstrings::encodeUtf8(text);
    EXPECT_EQ(bytes, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(tstrings::decodeUtf8(bytes), text);
}

// In order: a byte that UTF-8 never uses, a lead byte without its continuation, an overlong form
// of "/", an encoded surrogate, a value above U+10FFFF, and a stray continuation byte. One bad
// byte empties the whole result, so even the "ok" in the last text is lost. The first literal is
// split because the "b" would otherwise be read as another digit of the hex escape.
TEST(Tstrings, MalformedUtf8DecodesToEmptyText) {
    for (const char* bytes : {"a\xFF"
                              "b",
                              "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ok\x80"}) {
        EXPECT_EQ(tstrings::decodeUtf8(bytes), L"") << bytes;
    }
}

TEST(Tstrings, EmbeddedNulSurvivesBothWays) {
    // The explicit length is needed, since a string built from the pointer alone would end at the
    // zero and hold only "a".
    const WideString text(L"a\0b", 3);
    const std::string bytes = tstrings::encodeUtf8(text);
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes[1], '\0');
    EXPECT_EQ(tstrings::decodeUtf8(bytes), text);
}

TEST(Tstrings, AsciiPassesThroughAnsiUnchanged) {
    EXPECT_EQ(tstrings::encodeAnsi(L"-Dx=1 C:/a b"), "-Dx=1 C:/a b");
}

struct SplitCase {
    const wchar_t* text;
    const wchar_t* delimiter;
    StringArray pieces;
};

TEST(Tstrings, SplitOnKeepsEmptyPieces) {
    // Each delimiter found adds a piece, so "a;;b;" with three of them gives four, two of them
    // empty. An empty text or an empty delimiter gives no pieces at all. Matches are taken from
    // the front without overlap: ":::" split on "::" leaves an empty piece and ":".
    const SplitCase cases[] = {
        {L"a;;b;", L";", {L"a", L"", L"b", L""}},
        {L";", L";", {L"", L""}},
        {L"abc", L";", {L"abc"}},
        {L"", L";", {}},
        {L"abc", L"", {}},
        {L"a::b:c", L"::", {L"a", L"b:c"}},
        {L":::", L"::", {L"", L":"}},
        {L"aXbxc", L"x", {L"aXb", L"c"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(tstrings::splitOn(c.text, c.delimiter), c.pieces) << c.text;
    }
}

TEST(Tstrings, ComparisonsHonourTheMode) {
    EXPECT_TRUE(tstrings::equalsText(L"TRUE", L"true", tstrings::NO_CASE));
    EXPECT_FALSE(tstrings::equalsText(L"TRUE", L"true", tstrings::EXACT));
    // A value that is neither mode compares as unequal and does not fall back to ignoring case.
    EXPECT_FALSE(tstrings::equalsText(L"TRUE", L"true", static_cast<tstrings::Comparison>(7)));
    EXPECT_TRUE(tstrings::hasPrefix(L"anything", L"", tstrings::EXACT));
    EXPECT_TRUE(tstrings::hasPrefix(L"-splash:x", L"-splash:", tstrings::EXACT));
    EXPECT_FALSE(tstrings::hasPrefix(L"-SPLASH:x", L"-splash:", tstrings::EXACT));
    EXPECT_FALSE(tstrings::hasPrefix(L"-spl", L"-splash:", tstrings::EXACT));
}

TEST(Tstrings, LowerCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(tstrings::lowerCase(L"\u00c4BC"), L"\u00c4bc");
    // "@" and "[" are the direct neighbours of "A" and "Z" in ASCII, so a range that is one too
    // wide would change them.
    EXPECT_EQ(tstrings::lowerCase(L"Path_09[Z]@"), L"path_09[z]@");
}

// An ordered container treats two keys as the same when neither is less than the other, which is
// why both directions are checked.
TEST(Tstrings, LessIgnoringCaseTreatsCaseVariantsAsOneKey) {
    EXPECT_FALSE(tstrings::lessIgnoringCase(L"Path", L"PATH"));
    EXPECT_FALSE(tstrings::lessIgnoringCase(L"PATH", L"Path"));
    EXPECT_TRUE(tstrings::lessIgnoringCase(L"APP", L"appdir"));
    EXPECT_TRUE(tstrings::lessIgnoringCase(L"Z", L"\u00e4"));
    EXPECT_TRUE(tstrings::lessIgnoringCase(L"_", L"a"));
    // The underscore lies between "Z" and "a" in ASCII. It sorts before "A" only if letters are
    // compared in lower case; upper case would turn this result round.
    EXPECT_TRUE(tstrings::lessIgnoringCase(L"_", L"A"));
    EXPECT_FALSE(tstrings::lessIgnoringCase(L"a", L"_"));
}

TEST(Tstrings, FormatTextGrowsPastItsFirstBuffer) {
    EXPECT_EQ(tstrings::formatText(L"%04u/%02u, %ls (PID: %u)", 7u, 3u, L"App.exe", 512u),
              L"0007/03, App.exe (PID: 512)");
    // With the terminating zero, 255 characters fill 256 units exactly and 256 characters need one
    // more. Length 0 shows that an empty result is not taken for a failure.
    for (size_t length : {0, 1, 255, 256, 300, 1000}) {
        const WideString text(length, L'x');
        EXPECT_EQ(tstrings::formatText(L"%ls", text.c_str()), text) << length;
    }
}

TEST(Tstrings, FormatTextRefusesANullFormat) {
    EXPECT_THROW(tstrings::formatText(nullptr), std::invalid_argument);
}

TEST(Tstrings, WriteUtf8EncodesTheWholeStream) {
    std::wostringstream text;
    text << L"x=" << 42 << L" \u00e4";
    std::ostringstream out;
    // The call returns the stream it wrote to, so the "!" lands after the encoded text.
    tstrings::writeUtf8(out, text) << "!";
    EXPECT_EQ(out.str(), "x=42 \xC3\xA4!");
}

TEST(Tstrings, WidenKeepsByteValues) {
    // Each byte becomes the character of the same number, with no decoding. Where char is signed,
    // 0xC3 is negative and must not turn into a huge character value.
    EXPECT_EQ(tstrings::widen("a\xC3"), WideString(L"a\u00c3"));
}

// Numbers read from outside (a mark in the environment) are never taken modulo
// their range: 2^64 + 5 is no 5.
TEST(Tstrings, ReadDecimalRefusesNumbersBeyondItsRange) {
    // The end is the index just after the last digit read, so "42:x" stops at 2, on the colon. The
    // largest value that fits has 20 digits; the next one up would wrap to 0 if it were not
    // refused.
    const struct {
        const wchar_t* text;
        bool read;
        unsigned long long number;
        size_t end;
    } cases[] = {
        {L"0", true, 0, 1},
        {L"42:x", true, 42, 2},
        {L"18446744073709551615", true, 18446744073709551615ULL, 20},
        {L"18446744073709551616", false, 0, 0},
        {L"18446744073709551621", false, 0, 0},
        {L"99999999999999999999999", false, 0, 0},
        {L":1", false, 0, 0},
        {L"", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.text));
        size_t position = 0;
        unsigned long long number = 0;
        EXPECT_EQ(tstrings::readDecimal(WideString(c.text), position, number), c.read);
        // For refused texts only the return value is checked, so the zeros in those rows of the
        // table say nothing about what the outputs hold.
        if (c.read) {
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(position, c.end);
        }
    }
    EXPECT_EQ(tstrings::decimal(0), L"0");
    EXPECT_EQ(tstrings::decimal(18446744073709551615ULL), L"18446744073709551615");
}

} // namespace

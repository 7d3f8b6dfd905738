// Tests of the conversion into the ANSI code page on Windows: what the code page
// lacks becomes its default character, never a look-alike.
#include "tstrings.h"

#include <gtest/gtest.h>

#include "WinHeaders.h"

namespace {

std::string defaultCharacter() {
    CPINFOEXW info{};
    if (!GetCPInfoExW(CP_ACP, 0, &info)) {
        return std::string();
    }
    return reinterpret_cast<const char*>(info.DefaultChar);
}

WideString decodeAnsi(const std::string& bytes) {
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    WideString text(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, &text[0], needed);
    return text;
}

struct LookAlike {
    const wchar_t* character;
    // What a best-fit conversion makes of it: a different, ASCII character.
    const char* lookAlike;
};

// Each one changes the meaning of a path or an option when it turns into its
// look-alike: another file name, a quote or a separator the user never typed.
const LookAlike lookAlikes[] = {
    {L"\uff02", "\""}, // full-width quotation mark
    {L"\uff3c", "\\"}, // full-width reverse solidus
    {L"\u03a9", "O"},  // Greek capital omega
    {L"\uff41", "a"},  // full-width small a
    {L"\uff0f", "/"},  // full-width solidus
    {L"\uff1a", ":"},  // full-width colon
    {L"\uff1b", ";"},  // full-width semicolon: a class path separator
    {L"\u2215", "/"},  // division slash
    {L"\u0141", "L"},  // L with stroke
    {L"\u0131", "i"},  // dotless i
    {L"\u2033", "\""}, // double prime
    {L"\uff04", "$"},  // full-width dollar sign
};

TEST(WinTstrings, CharactersOutsideTheCodePageBecomeTheDefaultCharacterNotALookAlike) {
    const std::string substitute = defaultCharacter();
    ASSERT_FALSE(substitute.empty());
    for (const LookAlike& c : lookAlikes) {
        const WideString text = c.character;
        SCOPED_TRACE(tstrings::encodeUtf8(text));
        bool lost = true;
        const std::string bytes = tstrings::encodeAnsi(text, lost);
        EXPECT_NE(bytes, c.lookAlike);
        // A code page that holds the character (code page 932 has the full-width
        // forms, 1253 has omega) gives it exactly; any other gives the substitute.
        if (decodeAnsi(bytes) == text) {
            EXPECT_FALSE(lost);
        } else {
            EXPECT_EQ(bytes, substitute);
            EXPECT_TRUE(lost);
        }
        EXPECT_EQ(tstrings::encodeAnsi(text), bytes);
    }
}

TEST(WinTstrings, ALookAlikeInsideAPathKeepsTheRestOfThePath) {
    ASSERT_EQ(GetACP(), 1252u) << "the expected bytes are those of Windows-1252";
    bool lost = false;
    EXPECT_EQ(tstrings::encodeAnsi(L"C:\\Z\u00f6e\\\uff41pp.jar;\u4e2d", lost), "C:\\Z\xf6"
                                                                                "e\\?pp.jar;?");
    EXPECT_TRUE(lost);
    // A surrogate pair is one character, but the bytes for it are the code
    // page's substitutes only.
    const std::string emoji = tstrings::encodeAnsi(L"\U0001F600", lost);
    EXPECT_TRUE(lost);
    EXPECT_FALSE(emoji.empty());
    EXPECT_EQ(emoji.find_first_not_of('?'), std::string::npos) << emoji;
}

TEST(WinTstrings, TextTheCodePageHoldsLosesNothing) {
    ASSERT_EQ(GetACP(), 1252u) << "the expected bytes are those of Windows-1252";
    bool lost = true;
    EXPECT_EQ(tstrings::encodeAnsi(L"gr\u00fc\u00df \u20ac5 ?", lost), "gr\xfc\xdf \x80"
                                                                       "5 ?");
    EXPECT_FALSE(lost);
    lost = true;
    EXPECT_EQ(tstrings::encodeAnsi(L"", lost), "");
    EXPECT_FALSE(lost);
}

} // namespace

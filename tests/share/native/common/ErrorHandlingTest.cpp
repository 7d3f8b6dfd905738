// Tests of the raised error types and their composed messages, and of the
// system-error texts.
#include "ErrorHandling.h"

#include <gtest/gtest.h>

#include "ErrorHandlingDetail.h"

namespace {

TEST(JpError, ComposesPositionAndMessage) {
    const SourcePosition position{"/src/x/Foo", "void Foo::bar()", 61};
    const JpError<std::runtime_error> error(std::runtime_error("M"), position);
    EXPECT_STREQ(error.what(), "Foo(61) at Foo::bar(): M");
    EXPECT_STREQ(error.plainMessage(), "M");
}

// The composed message keeps the empty text; the text meant for the user says
// that nothing is known.
TEST(JpError, EmptyMessageKeepsThePrefixAndIsUnknownToTheUser) {
    const JpError<std::runtime_error> error(std::runtime_error(""),
                                            SourcePosition{"/src/x/Foo", "Foo::bar", 7});
    EXPECT_STREQ(error.what(), "Foo(7) at Foo::bar(): ");
    EXPECT_STREQ(error.plainMessage(), "Unknown exception");
}

TEST(JpError, FileWithoutSeparatorShowsWhole) {
    const JpError<std::runtime_error> error(std::runtime_error("m"),
                                            SourcePosition{"Foo.cpp", "f", 1});
    EXPECT_STREQ(error.what(), "Foo.cpp(1) at f(): m");
}

TEST(JpError, MessageBytesArePassedOnUnchanged) {
    const JpError<std::runtime_error> error(std::runtime_error("bad \xFF byte"),
                                            SourcePosition{"F", "f", 2});
    EXPECT_STREQ(error.what(), "F(2) at f(): bad \xFF byte");
}

void raiseFromHere() {
    JP_THROW_MESSAGE(L"value " << 42 << L" \u00e4");
}

TEST(JpError, RaisingMacroCapturesFileLineAndFunction) {
    try {
        raiseFromHere();
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        EXPECT_STREQ(error.plainMessage(), "value 42 \xC3\xA4");
        const std::string text = dynamic_cast<const std::runtime_error&>(error).what();
        EXPECT_EQ(text.rfind("ErrorHandlingTest.cpp(", 0), 0u) << text;
        EXPECT_NE(text.find(") at raiseFromHere(): value 42"), std::string::npos) << text;
    }
}

struct CombineCase {
    const char* first;
    const char* second;
    const char* combined;
};

TEST(SysErrorText, CombineMessages) {
    const CombineCase cases[] = {
        {"Failed to read file:", "System error [5]", "Failed to read file: System error [5]"},
        {"Failed", "System error [5]", "Failed. System error [5]"},
        {"", "System error [5]", "System error [5]"},
        {" \t", "System error [5]", "System error [5]"},
        {"Failed", "", "Failed"},
        {"Done!  ", "  next  ", "Done! next"},
        {"a", "   ", "a"},
        {"x?", "y", "x? y"},
        {"line\r\n", "\tz\n", "line. z"},
    };
    for (const CombineCase& c : cases) {
        EXPECT_EQ(combineMessages(c.first, c.second), c.combined) << c.first << "|" << c.second;
    }
}

struct TidyCase {
    const wchar_t* raw;
    const wchar_t* tidy;
};

TEST(SysErrorText, SystemMessagesLoseTrailingDotsBlanksAndLineBreaks) {
    const TidyCase cases[] = {
        {L"Access is denied.\r\n", L"Access is denied"},
        {L".", L"."},
        {L"first\r\nsecond.", L"first  second"},
        {L"tab\there", L"tab here"},
        {L"x. . .  ", L"x"},
        {L"", L""},
    };
    for (const TidyCase& c : cases) {
        EXPECT_EQ(tidySystemMessage(c.raw), c.tidy) << c.raw;
    }
}

TEST(SysErrorText, MessageWithoutAddressDescribesTheCodeFromTheSystem) {
    const std::string message = makeMessage("Call() failed", "System error", nullptr, 2);
    const std::string expected = "Call() failed. System error [2](" +
                                 tstrings::encodeUtf8(describeSystemError(2, nullptr)) + ")";
    EXPECT_EQ(message, expected);
    EXPECT_EQ(describeSystemError(2, nullptr).rfind(L"system error 2 (", 0), 0u);
    EXPECT_EQ(makeMessage("m", nullptr, nullptr, 0).find("m. Some error [0](system error 0 ("), 0u);
}

} // namespace

// Tests of system-error texts, the catch-all reporters and AtEndOfScope.
#include "ErrorHandling.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "Toolbox.h"

namespace {

struct CombineCase {
    const char* first;
    const char* second;
    const char* combined;
};

TEST(ErrorReporting, CombineMessages) {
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

TEST(ErrorReporting, SystemMessagesLoseTrailingDotsBlanksAndLineBreaks) {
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

TEST(ErrorReporting, MessageWithoutAddressDescribesTheCodeFromTheSystem) {
    const std::string message = makeMessage("Call() failed", "System error", nullptr, 2);
    const std::string expected = "Call() failed. System error [2](" +
                                 tstrings::encodeUtf8(describeSystemError(2, nullptr)) + ")";
    EXPECT_EQ(message, expected);
    EXPECT_EQ(describeSystemError(2, nullptr).rfind(L"system error 2 (", 0), 0u);
    EXPECT_EQ(makeMessage("m", nullptr, nullptr, 0).find("m. Some error [0](system error 0 ("), 0u);
}

TEST(ErrorReporting, ReportersWriteOneErrorRecordAtTheCatchingSite) {
    test::LogCapture capture;
    reportException(SourcePosition{"/x/Site.cpp", "void Site::run()", 9},
                    std::runtime_error("boom"));
    reportUnknownException(SourcePosition{"Other", "f", 3});
    ASSERT_EQ(capture.records().size(), 2u);
    EXPECT_EQ(capture.records()[0].level, L"ERROR");
    EXPECT_EQ(capture.records()[0].message, L"Exception with message 'boom' caught");
    EXPECT_EQ(capture.records()[0].file, L"Site.cpp");
    EXPECT_EQ(capture.records()[0].function, L"Site::run");
    EXPECT_EQ(capture.records()[0].line, 9);
    EXPECT_EQ(capture.records()[1].message, L"Unknown exception caught");
}

TEST(ErrorReporting, ReportedTextIsDecodedAsUtf8AndKeptWhenItIsNot) {
    test::LogCapture capture;
    reportException(SourcePosition{"F", "f", 1}, std::runtime_error("J\xC3\xBCrgen"));
    reportException(SourcePosition{"F", "f", 1}, std::runtime_error("bad \xFF"));
    ASSERT_EQ(capture.records().size(), 2u);
    EXPECT_EQ(capture.records()[0].message,
              WideString(L"Exception with message 'J\u00fcrgen' caught"));
    EXPECT_EQ(capture.records()[1].message,
              WideString(L"Exception with message 'bad \u00ff' caught"));
}

TEST(ErrorReporting, AtEndOfScopeSwallowsAndReportsEachError) {
    test::LogCapture capture;
    bool leftNormally = false;
    {
        AtEndOfScope first([] { throw std::runtime_error("undo failed"); });
        AtEndOfScope second([] { throw std::logic_error("not a runtime error"); });
        leftNormally = true;
    }
    EXPECT_TRUE(leftNormally);
    const auto errors = capture.messages(L"ERROR");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], L"Unknown exception caught");
    EXPECT_EQ(errors[1], L"Exception with message 'undo failed' caught");
    EXPECT_EQ(capture.records()[0].function, L"AtEndOfScope<Callable>::~AtEndOfScope");
}

TEST(ErrorReporting, AtEndOfScopeRunsWhileAnErrorUnwinds) {
    int undone = 0;
    try {
        AtEndOfScope undo([&undone] { ++undone; });
        throw std::runtime_error("pending");
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "pending");
    }
    EXPECT_EQ(undone, 1);
}

} // namespace

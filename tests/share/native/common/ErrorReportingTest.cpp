// Tests of the catch-all reporters and AtEndOfScope.
#include "ErrorReporting.h"

#include <gtest/gtest.h>

#include "AtEndOfScope.h"
#include "LogCapture.h"

namespace {

// Checks that the catch-all reporters turn a caught error into one ERROR record, and that
// AtEndOfScope reports through them instead of letting an error leave its destructor. The record
// names the position passed in, shortened to the file name and the qualified function, not the
// place where the reporter is written. LogCapture gathers the records, so it has to exist before
// the code that reports.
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
        // Guards end in reverse order of declaration, so second reports first. Its
        // std::logic_error is not a std::runtime_error and is reported as unknown, without its
        // text.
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
        // Unwinding destroys the guard before the handler runs. The undo must count once and the
        // pending error must still arrive unchanged.
        AtEndOfScope undo([&undone] { ++undone; });
        throw std::runtime_error("pending");
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "pending");
    }
    EXPECT_EQ(undone, 1);
}

} // namespace

// Tests of the raised error types and their composed messages, and of the
// system-error texts.
#include "ErrorHandling.h"

#include <gtest/gtest.h>

#include "ErrorHandlingDetail.h"
#include "LastSystemError.h"

namespace {

// Raises errors directly or through the macros and compares two texts: what(), which puts file
// name, line and function before the message, and plainMessage(), which leaves that prefix out.
// The system-call tests share a fake call that leaves code 5 as the last error, and raisedBy
// copies message, function and code out of the error that a lambda raises. The fake call has to
// run just before the raising macro, which picks up the last error. The later tests call the text
// helpers directly.
TEST(JpError, ComposesPositionAndMessage) {
    const SourcePosition position{"/src/x/Foo", "void Foo::bar()", 61};
    const JpError<std::runtime_error> error(std::runtime_error("M"), position);
    // The directories, the return type and the parameter list are dropped: "/src/x/Foo" shows as
    // "Foo" and "void Foo::bar()" as "Foo::bar()".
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
    // A lone 0xFF byte is not valid UTF-8, so any re-encoding on the way would change it. The
    // space after \xFF also ends the escape, which would otherwise take in the "b" of "byte".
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
        // The wide text comes out as UTF-8: U+00E4 becomes the two bytes C3 A4.
        EXPECT_STREQ(error.plainMessage(), "value 42 \xC3\xA4");
        // The cast crosses to the std::runtime_error side of the same object to reach what(), and
        // throws std::bad_cast if the raised type lacks that base.
        const std::string text = dynamic_cast<const std::runtime_error&>(error).what();
        // The line number between the two checked parts is left open, so that moving raiseFromHere
        // does not break the test.
        EXPECT_EQ(text.rfind("ErrorHandlingTest.cpp(", 0), 0u) << text;
        EXPECT_NE(text.find(") at raiseFromHere(): value 42"), std::string::npos) << text;
    }
}

// The raised texts are C strings: a NUL from a file's content would end the
// message there, losing its closing quote and its reason. It shows as "\0".
TEST(JpError, NulInAMessageShowsAndEndsNothing) {
    // The NUL is appended as a single character, because a literal converted from a pointer would
    // end at it.
    const WideString path = WideString(L"/home/u/.config/a") + L'\0' + L"b/App.cfg";
    const std::string shown = "/home/u/.config/a\\0b/App.cfg";
    try {
        JP_THROW_MESSAGE(L"Error opening \"" << path << L"\" file: reason");
    } catch (const JpErrorBase& error) {
        // Building the string from the C string stops at the first NUL, so equality shows that the
        // text runs on to "reason".
        EXPECT_EQ(std::string(error.plainMessage()),
                  "Error opening \"" + shown + "\" file: reason");
    }
    try {
        JP_THROW_SYS_ERROR(nullptr, L"open(" << path << L") failed");
    } catch (const JpErrorBase& error) {
        // The text after "failed. " depends on whatever last error is current here, so the check
        // stops before it.
        EXPECT_EQ(std::string(error.plainMessage()).rfind("open(" + shown + ") failed. ", 0), 0u)
            << error.plainMessage();
    }
}

// A stand-in for a system function: it fails as one does, leaving its code as the
// platform's last error.
constexpr SysError::ErrorCode fakeCallCode = 5;
int fakeSystemCall() {
    test::setLastSystemError(fakeCallCode);
    return -1;
}

// A text whose making leaves another last error, as any call might.
const wchar_t* textThatOverwritesTheLastError() {
    test::setLastSystemError(2);
    return L"x";
}

// Holds copies, since the caught error and the characters its message points to may be gone after
// the handler.
struct RaisedSysError {
    std::string message;
    const void* function = nullptr;
    SysError::ErrorCode code = 0;
};

// An error of another type passes through to the test. When nothing is raised, ADD_FAILURE records
// it and lets the function go on to return an empty result, which FAIL cannot do in a function
// that returns a value.
template <class Raise> RaisedSysError raisedBy(Raise raise) {
    try {
        raise();
    } catch (const JpError<SysError>& error) {
        return {error.plainMessage(), error.function(), error.code()};
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

void expectSameError(const RaisedSysError& once, const RaisedSysError& twice) {
    EXPECT_EQ(once.message, twice.message);
    EXPECT_EQ(once.function, twice.function);
    EXPECT_EQ(once.code, twice.code);
}

// The call named once gives the message, the function and the code that naming
// it twice gave.
TEST(SysCallFailed, NamingTheCallOnceRaisesWhatNamingItTwiceDid) {
    // Each lambda makes the fake call anew, so both errors start from last error 5 whatever ran in
    // between.
    const RaisedSysError once = raisedBy([] {
        fakeSystemCall();
        JP_THROW_SYS_CALL_FAILED(fakeSystemCall);
    });
    expectSameError(once, raisedBy([] {
                        fakeSystemCall();
                        JP_THROW_SYS_ERROR(fakeSystemCall, L"fakeSystemCall() failed");
                    }));
    // The description after "[5](" is the system's own wording, so only the part before it is
    // fixed.
    EXPECT_EQ(once.message.rfind("fakeSystemCall() failed. System error [5](", 0), 0u)
        << once.message;
    EXPECT_EQ(once.function, systemFunctionAddress(fakeSystemCall));
    EXPECT_EQ(once.code, fakeCallCode);
}

TEST(SysCallFailed, TheArgumentsStandBetweenTheParentheses) {
    const RaisedSysError once = raisedBy([] {
        fakeSystemCall();
        // The second macro argument is a chain of stream insertions, not a list: L"a, " << 42 is
        // written as "a, 42".
        JP_THROW_SYS_CALL_FAILED_ARGS(fakeSystemCall, L"a, " << 42);
    });
    expectSameError(once, raisedBy([] {
                        fakeSystemCall();
                        JP_THROW_SYS_ERROR(fakeSystemCall,
                                           L"fakeSystemCall(a, " << 42 << L") failed");
                    }));
    EXPECT_EQ(once.message.rfind("fakeSystemCall(a, 42) failed. System error [5](", 0), 0u)
        << once.message;
    EXPECT_EQ(once.function, systemFunctionAddress(fakeSystemCall));
}

// The code is read before the message is made, which may overwrite it.
TEST(SysCallFailed, KeepsTheCodeThatTheCallLeft) {
    const RaisedSysError raised = raisedBy([] {
        fakeSystemCall();
        // The fake call leaves 5, then making the argument text sets the last error to 2. Reading
        // the code after the text was made would report 2 in both checks below.
        JP_THROW_SYS_CALL_FAILED_ARGS(fakeSystemCall, textThatOverwritesTheLastError());
    });
    EXPECT_EQ(raised.code, fakeCallCode);
    EXPECT_EQ(raised.message.rfind("fakeSystemCall(x) failed. System error [5](", 0), 0u)
        << raised.message;
}

// Memory running out in a step is raised as an error that names the step, at
// the position given; other errors pass as they are.
TEST(JpError, MemoryRunningOutInAStepNamesTheStep) {
    const SourcePosition position{"/src/x/Foo", "void Foo::bar()", 61};
    try {
        whileDoing(
            position, [] { return WideString(L"reading \"a.cfg\" file"); },
            []() -> int { throw std::bad_alloc(); });
        FAIL() << "nothing raised";
    } catch (const JpError<std::runtime_error>& error) {
        EXPECT_STREQ(error.what(),
                     "Foo(61) at Foo::bar(): Out of memory while reading \"a.cfg\" file");
    }
    // A step that succeeds has its result handed back, here 7, and the description goes unused.
    EXPECT_EQ(whileDoing(
                  position, [] { return WideString(L"-"); }, [] { return 7; }),
              7);
    // std::logic_error does not derive from std::runtime_error, so wrapping it in the error type
    // used for memory failures would fail this check.
    EXPECT_THROW(whileDoing(
                     position, [] { return WideString(L"-"); },
                     []() -> int { throw std::logic_error("other"); }),
                 std::logic_error);
}

struct CombineCase {
    const char* first;
    const char* second;
    const char* combined;
};

TEST(SysErrorText, CombineMessages) {
    // Blanks around both parts are trimmed first. If both are still non-empty, a first part ending
    // in ":", "!", "?" gets just a space, and "Failed" gets ". ". So "line\r\n" and "\tz\n" become
    // "line" and "z", joined as "line. z"; an empty side adds no separator.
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
    // Each control character turns into one blank, so the "\r\n" inside "first\r\nsecond." leaves
    // two. Dots and blanks are stripped from the end in any mix, taking "x. . .  " down to "x",
    // yet a text that is just "." keeps its dot.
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
    // The expected text takes the description from describeSystemError itself, since the system's
    // wording differs between platforms and languages; the test fixes how the parts are joined.
    const std::string expected = "Call() failed. System error [2](" +
                                 tstrings::encodeUtf8(describeSystemError(2, nullptr)) + ")";
    EXPECT_EQ(message, expected);
    EXPECT_EQ(describeSystemError(2, nullptr).rfind(L"system error 2 (", 0), 0u);
    // A null label is replaced by "Some error", and code 0 is described like any other code.
    EXPECT_EQ(makeMessage("m", nullptr, nullptr, 0).find("m. Some error [0](system error 0 ("), 0u);
}

} // namespace

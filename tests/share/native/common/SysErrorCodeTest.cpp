// Tests that a raised system error keeps its code beside its unchanged text, also
// when it travels nested in another error.
#include "ErrorHandling.h"

#include <gtest/gtest.h>

#include "ErrorHandlingDetail.h"

namespace {

// Zero is among the codes because it must count as a code like the others and not as "no code".
// The last two are the largest signed 32-bit value and the value with all 32 bits set, which would
// show a code cut short or changed on its way into the text.
const SysError::ErrorCode codes[] = {0, 2, 193, 0x7FFFFFFF, 0xFFFFFFFF};

TEST(SysErrorCode, KeepsTheCodeAndComposesTheSameText) {
    for (const SysError::ErrorCode code : codes) {
        SCOPED_TRACE(code);
        const SysError error(std::wostringstream(L"Call() failed"), nullptr, code);
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(std::string(error.what()),
                  makeMessage("Call() failed", "System error", nullptr, code));
        const SysError described = SysError::describedBy(std::wostringstream(L"x"), code, "why");
        EXPECT_EQ(described.code(), code);
        // Raising copies the error: the copy keeps the code too.
        const JpError<SysError> raised(error, SourcePosition{"/src/F", "f", 1});
        EXPECT_EQ(raised.code(), code);
        // The list has exactly one entry: the copy inside the raised error is not counted a second
        // time.
        EXPECT_EQ(systemErrorCodes(raised), std::vector<SysError::ErrorCode>{code});
    }
}

TEST(SysErrorCode, ErrorsWithoutACodeHaveNone) {
    EXPECT_TRUE(systemErrorCodes(std::runtime_error("plain")).empty());
    const JpError<std::runtime_error> plain(std::runtime_error("M"), SourcePosition{"/F", "f", 1});
    EXPECT_TRUE(systemErrorCodes(plain).empty());
}

// Raises the outer error with a system error of code 193 as its cause, catches it by the outer
// error's own type and returns the codes found in it. The reference in the handler matters: a copy
// of type Outer would lose the nested cause.
template <class Outer> std::vector<SysError::ErrorCode> codesOfRaisedWithCause(const Outer& outer) {
    const std::exception_ptr cause = std::make_exception_ptr(
        makeJpError(SysError(std::wostringstream(L"First() failed"), nullptr, 193),
                    SourcePosition{"/src/F", "first", 1}));
    try {
        throwWithCause(outer, cause);
    } catch (const Outer& error) {
        // The outer error is raised as itself: its text is unchanged.
        EXPECT_STREQ(error.what(), outer.what());
        return systemErrorCodes(error);
    }
    // Reached only if the call above returns without raising. FAIL() can't be used here, since it
    // returns from the function without a value.
    ADD_FAILURE() << "not raised as itself";
    return {};
}

TEST(SysErrorCode, ACauseTravelsNestedInTheErrorRaisedInstead) {
    const SourcePosition position{"/src/G", "second", 2};
    const JpError<SysError> second(SysError(std::wostringstream(L"Second() failed"), nullptr, 203),
                                   position);
    // The outermost error's code comes first, then its cause's. An outer error without a code adds
    // no entry, so the plain one below yields just 193.
    EXPECT_EQ(codesOfRaisedWithCause(second), (std::vector<SysError::ErrorCode>{203, 193}));
    const JpError<std::runtime_error> plain(std::runtime_error("Variable not set"), position);
    EXPECT_EQ(codesOfRaisedWithCause(plain), std::vector<SysError::ErrorCode>{193});
}

TEST(SysErrorCode, WithoutACauseTheErrorIsRaisedAlone) {
    const JpError<SysError> error(SysError(std::wostringstream(L"Call() failed"), nullptr, 5),
                                  SourcePosition{"/src/F", "f", 1});
    try {
        throwWithCause(error, nullptr);
    } catch (const JpError<SysError>& raised) {
        EXPECT_EQ(systemErrorCodes(raised), std::vector<SysError::ErrorCode>{5});
        // The raised object has no nested part at all, rather than one that holds a null cause.
        EXPECT_EQ(dynamic_cast<const std::nested_exception*>(&raised), nullptr);
    }
}

} // namespace

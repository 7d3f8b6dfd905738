// Tests of the raised error texts with Windows source paths, and of system errors
// that name a wide function by its generic name.
#include "ErrorHandling.h"

#include <gtest/gtest.h>

#include <string>

#include "WinHeaders.h"

namespace {

TEST(WinJpError, PositionPrefixUsesTheBaseNameOfABackslashPath) {
    const JpError<std::runtime_error> error(std::runtime_error("M"),
                                            SourcePosition{"C:\\src\\x\\Foo", "Foo::bar", 61});
    EXPECT_STREQ(error.what(), "Foo(61) at Foo::bar(): M");
}

struct GenericNameCase {
    const char* message;
    const void* wideFunction;
    void (*raise)();
};

// The generic name is the message's, the wide function the one the error names.
TEST(WinSysCallFailed, AGenericNameNamesTheWideFunctionAndKeepsItsTextInTheMessage) {
    const GenericNameCase cases[] = {
        {"CreateEvent() failed", systemFunctionAddress(CreateEventW),
         [] { JP_THROW_SYS_CALL_FAILED(CreateEvent); }},
        {"GetMessage() failed", systemFunctionAddress(GetMessageW),
         [] { JP_THROW_SYS_CALL_FAILED(GetMessage); }},
        {"CreateFile(a.txt) failed", systemFunctionAddress(CreateFileW),
         [] { JP_THROW_SYS_CALL_FAILED_ARGS(CreateFile, L"a.txt"); }},
    };
    for (const GenericNameCase& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            SetLastError(ERROR_INVALID_PARAMETER);
            c.raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const JpError<SysError>& error) {
            const std::string plain = error.plainMessage();
            EXPECT_EQ(plain.rfind(std::string(c.message) + ". System error [87](", 0), 0u) << plain;
            EXPECT_EQ(error.function(), c.wideFunction);
            EXPECT_EQ(error.code(), static_cast<SysError::ErrorCode>(ERROR_INVALID_PARAMETER));
        }
    }
}

} // namespace

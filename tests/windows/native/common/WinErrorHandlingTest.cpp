// Tests of the raised error texts with Windows source paths.
#include "ErrorHandling.h"

#include <gtest/gtest.h>

namespace {

TEST(WinJpError, PositionPrefixUsesTheBaseNameOfABackslashPath) {
    const JpError<std::runtime_error> error(std::runtime_error("M"),
                                            SourcePosition{"C:\\src\\x\\Foo", "Foo::bar", 61});
    EXPECT_STREQ(error.what(), "Foo(61) at Foo::bar(): M");
}

} // namespace

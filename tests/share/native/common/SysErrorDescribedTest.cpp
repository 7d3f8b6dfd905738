// Tests of system errors whose description comes with the failure itself.
#include "ErrorHandling.h"

#include <gtest/gtest.h>

namespace {

TEST(SysErrorDescribedBy, FramesTheGivenDescriptionLikeASystemOne) {
    std::wostringstream message;
    message << L"dlopen(/x/libjli.so) failed";
    const SysError error = SysError::describedBy(
        message, 2, "/x/libjli.so: cannot open shared object file: No such file or directory");
    EXPECT_STREQ(error.what(),
                 "dlopen(/x/libjli.so) failed. System error [2](system error 2 (/x/libjli.so: "
                 "cannot open shared object file: No such file or directory))");
}

void raiseDescribed() {
    // The code is the platform's last error value (GetLastError, errno), which the
    // failed call sets; only the framing and the position are checked here.
    JP_THROW_SYS_ERROR_DESCRIBED(std::string("the loader's text"), L"dlsym(a, " << L"b) failed");
}

TEST(SysErrorDescribedBy, RaisingMacroKeepsPositionAndDescription) {
    try {
        raiseDescribed();
        FAIL() << "nothing raised";
    } catch (const JpError<SysError>& error) {
        const std::string plain = error.plainMessage();
        EXPECT_EQ(plain.rfind("dlsym(a, b) failed. System error [", 0), 0u) << plain;
        EXPECT_NE(plain.find(" (the loader's text))"), std::string::npos) << plain;
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("SysErrorDescribedTest.cpp(", 0), 0u) << text;
        EXPECT_NE(text.find(") at raiseDescribed(): dlsym("), std::string::npos) << text;
    }
}

} // namespace

// Linux-only tests of the library references: the loader's own descriptions in
// the messages.
#include "Dll.h"

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "JvmTestSupport.h"

namespace {

TEST(LinuxDll, MissingLibraryCarriesTheLoadersDescription) {
    const WideString path = test::nativePath(LAUNCHER_STANDIN_RUNTIME "/lib/missing.so");
    try {
        Dll library(path);
        FAIL() << "nothing raised";
    } catch (const JpError<SysError>& error) {
        const std::string message = error.plainMessage();
        const std::string utf8Path = tstrings::encodeUtf8(path);
        // rfind with position 0 matches only at the start, so this is a prefix test; the error
        // number after the bracket is left open.
        EXPECT_EQ(message.rfind("dlopen(" + utf8Path + ") failed. System error [", 0), 0u)
            << message;
        // The wording after the path is that of the C library's loader, so another C library could
        // fail here.
        EXPECT_NE(message.find(" (" + utf8Path + ": cannot open shared object file"),
                  std::string::npos)
            << message;
        EXPECT_NE(std::string(error.what()).find(") at loadLibrary(): dlopen("), std::string::npos)
            << error.what();
    }
}

TEST(LinuxDll, MissingFunctionCarriesTheLoadersDescription) {
    // Loaded outside the try block, so a failure to load is not mistaken for the missing function.
    const Dll library(test::standinJli());
    try {
        library.getFunction("NoSuchFunction", true);
        FAIL() << "nothing raised";
    } catch (const JpError<SysError>& error) {
        const std::string message = error.plainMessage();
        EXPECT_EQ(message.rfind("dlsym(" + tstrings::encodeUtf8(test::standinJli()) +
                                    ", NoSuchFunction) failed. System error [",
                                0),
                  0u)
            << message;
        // Only this part of the loader's sentence is compared, as the text around it may vary.
        EXPECT_NE(message.find("undefined symbol: NoSuchFunction"), std::string::npos) << message;
        EXPECT_NE(std::string(error.what()).find(") at Dll::getFunction(): "), std::string::npos)
            << error.what();
    }
}

} // namespace

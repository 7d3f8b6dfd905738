// Windows cases of the launch-data block: arguments in the ANSI code page.
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "LaunchBlock.h"
#include "LogCapture.h"
#include "WinHeaders.h"

namespace {

// Builds the launch data from a JVM description and compares the bytes: arguments are converted to
// the ANSI code page, the library path to UTF-8. Only the lossy conversions may leave a warning in
// the log.
TEST(WinJvmlLauncherData, EachArgumentThatLosesCharactersGetsOneWarning) {
    ASSERT_EQ(GetACP(), 1252u) << "the expected bytes are those of Windows-1252";
    Jvm jvm;
    jvm.setLibraryPath(L"C:\\Z\u00f6e\\\u4e2d\\jli.dll")
        .appendArgument(L"C:\\Z\u00f6e\\app.exe")
        .appendArgument(L"-Dp=C:\\\uff41pp.jar")
        .appendArgument(L"gr\u00fc\u00df")
        .appendArgument(L"\u03a9 \uff02x\uff02 \u4e2d");
    // The capture has to exist before the launch data is made, or the warnings would be missed.
    const test::LogCapture log;
    const test::LaunchData data(jvm);
    // The fullwidth letter and quotation marks become "?", not the plain "a" and quotes that a
    // best-fit conversion would pick.
    EXPECT_EQ(data.data().args,
              (std::vector<std::string>{"C:\\Z\xf6"
                                        "e\\app.exe",
                                        "-Dp=C:\\?pp.jar", "gr\xfc\xdf", "? ?x? ?"}));
    // The library path is UTF-8 and loses nothing.
    EXPECT_EQ(data.data().jliPath, "C:\\Z\xc3\xb6"
                                   "e\\\xe4\xb8\xad\\jli.dll");
    const std::vector<WideString> warnings = log.messages(L"WARNING");
    const WideString advice =
        L"the ANSI code page (1252) cannot hold some of its characters; the JVM receives the code "
        L"page's default character in their place. The UTF-8 variant of the launcher "
        L"(applauncher-utf8.exe) keeps every character";
    // Arguments count from 0. Number 3 loses four characters but still gets a single warning.
    EXPECT_EQ(warnings, (std::vector<WideString>{
                            L"JVM argument 1 (\"-Dp=C:\\\uff41pp.jar\"): " + advice,
                            L"JVM argument 3 (\"\u03a9 \uff02x\uff02 \u4e2d\"): " + advice}));
}

} // namespace

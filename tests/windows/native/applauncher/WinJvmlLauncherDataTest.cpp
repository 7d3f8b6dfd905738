// The worked example of the launch-data block on Windows, where environment texts
// are UTF-16: every address and text at its documented offset.
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "LaunchBlock.h"
#include "LogCapture.h"
#include "WinHeaders.h"

namespace {

using test::addressAt;
using test::readAt;

TEST(WinJvmlLauncherData, WorkedExampleHas133BytesWithEveryRegionInPlace) {
    Jvm jvm;
    jvm.setLibraryPath(L"j.dll")
        .appendArgument(L"app.exe")
        .appendArgument(L"-jar")
        .appendArgument(L"x.jar")
        .addEnvironmentPair(L"PATH", L"C:\\a");
    const test::LaunchData data(jvm);
    ASSERT_EQ(data.size(), 133);
    std::vector<unsigned char> buffer(133, 0xEE);
    ASSERT_EQ(data.fill(buffer, 133), reinterpret_cast<JvmlLauncherData*>(buffer.data()));
    const unsigned char* base = buffer.data();

    EXPECT_EQ(addressAt(base, 0), base + 40);
    EXPECT_EQ(readAt<std::int32_t>(base, 8), 3);
    EXPECT_EQ(readAt<std::int32_t>(base, 12), 1);
    EXPECT_EQ(addressAt(base, 16), base + 46);
    EXPECT_EQ(addressAt(base, 24), base + 97);
    EXPECT_EQ(addressAt(base, 32), base + 115);

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 40), 6), std::string("j.dll\0", 6));
    EXPECT_EQ(addressAt(base, 46), base + 78);
    EXPECT_EQ(addressAt(base, 54), base + 86);
    EXPECT_EQ(addressAt(base, 62), base + 91);
    EXPECT_EQ(addressAt(base, 70), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 78), 19),
              std::string("app.exe\0-jar\0x.jar\0", 19));

    EXPECT_EQ(addressAt(base, 97), base + 105);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 105), 10),
              std::string("P\0A\0T\0H\0\0\0", 10));
    EXPECT_EQ(addressAt(base, 115), base + 123);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 123), 10),
              std::string("C\0:\0\\\0a\0\0\0", 10));
}

TEST(WinJvmlLauncherData, EachArgumentThatLosesCharactersGetsOneWarning) {
    ASSERT_EQ(GetACP(), 1252u) << "the expected bytes are those of Windows-1252";
    Jvm jvm;
    jvm.setLibraryPath(L"C:\\Z\u00f6e\\\u4e2d\\jli.dll")
        .appendArgument(L"C:\\Z\u00f6e\\app.exe")
        .appendArgument(L"-Dp=C:\\\uff41pp.jar")
        .appendArgument(L"gr\u00fc\u00df")
        .appendArgument(L"\u03a9 \uff02x\uff02 \u4e2d");
    const test::LogCapture log;
    const test::LaunchData data(jvm);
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
    EXPECT_EQ(warnings, (std::vector<WideString>{
                            L"JVM argument 1 (\"-Dp=C:\\\uff41pp.jar\"): " + advice,
                            L"JVM argument 3 (\"\u03a9 \uff02x\uff02 \u4e2d\"): " + advice}));
}

} // namespace

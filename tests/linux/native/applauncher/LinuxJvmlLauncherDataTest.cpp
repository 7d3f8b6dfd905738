// The worked example of the launch-data block on Linux, where environment texts
// are UTF-8 with one zero byte each: every address and text at its offset.
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "LaunchBlock.h"

namespace {

using test::addressAt;
using test::readAt;

// Path 40-45, argument list 46-77, argument texts 78, 86, 91 (to 96), name list
// 97-104, name 105-109 ("PATH" and a zero byte), value list 110-117, value
// 118-122: 123 bytes.
TEST(LinuxJvmlLauncherData, WorkedExampleHas123BytesWithEveryRegionInPlace) {
    Jvm jvm;
    jvm.setLibraryPath(L"j.dll")
        .appendArgument(L"app.exe")
        .appendArgument(L"-jar")
        .appendArgument(L"x.jar")
        .addEnvironmentPair(L"PATH", L"C:\\a");
    const test::LaunchData data(jvm);
    ASSERT_EQ(data.size(), 123);
    std::vector<unsigned char> buffer(123, 0xEE);
    ASSERT_EQ(data.fill(buffer, 123), reinterpret_cast<JvmlLauncherData*>(buffer.data()));
    const unsigned char* base = buffer.data();

    EXPECT_EQ(addressAt(base, 0), base + 40);
    EXPECT_EQ(readAt<std::int32_t>(base, 8), 3);
    EXPECT_EQ(readAt<std::int32_t>(base, 12), 1);
    EXPECT_EQ(addressAt(base, 16), base + 46);
    EXPECT_EQ(addressAt(base, 24), base + 97);
    EXPECT_EQ(addressAt(base, 32), base + 110);

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 40), 6), std::string("j.dll\0", 6));
    EXPECT_EQ(addressAt(base, 46), base + 78);
    EXPECT_EQ(addressAt(base, 54), base + 86);
    EXPECT_EQ(addressAt(base, 62), base + 91);
    EXPECT_EQ(addressAt(base, 70), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 78), 19),
              std::string("app.exe\0-jar\0x.jar\0", 19));

    EXPECT_EQ(addressAt(base, 97), base + 105);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 105), 5), std::string("PATH\0", 5));
    EXPECT_EQ(addressAt(base, 110), base + 118);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + 118), 5), std::string("C:\\a\0", 5));
}

} // namespace

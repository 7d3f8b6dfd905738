// Cases of the UTF-8 variant: this program carries the variant's manifest, so
// UTF-8 is its ANSI code page, as it is the launcher's.
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "LaunchBlock.h"
#include "LogCapture.h"
#include "WinHeaders.h"

namespace {

// UTF-8 holds every character, but not a surrogate without its other half,
// which an NTFS name may hold: the JVM gets U+FFFD (EF BF BD) in its place,
// and each argument that holds one gets one warning naming its position, as the
// default launcher warns for what its code page lacks.
TEST(WinUtf8Variant, EachArgumentWithALoneSurrogateGetsOneWarning) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the manifest's code page is not in force";
    Jvm jvm;
    jvm.setLibraryPath(L"C:\\\u4e2d\\jli.dll")
        .appendArgument(L"C:\\app.exe")
        .appendArgument(L"\xD800")
        .appendArgument(L"\U0001F600 \u4e2d")
        .appendArgument(L"\xDC00x\xDC00")
        .appendArgument(L"A\xD83D");
    const test::LogCapture log;
    const test::LaunchData data(jvm);
    EXPECT_EQ(data.data().args, (std::vector<std::string>{
                                    "C:\\app.exe", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80 \xE4\xB8\xAD",
                                    "\xEF\xBF\xBDx\xEF\xBF\xBD", "A\xEF\xBF\xBD"}));
    const WideString advice = L"it holds a lone UTF-16 surrogate, which UTF-8 cannot hold; the "
                              L"JVM receives U+FFFD in its place";
    EXPECT_EQ(log.messages(L"WARNING"),
              (std::vector<WideString>{L"JVM argument 1 (\"\xD800\"): " + advice,
                                       L"JVM argument 3 (\"\xDC00x\xDC00\"): " + advice,
                                       L"JVM argument 4 (\"A\xD83D\"): " + advice}));
}

} // namespace

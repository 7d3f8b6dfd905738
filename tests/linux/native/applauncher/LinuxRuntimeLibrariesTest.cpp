// Linux tests of loading the runtime's libraries and of where the preloaded
// libraries lie.
#include "RuntimeLibraries.h"

#include <gtest/gtest.h>

#include "JvmTestSupport.h"
#include "LogCapture.h"
#include "PlatformConventions.h"

namespace {

TEST(LinuxRuntimeLibraries, PreloadsLieInTheRuntimesLibDirectory) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/opt/app/runtime/lib/libjli.so", L"/opt/app/runtime"},
        {L"/opt/app/runtime/lib/jli/libjli.so", L"/opt/app/runtime"},
        // Names compare exactly: these match no candidate and give the parent of
        // the library's directory.
        {L"/opt/app/rt/x/LIBJLI.so", L"/opt/app/rt"},
        {L"/opt/app/rt/Lib/jli/libjli.so", L"/opt/app/rt/Lib"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlatformConventions::serverJvmLibraryOf(c.first),
                  WideString(c.second) + L"/lib/server/libjvm.so")
            << c.first;
        EXPECT_EQ(PlatformConventions::splashScreenLibraryOf(c.first),
                  WideString(c.second) + L"/lib/libsplashscreen.so")
            << c.first;
    }
}

TEST(LinuxRuntimeLibraries, OneLoadByFullPathIsTraced) {
    test::LogCapture log;
    const Dll library = loadDll(test::standinJli());
    const std::vector<WideString> traces = log.messages(L"TRACE");
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.front(), L"Entering loadDll");
}

} // namespace

// Windows cases of the configuration file: directories refused at open and
// environment names that ignore letter case.
#include <gtest/gtest.h>

#include <cerrno>

#include "CfgFile.h"
#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "TestFiles.h"

namespace {

using SectionName = CfgFile::SectionName;
using PropertyName = CfgFile::PropertyName;

WideString fixture(const wchar_t* name) {
    return tstrings::widen(LAUNCHER_TEST_DATA_DIR) + L"/cfg/" + name;
}

TEST(WinCfgFile, DirectoryIsRefusedAtOpen) {
    test::TempDir dir;
    errno = EACCES;
    const std::string expected =
        "Error opening \"" + tstrings::encodeUtf8(dir.path()) + "\" file: " + runtimeErrorText();
    try {
        CfgFile::load(dir.path());
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        EXPECT_EQ(std::string(error.plainMessage()), expected);
    }
}

TEST(WinCfgFile, EnvironmentNamesIgnoreLetterCase) {
    test::EnvGuard env;
    env.set(L"TARVIK_CFG_WIN_CASE", L"value");
    CfgFile cfg;
    cfg.setPropertyValue(
        SectionName::ArgOptions, PropertyName::arguments,
        {L"$TARVIK_CFG_WIN_CASE", L"$tarvik_cfg_win_case", L"${Tarvik_Cfg_Win_Case}"});
    const CfgFile expanded = cfg.expandMacros(Macros());
    EXPECT_EQ(expanded.getProperties(SectionName::ArgOptions).at(PropertyName::arguments),
              (StringArray{L"value", L"value", L"value"}));
}

// The Windows text mode ends the text at a Ctrl-Z byte, here in the middle of
// a value: what follows, a whole section included, is not read.
TEST(WinCfgFile, CtrlZEndsTheText) {
    const CfgFile cfg = CfgFile::load(fixture(L"ctrl-z.cfg"));
    EXPECT_EQ(cfg.getProperties(SectionName::Application).at(PropertyName::mainClass),
              StringArray{L"Ma"});
    EXPECT_TRUE(cfg.getProperties(SectionName::JavaOptions).empty());
}

} // namespace

// Linux cases of the configuration file: directory reads and case-sensitive
// environment names.
#include <gtest/gtest.h>

#include <cerrno>

#include "CfgFile.h"
#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "TestFiles.h"

namespace {

using SectionName = CfgFile::SectionName;
using PropertyName = CfgFile::PropertyName;

// Checks how CfgFile loads and expands configuration files under Linux rules, with input from a
// temporary directory, from properties set in memory and from a prepared file that this function
// locates in the test data. Loading a directory must raise an error, while the other cases compare
// property values as lists of strings.
WideString fixture(const wchar_t* name) {
    return tstrings::widen(LAUNCHER_TEST_DATA_DIR) + L"/cfg/" + name;
}

TEST(LinuxCfgFile, DirectoryOpensButCannotBeRead) {
    test::TempDir dir;
    // The expected text takes its reason from errno, so errno must be set before
    // runtimeErrorText() is called.
    errno = EISDIR;
    const std::string expected =
        "Error opening \"" + tstrings::encodeUtf8(dir.path()) + "\" file: " + runtimeErrorText();
    try {
        CfgFile::load(dir.path());
        // FAIL() records the failure and returns instead of throwing, so the handler below never
        // sees it.
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        EXPECT_EQ(std::string(error.plainMessage()), expected);
    }
}

TEST(LinuxCfgFile, EnvironmentNamesMatchInTheirOwnLetterCase) {
    test::EnvGuard env;
    env.set(L"TARVIK_CFG_LINUX_CASE", L"upper");
    env.unset(L"tarvik_cfg_linux_case");
    env.unset(L"TARVIK_CFG_LINUX_MIXED");
    // Each pair has one spelling set and the other unset, so a lookup that ignored case would
    // replace all four macros.
    env.set(L"Tarvik_Cfg_Linux_Mixed", L"mixed");
    CfgFile cfg;
    cfg.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments,
                         {L"$TARVIK_CFG_LINUX_CASE", L"$tarvik_cfg_linux_case",
                          L"$TARVIK_CFG_LINUX_MIXED", L"$Tarvik_Cfg_Linux_Mixed"});
    const CfgFile expanded = cfg.expandMacros(Macros());
    // A macro without a matching variable keeps its text, dollar sign included, and the order of
    // the values stays.
    EXPECT_EQ(
        expanded.getProperties(SectionName::ArgOptions).at(PropertyName::arguments),
        (StringArray{L"upper", L"$tarvik_cfg_linux_case", L"$TARVIK_CFG_LINUX_MIXED", L"mixed"}));
}

// Without a text mode a Ctrl-Z byte is a character like any other.
TEST(LinuxCfgFile, CtrlZIsAnOrdinaryByte) {
    const CfgFile cfg = CfgFile::load(fixture(L"ctrl-z.cfg"));
    // The hex escape ends before "i", which is no hex digit, so the value is five characters: M,
    // a, 0x1A, i, n.
    EXPECT_EQ(cfg.getProperties(SectionName::Application).at(PropertyName::mainClass),
              StringArray{L"Ma\x1ain"});
    EXPECT_EQ(cfg.getProperties(SectionName::JavaOptions).at(PropertyName::javaOptions),
              StringArray{L"-Xmx1g"});
}

} // namespace

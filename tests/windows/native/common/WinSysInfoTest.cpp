// Tests of the Windows-only process queries and of SysError for real failures.
#include "WinSysInfo.h"

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "TestFiles.h"
#include "WinHeaders.h"

namespace {

TEST(WinSysInfo, SystemDirectoryHasNoTrailingSeparator) {
    const WideString directory = SysInfo::systemDirectory();
    ASSERT_FALSE(directory.empty());
    // back() needs a non-empty string, hence the assertion before it. joinPath below would hide a
    // trailing separator, so it is checked here on its own.
    EXPECT_FALSE(FileUtils::isPathSeparator(directory.back()));
    EXPECT_TRUE(FileUtils::pathExists(FileUtils::joinPath(directory, L"kernel32.dll")));
}

// The short (8.3) alias that the file system gives the file, or empty; `why` tells
// what the call answered, for the message of a test that finds none.
WideString shortAliasOf(const WideString& path, std::string& why) {
    wchar_t alias[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), alias, MAX_PATH);
    const DWORD error = GetLastError();
    const WideString found = length > 0 && length < MAX_PATH ? WideString(alias, length) : WideString();
    why = "GetShortPathNameW gave " + std::to_string(length) + " (error " + std::to_string(error) +
          "): " + tstrings::encodeUtf8(found);
    return found;
}

TEST(WinSysInfo, ShortAliasesInAPathBecomeTheirOwnNames) {
    const test::TempDir dir;
    const WideString launcher =
        dir.write(L"A Directory With A Long Name\\A Launcher With A Long Name.exe", "MZ");
    const WideString tilde = dir.write(L"my~dir\\my~app.exe", "MZ");
    std::string why;
    const WideString alias = shortAliasOf(launcher, why);
    ASSERT_NE(alias.find(L'~'), WideString::npos) << "no 8.3 alias here; " << why;
    const WideString aliasDirectory = FileUtils::parentPath(alias);
    ASSERT_NE(FileUtils::lastComponent(aliasDirectory).find(L'~'), WideString::npos)
        << "no 8.3 alias of the directory here";
    struct Case {
        WideString path;
        WideString expected;
    };
    const Case cases[] = {
        {alias, launcher},
        // The file's own name under the directory's alias, and the other way round.
        {aliasDirectory + L"\\A Launcher With A Long Name.exe", launcher},
        {FileUtils::parentPath(launcher) + L"\\" + FileUtils::lastComponent(alias), launcher},
        {launcher, launcher},
        // The separators stay as they were.
        {dir.path() + L"/" + FileUtils::lastComponent(aliasDirectory) + L"/" +
             FileUtils::lastComponent(alias),
         dir.path() + L"/A Directory With A Long Name/A Launcher With A Long Name.exe"},
        // A tilde in a name that is the file's own changes nothing.
        {tilde, tilde},
        // What is not there cannot be looked up; the aliases before it still can.
        {aliasDirectory + L"\\GONE~1.EXE", FileUtils::parentPath(launcher) + L"\\GONE~1.EXE"},
        {dir.path() + L"\\GONE~1\\Hello.exe", dir.path() + L"\\GONE~1\\Hello.exe"},
        {L"HELLO~1.EXE", L"HELLO~1.EXE"},
        // An extended-length path keeps its prefix; a trailing separator stays, and
        // an alias in other letters is still the file's.
        {L"\\\\?\\" + alias, L"\\\\?\\" + launcher},
        {aliasDirectory + L"\\", FileUtils::parentPath(launcher) + L"\\"},
        {FileUtils::parentPath(aliasDirectory) + L"\\" +
             tstrings::lowerCase(FileUtils::lastComponent(aliasDirectory)) + L"\\" +
             tstrings::lowerCase(FileUtils::lastComponent(alias)),
         launcher},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tstrings::encodeUtf8(c.path));
        EXPECT_EQ(SysInfo::withLongNames(c.path), c.expected);
    }
}

TEST(WinSysInfo, EnvironmentNamesIgnoreLetterCase) {
    test::EnvGuard env;
    env.set(L"Tarvik_Test_Case", L"value");
    EXPECT_EQ(SysInfo::envVariable(L"TARVIK_TEST_CASE"), L"value");
}

TEST(WinSysInfo, UnsetVariableCarriesTheSystemCode) {
    test::EnvGuard env;
    env.unset(L"TARVIK_TEST_UNSET");
    try {
        SysInfo::envVariable(L"TARVIK_TEST_UNSET");
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        const std::string message = error.plainMessage();
        // The text names the call with its variable, then the launcher's own explanation, then the
        // system's code; 203 is ERROR_ENVVAR_NOT_FOUND.
        EXPECT_EQ(
            message.rfind("GetEnvironmentVariable(TARVIK_TEST_UNSET) failed. Variable not set. "
                          "System error [203](system error 203 (",
                          0),
            0u)
            << message;
    }
}

TEST(WinSysError, FailedLoadCarriesCodeAndDescription) {
    const WideString missing = L"Z:\\no\\such\\library-for-test.dll";
    try {
        if (!LoadLibraryW(missing.c_str())) {
            // The last error belongs to the thread and another Windows call may replace it, so the
            // raise follows the failed load directly.
            JP_THROW_SYS_ERROR(LoadLibraryW, L"LoadLibraryW(" << missing << L") failed");
        }
        FAIL() << "the library loaded";
    } catch (const JpError<SysError>& error) {
        const std::string message = error.plainMessage();
        const std::string start =
            "LoadLibraryW(Z:\\no\\such\\library-for-test.dll) failed. System error [";
        ASSERT_EQ(message.rfind(start, 0), 0u) << message;
        // The code can depend on whether a drive Z exists, so it is read from the message and not
        // fixed. The start text ends with "[", so the characters from there to the first "]" are
        // the code: "[126]" would give "126".
        const std::string code = message.substr(start.size(), message.find(']') - start.size());
        EXPECT_NE(code, "0");
        // The number in the message, the one in the error object and the one repeated in the
        // description must agree.
        EXPECT_EQ(code, std::to_string(error.code()));
        EXPECT_NE(message.find("](system error " + code + " ("), std::string::npos) << message;
        // The closing bracket comes last, so no line break of the system's description trails
        // behind it.
        EXPECT_EQ(message.back(), ')');
        // The macro expands in this file, so the position in what() names this file.
        EXPECT_NE(std::string(error.what()).find("WinSysInfoTest.cpp("), std::string::npos);
    }
}

} // namespace

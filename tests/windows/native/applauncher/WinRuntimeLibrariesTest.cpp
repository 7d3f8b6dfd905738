// Windows tests of loading the runtime's libraries: the search-directory method,
// the PATH fallback and its undo, and where the preloaded libraries lie.
#include "WinRuntimeLibraries.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "JvmTestSupport.h"
#include "LogCapture.h"
#include "PlatformConventions.h"
#include "SysInfo.h"
#include "TestFiles.h"
#include "WinHeaders.h"

namespace {

testing::AssertionResult hasMessageStartingWith(const std::vector<WideString>& messages,
                                                const WideString& start) {
    std::string all;
    for (const WideString& message : messages) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that doesn't scan the whole message.
        if (message.rfind(start, 0) == 0) {
            return testing::AssertionSuccess();
        }
        all += "\n  " + tstrings::encodeUtf8(message);
    }
    return testing::AssertionFailure() << "no record starts with \"" << tstrings::encodeUtf8(start)
                                       << "\"; the records:" << all;
}

// A null handle as the text stream writes a pointer.
WideString nullHandleText() {
    std::wostringstream text;
    text << static_cast<const void*>(nullptr);
    return text.str();
}

TEST(WinRuntimeLibraries, PreloadsLieInTheRuntimesBinDirectory) {
    // The runtime directory is what remains after the last two parts of the path are dropped,
    // whatever they are called: D:\x\y\other.dll gives D:\x. Letter case and forward slashes in
    // the remaining part stay as they are.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\App\\runtime\\bin\\jli.dll", L"C:\\App\\runtime"},
        {L"C:\\App\\Runtime\\BIN\\JLI.DLL", L"C:\\App\\Runtime"},
        {L"C:/App/runtime/bin/jli.dll", L"C:/App/runtime"},
        {L"D:\\x\\y\\other.dll", L"D:\\x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlatformConventions::serverJvmLibraryOf(c.first),
                  WideString(c.second) + L"\\bin\\server\\jvm.dll")
            << c.first;
        EXPECT_EQ(PlatformConventions::splashScreenLibraryOf(c.first),
                  WideString(c.second) + L"\\bin\\splashscreen.dll")
            << c.first;
    }
}

TEST(WinRuntimeLibraries, SearchDirectoryMethodLeavesPathUnchanged) {
    const WideString path = test::standinJli();
    const WideString directory = FileUtils::parentPath(path);
    const WideString pathBefore = SysInfo::envVariable(L"PATH");
    test::LogCapture log;
    // The optional lets the test release the library before its end, so that the unloading can be
    // checked.
    std::optional<Dll> library = loadDll(path);
    EXPECT_EQ(SysInfo::envVariable(L"PATH"), pathBefore);
    const std::vector<WideString> traces = log.messages(L"TRACE");
    EXPECT_TRUE(hasMessageStartingWith(traces, L"Entering loadDllWithAddDllDirectory"));
    EXPECT_TRUE(hasMessageStartingWith(traces, L"AddDllDirectory(" + directory + L"): OK"));
    // The record ends with the module handle, which differs between runs, so only the text before
    // it is compared. The count below then rules out a null handle.
    const WideString loadRecord =
        L"LoadLibraryEx(" + path + L", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS): ";
    EXPECT_TRUE(hasMessageStartingWith(traces, loadRecord));
    EXPECT_EQ(std::count(traces.begin(), traces.end(), loadRecord + nullHandleText()), 0);
    EXPECT_FALSE(hasMessageStartingWith(traces, L"New value of PATH: "));
    for (const auto& record : log.records()) {
        if (record.message.rfind(L"AddDllDirectory(", 0) == 0) {
            EXPECT_EQ(record.function, L"loadDllWithAddDllDirectory");
        }
    }
    // The extra reference of the first load is gone with the method.
    library.reset();
    // Windows counts the references to a module, so one reference left over would keep the library
    // loaded here.
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(WinRuntimeLibraries, MissingLibraryFallsBackToPathAndRestoresIt) {
    const test::TempDir dir;
    const WideString missing = FileUtils::joinPath(dir.path(), L"missing.dll");
    const WideString pathBefore = SysInfo::envVariable(L"PATH");
    test::LogCapture log;
    try {
        // Both methods fail for a missing file. The error that comes out is that of the second,
        // LoadLibraryW, while the failure of the first shows only in the trace.
        loadDll(missing);
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        const std::string expected = "LoadLibraryW(" + tstrings::encodeUtf8(missing) + ") failed";
        EXPECT_EQ(std::string(error.plainMessage()).rfind(expected, 0), 0u) << error.plainMessage();
    }
    // PATH must be restored on the way out through the exception too, not just after a successful
    // load.
    EXPECT_EQ(SysInfo::envVariable(L"PATH"), pathBefore);
    const std::vector<WideString> traces = log.messages(L"TRACE");
    const WideString failedLoad =
        L"LoadLibraryEx(" + missing + L", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS): " + nullHandleText();
    EXPECT_EQ(std::count(traces.begin(), traces.end(), failedLoad), 1);
    EXPECT_TRUE(hasMessageStartingWith(traces, L"Entering loadDllWithAlteredPATH"));
    // The library's directory goes behind the old value, so directories already in PATH keep their
    // precedence. The vector holds one element because the change may be recorded only once.
    const std::vector<WideString> newPath{L"New value of PATH: " + pathBefore + L";" + dir.path()};
    std::vector<WideString> pathRecords;
    for (const auto& record : log.records()) {
        if (record.message.rfind(L"New value of PATH: ", 0) == 0) {
            pathRecords.push_back(record.message);
            EXPECT_EQ(record.function, L"loadDllWithAlteredPATH");
        }
    }
    EXPECT_EQ(pathRecords, newPath);
}

TEST(WinRuntimeLibraries, AlteredPathMethodRestoresPathAfterALoad) {
    const WideString path = test::standinJli();
    const WideString pathBefore = SysInfo::envVariable(L"PATH");
    // Calling the second method directly is needed here, since loadDll would succeed with the
    // first and never touch PATH.
    const Dll library = loadDllWithAlteredPATH(path);
    EXPECT_EQ(SysInfo::envVariable(L"PATH"), pathBefore);
    // The library stays usable after PATH is back to its old value, as the search path matters
    // only during the load.
    EXPECT_NE(library.getFunction("JLI_Launch", true), nullptr);
}

TEST(WinRuntimeLibraries, EmptyPathGetsTheSeparatorAndTheDirectory) {
    test::EnvGuard env;
    // An empty PATH differs from an unset one: it can be read and extended, and the new value then
    // starts with the separator.
    env.set(L"PATH", L"");
    const test::TempDir dir;
    const WideString missing = FileUtils::joinPath(dir.path(), L"missing.dll");
    test::LogCapture log;
    EXPECT_THROW(loadDllWithAlteredPATH(missing), JpError<SysError>);
    EXPECT_TRUE(
        hasMessageStartingWith(log.messages(L"TRACE"), L"New value of PATH: ;" + dir.path()));
    EXPECT_EQ(SysInfo::envVariable(L"PATH"), L"");
}

TEST(WinRuntimeLibraries, UnsetPathGivesTheVariableNotSetError) {
    test::EnvGuard env;
    env.unset(L"PATH");
    const test::TempDir dir;
    const WideString missing = FileUtils::joinPath(dir.path(), L"missing.dll");
    try {
        // The first method fails for the missing file, then the second fails while reading PATH,
        // before it gets to load anything.
        loadDll(missing);
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        EXPECT_EQ(std::string(error.plainMessage())
                      .rfind("GetEnvironmentVariable(PATH) failed. Variable not set", 0),
                  0u)
            << error.plainMessage();
    }
    // The failure must not leave behind a variable that wasn't there before, not even an empty
    // one.
    EXPECT_FALSE(SysInfo::hasEnvVariable(L"PATH"));
}

// A file that is no library fails both methods with ERROR_BAD_EXE_FORMAT; with
// PATH unset the second fails for PATH, and the first one's code goes with it.
TEST(WinRuntimeLibraries, FailedLoadKeepsTheFirstMethodsCode) {
    const test::TempDir dir;
    const WideString notALibrary = dir.write(L"jli.dll", "not a library\r\n");
    for (const bool pathSet : {true, false}) {
        SCOPED_TRACE(pathSet);
        test::EnvGuard env;
        if (!pathSet) {
            env.unset(L"PATH");
        }
        try {
            loadDll(notALibrary);
            FAIL() << "nothing raised";
        } catch (const JpError<SysError>& error) {
            const std::string message = error.plainMessage();
            // The codes run from the error raised last to the one before it. With PATH set both
            // are 193, ERROR_BAD_EXE_FORMAT; with PATH unset the missing variable comes first and
            // the bad format second.
            const std::vector<SysError::ErrorCode> codes = systemErrorCodes(error);
            if (pathSet) {
                EXPECT_EQ(message.rfind("LoadLibraryW(" + tstrings::encodeUtf8(notALibrary) +
                                            ") failed. System error [193](",
                                        0),
                          0u)
                    << message;
                EXPECT_EQ(codes, (std::vector<SysError::ErrorCode>{ERROR_BAD_EXE_FORMAT,
                                                                   ERROR_BAD_EXE_FORMAT}));
            } else {
                EXPECT_EQ(message.rfind("GetEnvironmentVariable(PATH) failed. Variable not set", 0),
                          0u)
                    << message;
                // The size must be right before the two elements are read, so this check ends the
                // test on failure.
                ASSERT_EQ(codes.size(), 2u);
                EXPECT_EQ(codes[0], static_cast<SysError::ErrorCode>(ERROR_ENVVAR_NOT_FOUND));
                EXPECT_EQ(codes[1], static_cast<SysError::ErrorCode>(ERROR_BAD_EXE_FORMAT));
            }
        }
    }
}

TEST(WinRuntimeLibraries, MissingDirectoryFailsTheSearchDirectoryMethod) {
    const test::TempDir dir;
    const WideString directory = FileUtils::joinPath(dir.path(), L"no-such-dir");
    try {
        // Through loadDll this error would be followed by the PATH fallback, so the method is
        // called directly. It fails at adding the directory, and the message therefore names the
        // directory and not the library.
        loadDllWithAddDllDirectory(FileUtils::joinPath(directory, L"jli.dll"));
        FAIL() << "nothing raised";
    } catch (const JpError<SysError>& error) {
        const std::string expected =
            "AddDllDirectory(" + tstrings::encodeUtf8(directory) + ") failed. System error [";
        EXPECT_EQ(std::string(error.plainMessage()).rfind(expected, 0), 0u) << error.plainMessage();
        // what() also tells the function that raised the error, which plainMessage() leaves out.
        EXPECT_NE(std::string(error.what()).find(") at loadDllWithAddDllDirectory(): "),
                  std::string::npos)
            << error.what();
    }
}

} // namespace

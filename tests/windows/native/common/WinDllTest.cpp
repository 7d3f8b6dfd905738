// Windows-only tests of the library references: the system directory, the
// loader's messages and a copy of an unloaded module.
#include "WinDll.h"

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "JvmTestSupport.h"
#include "WinHeaders.h"
#include "WinSysInfo.h"

namespace {

TEST(WinDll, SystemDirectoryLibraryLoadsByItsFullPath) {
    const Dll kernel32 = systemLibrary(L"kernel32.dll");
    EXPECT_EQ(kernel32.filePath(), SysInfo::systemDirectory() + L"\\kernel32.dll");
    EXPECT_NE(kernel32.getFunction("AddDllDirectory", true), nullptr);
}

TEST(WinDll, MissingLibraryNamesLoadLibraryWAndTheCode) {
    // The path is made native first because the expected message repeats it exactly as the
    // constructor was given it.
    const WideString path = test::nativePath(LAUNCHER_STANDIN_RUNTIME "/bin/missing.dll");
    try {
        Dll library(path);
        FAIL() << "nothing raised";
    } catch (const JpError<SysError>& error) {
        const std::string message = error.plainMessage();
        // 126 is ERROR_MOD_NOT_FOUND. The expected text stops where the system's own description
        // begins, since that depends on the language of Windows.
        const std::string expected = "LoadLibraryW(" + tstrings::encodeUtf8(path) +
                                     ") failed. System error [126](system error 126 (";
        EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
        // Unlike plainMessage(), what() puts the source position in front, and that names
        // loadLibrary, not the constructor called here.
        EXPECT_NE(std::string(error.what()).find(") at loadLibrary(): LoadLibraryW("),
                  std::string::npos)
            << error.what();
    }
}

TEST(WinDll, CopyOfAnUnloadedModuleRaisesGetModuleHandleExW) {
    const WideString path = test::standinJli();
    const Dll library(path);
    // Drop the only reference behind the object's back; its own FreeLibrary later
    // fails harmlessly on the stale handle.
    ASSERT_TRUE(FreeLibrary(GetModuleHandleW(path.c_str())));
    // The copy fails only if the module has really left the process. Any other reference would
    // keep it loaded, so the test stops here in that case.
    ASSERT_FALSE(test::isLibraryLoaded(path));
    try {
        // The copy looks the module up by its path with GetModuleHandleExW, which finds only
        // modules already loaded, so it raises here and does not load the file again.
        const Dll copy(library);
        FAIL() << "nothing raised";
    } catch (const JpError<SysError>& error) {
        const std::string message = error.plainMessage();
        // The prefix ends before the code, so the test accepts whichever code the system gives.
        const std::string expected =
            "GetModuleHandleExW(" + tstrings::encodeUtf8(path) + ") failed. System error [";
        EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
        EXPECT_NE(std::string(error.what()).find(") at Dll::Dll(): "), std::string::npos)
            << error.what();
    }
}

TEST(WinDll, MissingFunctionNamesGetProcAddress) {
    const Dll library(test::standinJli());
    try {
        library.getFunction("NoSuchFunction", true);
        FAIL() << "nothing raised";
    } catch (const JpError<SysError>& error) {
        // The message names both the library's path and the function. 127 is ERROR_PROC_NOT_FOUND.
        const std::string expected = "GetProcAddress(" + tstrings::encodeUtf8(test::standinJli()) +
                                     ", NoSuchFunction) failed. System error [127](";
        EXPECT_EQ(std::string(error.plainMessage()).rfind(expected, 0), 0u) << error.plainMessage();
        EXPECT_NE(std::string(error.what()).find(") at Dll::getFunction(): "), std::string::npos)
            << error.what();
    }
}

} // namespace

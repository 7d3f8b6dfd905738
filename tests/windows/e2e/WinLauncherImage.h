// WinLauncherImage.h - application images for the end-to-end tests: a copy of the
// launcher executable with its app and runtime directories in a temporary
// directory, and the stand-in Java launcher library's report (only Win32 specific
// code).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2e {

std::wstring fromUtf8(const std::string& text);
std::string toUtf8(const std::wstring& text);
// The text in the ANSI code page, as the launcher hands arguments to JLI_Launch:
// what the code page lacks becomes its default character.
std::string toAnsi(const std::wstring& text);
// A path of the build tree ("Z:/..." under Wine) with Windows separators.
std::wstring buildPath(const char* path);
// The text with a to z in capitals; other letters stay.
std::wstring asciiUpperCase(const std::wstring& text);
// The path without its last component ("\\" or "/" and what follows); empty
// when it has only one.
std::wstring parentPath(const std::wstring& path);

// Directories deeper than MAX_PATH need the "\\?\" form in the file calls.
std::wstring extendedPath(const std::wstring& path);
void makeDirectories(const std::wstring& path);
void writeFile(const std::wstring& path, const std::string& bytes);
void copyFile(const std::wstring& from, const std::wstring& to);
bool fileExists(const std::wstring& path);
std::string readFile(const std::wstring& path);

// A fresh directory under the Windows temporary directory, removed with all it
// holds when the object goes.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::wstring& path() const { return root; }
    std::wstring operator/(const std::wstring& relative) const { return root + L"\\" + relative; }

private:
    std::wstring root;
};

// The launcher executables of the build: the default one, the variant whose
// manifest makes UTF-8 the process's ANSI code page, and the console programs
// of both.
enum class LauncherVariant { Default, Utf8, Console, ConsoleUtf8 };

// <root>\<name>.exe (the launcher), <root>\app and <root>\runtime\bin\jli.dll (the
// stand-in). The configuration file is written by the test.
class LauncherImage {
public:
    explicit LauncherImage(const std::wstring& root, const std::wstring& name = L"Hello",
                           LauncherVariant variant = LauncherVariant::Default);

    const std::wstring& root() const { return rootDir; }
    std::wstring launcherPath() const { return rootDir + L"\\" + name + L".exe"; }
    std::wstring launcherFileName() const { return name + L".exe"; }
    std::wstring appDir() const { return rootDir + L"\\app"; }
    std::wstring configPath() const { return appDir() + L"\\" + name + L".cfg"; }
    std::wstring runtimeLibraryPath() const { return rootDir + L"\\runtime\\bin\\jli.dll"; }

    void writeConfig(const std::string& text) const;
    // Replaces the runtime's Java launcher library.
    void useRuntimeLibrary(const std::wstring& library) const;

private:
    std::wstring rootDir;
    std::wstring name;
};

// The "key=value" lines of the stand-in's report; texts are hex digits of bytes.
class StandinReport {
public:
    // Empty when the file does not exist.
    static StandinReport read(const std::wstring& path);
    // Reads the report once it is complete; false when none came within the time.
    static bool waitFor(const std::wstring& path, unsigned long timeoutMs, StandinReport& report);

    bool empty() const { return values.empty(); }
    bool has(const std::string& key) const { return values.count(key) != 0; }
    std::string value(const std::string& key) const;
    // The bytes of a text entry.
    std::string bytes(const std::string& key) const;
    // 0 when the report has none.
    unsigned long processId() const;
    // The argument vector JLI_Launch received, as bytes; empty when the report has
    // none.
    std::vector<std::string> arguments() const;

private:
    std::map<std::string, std::string> values;
};

} // namespace e2e

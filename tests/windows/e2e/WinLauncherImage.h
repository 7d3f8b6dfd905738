// WinLauncherImage.h - what the Windows end-to-end tests add to the launcher
// image (LauncherImage.h): texts in the system's encodings, files beyond
// MAX_PATH, the launchers of the build, and the stand-in Java launcher library's
// report (only Win32 specific code).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "LauncherImage.h"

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
void copyFile(const std::wstring& from, const std::wstring& to);
bool fileExists(const std::wstring& path);
std::string readFile(const std::wstring& path);

// Removes the directory with all it holds, however deep.
void removeTree(const std::wstring& path);

// The launcher executables of the build: the default one, the variant whose
// manifest makes UTF-8 the process's ANSI code page, and the console programs
// of both; the path to give an image (ImagePlace::launcherProgram).
enum class LauncherVariant { Default, Utf8, Console, ConsoleUtf8 };
std::wstring launcherProgram(LauncherVariant variant);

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

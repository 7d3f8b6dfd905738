// Platform.h - the facts of the platform that the launcher goes by, as data: the
// separators of paths and lists, how file names compare, the library search
// variable, the places of a Java runtime image's libraries and the roots of a
// user's own configuration. Each platform states them once, in WinPlatform.cpp
// or LinuxPlatform.cpp, as a constant that the compiler initialises: reading
// them costs nothing at start-up and is safe from any static initialiser. The
// rules built on them are portable (FileUtils.h, PlatformConventions.h).
#pragma once

#include <cstddef>

#include "tstrings.h"

namespace Platform {

// A short list of values fixed when the launcher is built, held in place. Its
// length is that of the list it is made from, at most `capacity`.
template <typename Item, size_t capacity> class FixedList {
public:
    template <size_t listSize>
    constexpr FixedList(const Item (&list)[listSize]) : items{}, count(listSize) {
        static_assert(listSize <= capacity, "the list holds more values than its capacity");
        for (size_t i = 0; i < listSize; ++i) {
            items[i] = list[i];
        }
    }

    constexpr const Item* begin() const { return items; }
    constexpr const Item* end() const { return items + count; }
    constexpr size_t size() const { return count; }
    constexpr bool empty() const { return count == 0; }
    constexpr const Item& operator[](size_t index) const { return items[index]; }
    constexpr const Item& front() const { return items[0]; }

private:
    Item items[capacity];
    size_t count;
};

// Where a user's own configuration of a package may lie: under the directory
// that an environment variable names, in `subdirectory` (may be empty), in a
// directory named after the package.
struct UserConfigRoot {
    const wchar_t* variable;
    const wchar_t* subdirectory;
    // An unset variable that a user's session always sets is reported (at
    // ERROR); the others are left out in silence.
    bool alwaysSet;
};

struct Facts {
    // Every unit that separates the components of a path, the one that joins
    // them first: "\" and "/" on Windows, "/" on Linux.
    const wchar_t* pathSeparators;
    // The separator of search lists and class paths: ';' on Windows, ':' on Linux.
    wchar_t pathListSeparator;
    // Whether the file system's roots are drives ("C:\"), whose bare name ("C:")
    // is the current directory of the drive rather than its root (Windows), or
    // there is the one root "/" (Linux).
    bool rootsAreDrives;
    // How file names in runtime paths, search lists and the restart mark compare:
    // without letter case on Windows, exactly on Linux.
    tstrings::Comparison fileNameComparison;
    // Whether the name of the launcher's configuration file drops the extension
    // of the launcher's file name (Windows: MyApp.exe and MyApp read MyApp.cfg),
    // or keeps the whole name (Linux, whose programs have no extension: my.app
    // reads my.app.cfg).
    bool cfgFileNameDropsExtension;

    // The environment variable that lists the directories searched for
    // libraries: "PATH" on Windows, "LD_LIBRARY_PATH" on Linux.
    const wchar_t* librarySearchVariable;
    // Whether an empty library search list gets the separator before its first
    // entry: Windows writes ";entry" as it always has, Linux the entry alone,
    // since an empty entry would put the current directory into the search.
    bool emptySearchListKeepsSeparator;

    // Where the Java launcher library may lie, relative to the runtime
    // directory, in the order of the search.
    FixedList<const wchar_t*, 2> launcherLibraryCandidates;
    // The server JVM library and the splash screen library, relative to the
    // runtime directory; both are loaded, never called, before a launch with a
    // splash screen.
    const wchar_t* serverJvmLibrary;
    const wchar_t* splashScreenLibrary;

    // The roots of a user's own configuration, in the order searched, before the
    // application directory.
    FixedList<UserConfigRoot, 2> userConfigRoots;
};

// The facts of the platform the launcher is built for.
extern const Facts facts;

} // namespace Platform

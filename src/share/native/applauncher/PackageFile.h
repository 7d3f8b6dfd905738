// PackageFile.h - the package name from the ".package" file of the application
// directory.
#pragma once

#include "tstrings.h"

class PackageFile {
public:
    // Reads the first line of <appDir>/.package; an empty name when there is no
    // such file. Raises "Error opening ..." when it exists but cannot be read,
    // and refuses a file larger than the launcher reads and a name holding NUL.
    static PackageFile loadFromAppDir(const WideString& appDir);

    const WideString& packageName() const { return name; }

private:
    explicit PackageFile(const WideString& name) : name(name) {}

    WideString name;
};

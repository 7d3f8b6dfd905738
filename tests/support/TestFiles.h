// TestFiles.h - temporary directories and files for tests, on every platform.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tstrings.h"

namespace test {

namespace fs = std::filesystem;

inline WideString toWide(const fs::path& path) {
    return path.wstring();
}

inline WideString currentDirectory() {
    return toWide(fs::current_path());
}

// A fresh directory under the system's temporary directory, removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        const fs::path base = fs::temp_directory_path();
        for (;;) {
            const std::string name =
                "launcher-test-" + std::to_string(random()) + "-" + std::to_string(random());
            root = base / name;
            if (fs::create_directory(root)) {
                break;
            }
        }
        root = fs::canonical(root);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    WideString path() const { return toWide(root); }
    fs::path fsPath() const { return root; }
    fs::path operator/(const fs::path& relative) const { return root / relative; }

    // Writes the bytes to the file at the relative path, making its directories.
    WideString write(const WideString& relative, const std::string& bytes) const {
        const fs::path file = root / fs::path(relative);
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return toWide(file);
    }

    WideString makeDirectory(const WideString& relative) const {
        const fs::path directory = root / fs::path(relative);
        fs::create_directories(directory);
        return toWide(directory);
    }

private:
    fs::path root;
};

// Makes a directory current for the life of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const WideString& directory) : saved(fs::current_path()) {
        fs::current_path(fs::path(directory));
    }
    ~CurrentDirectory() {
        std::error_code ignored;
        fs::current_path(saved, ignored);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    fs::path saved;
};

} // namespace test

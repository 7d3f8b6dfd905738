// StandinLinux.cpp - the stand-in's platform services on Linux.
#include "StandinJli.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace standin {

bool envVariable(const char* name, std::string& value) {
    const char* text = std::getenv(name);
    // A variable set to an empty text still counts as set; when it is missing, value keeps what it
    // held.
    if (!text) {
        return false;
    }
    value = text;
    return true;
}

std::string currentDirectory() {
    // Given a null buffer, glibc allocates one of the needed size with malloc, hence free as the
    // deleter.
    std::unique_ptr<char, decltype(&std::free)> directory(getcwd(nullptr, 0), &std::free);
    return directory ? std::string(directory.get()) : std::string();
}

unsigned long processId() {
    return static_cast<unsigned long>(getpid());
}

std::FILE* openForWriting(const std::string& path) {
    return std::fopen(path.c_str(), "wb");
}

void writeStandardError(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

void closeStandardError() {
    // Closes descriptor 2 as well, so stderr must not be used afterwards.
    std::fclose(stderr);
}

void showWindow(bool) {}

std::string platformReportLines() {
    return std::string();
}

// The variables of the Windows shutdown work are not read here.
void prepareShutdownWork() {}

// Returns at once, since prepareShutdownWork sets up nothing to wait for.
void runUntilShutdownWorkEnds() {}

} // namespace standin

// LauncherImage.h - an application image of the launcher for the end-to-end
// tests, on every platform: the launcher under the application's name, app/ with
// its configuration, runtime/ with a Java runtime (the real one of the Linux
// build, the stand-in under Wine), made in a temporary directory or at a chosen
// place; and a start of it the way a user starts it, which gives back the exit
// code, the output and what the application received. Each platform defines it
// in its e2e folder (LinuxLauncherImage.cpp, WinLauncherImage.cpp).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"

namespace e2e {

namespace fs = std::filesystem;

// Variables to set (a value) or to remove (no value) on top of the clean
// environment a start begins with; names and values in UTF-8.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// A restart mark handed to a start, as the restarter would write it: which
// process id it names, and whether the path is the launcher's own or another
// executable's. The restarter is the process that a restarted launcher was
// started by: on Linux the launcher itself before its execv, on Windows its
// parent.
struct RestartMark {
    enum class ProcessId {
        None,                // the path alone
        Zero,                // "0:"
        Restarter,           // the restarter's id
        AnotherProcess,      // an id that is not the restarter's
        RestarterBeyondRange // the restarter's id plus 2^64, which no number holds
    };
    ProcessId processId;
    bool ownPath;
};

struct RunOptions {
    // The application's arguments, UTF-8.
    std::vector<std::string> args;
    EnvironmentChanges environment;
    // As the launcher sees it; empty for the image's workDirectory().
    fs::path workingDirectory;
    std::optional<RestartMark> restartMark;
    std::chrono::seconds timeout{120};
};

// What a start showed and what the application received. Texts in UTF-8.
struct LaunchResult {
    // -1 when the launcher did not end in time (it is ended then).
    int exitCode = -1;
    std::string out;
    std::string err;
    // The message boxes the launcher showed, in order (none where failures
    // show no box).
    struct Box {
        std::string caption;
        std::string text;
        // Shown by the process the test started, not by one it started.
        bool byTheStartedProcess;
    };
    std::vector<Box> boxes;
    // Whether the application ran and reported what it got; the rest is empty
    // when not.
    bool ran = false;
    std::vector<std::string> arguments;
    std::string appPath;   // -Dtarvik.app-path
    std::string classPath; // the class path the JVM was given
    std::string option;    // -Dtarvik.test.option, "(null)" when not given
    // The library search variable and the restart mark as the application saw
    // them in its environment.
    std::optional<std::string> searchList;
    std::optional<std::string> restartMark;
    // The launcher starts that led to the application: 1 when it ran in the
    // launcher the test started, 2 after one restart; 3 stands for any more, 0
    // for a count the run did not show.
    int launcherStarts = 0;
    // Whether the application ran in the process the test started.
    bool inTheStartedProcess = false;
};

// Prints what a run looked like, for assertion messages.
inline std::string describe(const LaunchResult& result) {
    std::ostringstream text;
    text << "exit code " << result.exitCode
         << (result.ran ? ", ran" : ", the application never ran") << ", launcher starts "
         << result.launcherStarts << ", " << result.arguments.size() << " arguments, search list "
         << result.searchList.value_or("(unset)") << "\n--- stdout (" << result.out.size()
         << " bytes) ---\n"
         << result.out.substr(0, 4000) << "\n--- stderr (" << result.err.size() << " bytes) ---\n"
         << result.err.substr(0, 8000);
    for (const LaunchResult::Box& box : result.boxes) {
        text << "\n--- box " << box.caption << " ---\n" << box.text;
    }
    return text.str();
}

// Writes the bytes into the file, making its directories.
void writeFile(const fs::path& path, const std::string& bytes);

// The name of the library search variable: LD_LIBRARY_PATH or PATH.
extern const char* const searchVariable;
// What ends a line of the launcher's standard error: "\n" or "\r\n".
extern const char* const standardErrorNewline;
// Whether a failed start shows a message box beside its line on standard
// error (the Windows GUI launcher).
extern const bool failuresShowABox;
// Whether the launcher's checks of a file's existence see a FIFO or a device:
// Linux's do; under Wine, GetFileAttributesW finds neither (Windows has no such
// files), so that such a file counts as absent there.
extern const bool existenceChecksSeeSpecialFiles;
// Whether the restart replaces the launcher's process (Linux execv) rather than
// starting a child (Windows).
extern const bool restartKeepsTheProcess;

// The files of an image that a test may replace by something that is not a
// regular file.
enum class ImageFile { Configuration, PackageFile, UserConfiguration, RuntimeLibrary };
enum class SpecialFile { Fifo, ZeroDevice };

struct ImagePlace {
    ImagePlace(fs::path name = "Hello", fs::path directory = "image", fs::path launcherProgram = {},
               bool withRuntime = true)
        : name(std::move(name)), directory(std::move(directory)),
          launcherProgram(std::move(launcherProgram)), withRuntime(withRuntime) {}

    // The application's name, the launcher's file name without its suffix.
    fs::path name;
    // Relative: the image's directory in a temporary directory of its own;
    // absolute: that directory.
    fs::path directory;
    // The launcher to copy; empty for the build's default one.
    fs::path launcherProgram;
    // Whether to give it a runtime (false: the test lays out its own).
    bool withRuntime;
};

// Copies share the image and the temporary directory; the last one removes it.
class LauncherImage {
public:
    explicit LauncherImage(const ImagePlace& place = ImagePlace());
    ~LauncherImage();
    LauncherImage(const LauncherImage&) = default;
    LauncherImage& operator=(const LauncherImage&) = default;

    // An image whose launcher lies at the root of the file system. Paths are
    // those the launcher sees; on Linux it runs with a root directory of its
    // own, which needs root: then whyNotAtFileSystemRoot() says why not.
    static LauncherImage atFileSystemRoot(const fs::path& name);
    static std::string whyNotAtFileSystemRoot();
    // An image whose file `which` is a FIFO or a link to the zero device;
    // specialFile() is its path.
    static LauncherImage withSpecialFile(ImageFile which, SpecialFile kind);

    fs::path root() const { return seenRoot; }
    fs::path launcher() const;
    fs::path appDir() const { return root() / "app"; }
    fs::path runtime() const { return root() / "runtime"; }
    fs::path runtimeLibrary() const;
    fs::path configFile() const;
    fs::path specialFile() const { return special; }
    // A directory outside the image that the launcher sees, where a start runs
    // unless told otherwise.
    fs::path workDirectory() const;
    // Directories of the test outside the image: the home directory, and one
    // for anything else.
    fs::path home() const { return base->fsPath() / "home"; }
    fs::path scratch() const { return base->fsPath() / "scratch"; }

    // Writes a file, making its directories; the path as the launcher sees it.
    void writeFile(const fs::path& path, const std::string& bytes) const {
        e2e::writeFile(hostPath(path), bytes);
    }
    void writeConfig(const std::string& text) const { writeFile(configFile(), text); }
    // Writes the package name into app/.package.
    void writePackageName(const std::string& package) const {
        writeFile(appDir() / ".package", package);
    }
    // Writes the configuration of the package into the per-user directory under
    // `userRoot` and returns its path.
    fs::path writeUserConfig(const fs::path& userRoot, const fs::path& package,
                             const std::string& text) const {
        const fs::path path = userRoot / package / configFile().filename();
        writeFile(path, text);
        return path;
    }
    // Replaces the runtime's Java launcher library by a copy of `library`.
    void useRuntimeLibrary(const fs::path& library) const;
    // Where the file that the launcher sees at `path` lies for the test.
    fs::path hostPath(const fs::path& path) const;

    // Starts the launcher, waits for it to end (closing any box it shows) and
    // reads what the application reported.
    LaunchResult run(const RunOptions& options = {}) const;

    // The configuration of the test application, with its class path in the
    // image and these lines added.
    static std::string applicationConfig(const std::string& moreLines = "") {
        return configWithClassPath(classPathInTheImage, moreLines);
    }
    // The same with its class path outside the image, for an image whose path
    // the JVM cannot take in a class path; classPathOutside() is that path.
    static std::string applicationConfigOutsideTheImage(const std::string& moreLines = "") {
        return configWithClassPath(classPathOutside(), moreLines);
    }
    static std::string classPathOutside();
    // The class path of applicationConfig() for this image.
    std::string classPath() const;

private:
    // The class path of applicationConfig(), as the configuration writes it.
    static const char* const classPathInTheImage;
    static std::string configWithClassPath(const std::string& classPath,
                                           const std::string& moreLines) {
        return "[Application]\napp.classpath=" + classPath +
               "\napp.mainclass=hello.app.PrintLaunch\n" + moreLines;
    }

    std::shared_ptr<const test::TempDir> base;
    std::shared_ptr<const void> cleanup;
    fs::path name;
    fs::path seenRoot;
    fs::path hostRoot;
    fs::path special;
};

} // namespace e2e

// Tests of loading the runtime's libraries that hold on every platform.
#include "RuntimeLibraries.h"

#include <optional>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "JvmTestSupport.h"
#include "TestFiles.h"

namespace {

// Loads a real library and checks that destroying its owning object unloads it, then checks the
// error raised for a path where nothing exists.
TEST(LoadDll, ResultHoldsExactlyOneReference) {
    const WideString path = test::standinJli();
    std::optional<Dll> library = loadDll(path);
    EXPECT_EQ(library->filePath(), path);
    EXPECT_NE(library->getFunction("JLI_Launch", true), nullptr);
    // Destroys the Dll held by the optional. Had loadDll left a second reference behind, the
    // library would still be loaded and the next check would fail.
    library.reset();
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(LoadDll, MissingLibraryRaisesTheLoadError) {
    const test::TempDir dir;
    const WideString missing = FileUtils::joinPath(dir.path(), L"missing-lib");
    try {
        loadDll(missing);
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        const std::string message = error.plainMessage();
        // Searching backwards from position 0 can match at the start alone, so the system's reason
        // after "failed" stays free to vary.
        EXPECT_EQ(message.rfind(test::libraryLoadCall() + "(" + tstrings::encodeUtf8(missing) +
                                    ") failed",
                                0),
                  0u)
            << message;
    }
}

} // namespace

// Tests of the library references and the entry points resolved from them, with
// the stand-in Java launcher library.
#include "Dll.h"

#include <functional>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "JvmTestSupport.h"

namespace {

std::string plainMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const JpErrorBase& error) {
        return error.plainMessage();
    }
    return "nothing raised";
}

TEST(Dll, LoadsByPathAndReleasesOnDestruction) {
    const WideString path = test::standinJli();
    ASSERT_FALSE(test::isLibraryLoaded(path));
    {
        const Dll library(path);
        EXPECT_EQ(library.filePath(), path);
        EXPECT_TRUE(test::isLibraryLoaded(path));
        EXPECT_NE(library.getFunction("JLI_Launch", true), nullptr);
    }
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(Dll, MissingFunctionGivesNullWithoutTheRaiseFlag) {
    const Dll library(test::standinJli());
    EXPECT_EQ(library.getFunction("NoSuchFunction", false), nullptr);
}

TEST(Dll, MissingFunctionRaisesWithTheRaiseFlag) {
    const Dll library(test::standinJli());
    const std::string message =
        plainMessageOf([&library] { library.getFunction("NoSuchFunction", true); });
    // The text stops at the bracket because the error code and its wording depend on the platform.
    // rfind with position 0 can match at the start alone, so the check below is a prefix test.
    const std::string expected = test::functionLookupCall() + "(" +
                                 tstrings::encodeUtf8(test::standinJli()) +
                                 ", NoSuchFunction) failed. System error [";
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
}

TEST(Dll, MissingLibraryRaisesTheLoadError) {
    const WideString path = test::nativePath(LAUNCHER_STANDIN_RUNTIME "/no-such-library");
    const std::string message = plainMessageOf([&path] { Dll library(path); });
    const std::string expected =
        test::libraryLoadCall() + "(" + tstrings::encodeUtf8(path) + ") failed. System error [";
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
}

TEST(Dll, CopyTakesItsOwnReference) {
    const WideString path = test::standinJli();
    std::optional<Dll> first(path);
    const Dll second(*first);
    EXPECT_EQ(second.filePath(), path);
    // Ends the original while the copy lives on. Had the copy shared the handle without a
    // reference of its own, the library would be gone here and the lookup below would use a dead
    // handle.
    first.reset();
    EXPECT_TRUE(test::isLibraryLoaded(path));
    EXPECT_NE(second.getFunction("JLI_Launch", true), nullptr);
}

TEST(Dll, CopiesReleaseOneReferenceEach) {
    const WideString path = test::standinJli();
    {
        const Dll first(path);
        { const Dll second(first); }
        // The inner copy has ended by now. A copy that released a reference it never took would
        // have unloaded the library under first.
        EXPECT_TRUE(test::isLibraryLoaded(path));
    }
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(Dll, MovingHandsTheReferenceOver) {
    const WideString path = test::standinJli();
    // Declared outside the block so that it outlives the object it is moved into. A reference left
    // behind here would keep the library loaded past the block and fail the last check.
    Dll first(path);
    {
        const Dll second(std::move(first));
        EXPECT_EQ(second.filePath(), path);
        EXPECT_NE(second.getFunction("JLI_Launch", true), nullptr);
    }
    // The moved-from object is still here and holds nothing.
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(Dll, MoveAssignmentReleasesTheOldReference) {
    const WideString oldPath = test::standinJli();
    const WideString newPath = test::standinNoEntryJli();
    {
        Dll library(oldPath);
        // The temporary ends with this statement, so the new library must survive that
        // destruction, and the old one must be gone while the assigned object still lives.
        library = Dll(newPath);
        EXPECT_FALSE(test::isLibraryLoaded(oldPath));
        EXPECT_TRUE(test::isLibraryLoaded(newPath));
        EXPECT_EQ(library.filePath(), newPath);
    }
    EXPECT_FALSE(test::isLibraryLoaded(newPath));
}

TEST(DllFunction, KeepsTheLibraryLoadedWhileItLives) {
    const WideString path = test::standinJli();
    // The optional lets the function outlive the Dll it was made from and end at a chosen point,
    // the reset below.
    std::optional<DllFunction<void*>> function;
    {
        const Dll library(path);
        function.emplace(library, L"JLI_Launch");
    }
    EXPECT_TRUE(test::isLibraryLoaded(path));
    EXPECT_NE(static_cast<void*>(*function), nullptr);
    function.reset();
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(DllFunction, TakesATemporaryLibraryOver) {
    const WideString path = test::standinJli();
    {
        // The temporary Dll is destroyed at the end of this statement; from then on the library
        // stays loaded through what the function object holds.
        const DllFunction<void*> function(Dll(path), L"JLI_Launch");
        EXPECT_TRUE(test::isLibraryLoaded(path));
        EXPECT_NE(static_cast<void*>(function), nullptr);
    }
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(DllFunction, MissingEntryPointRaisesTheLookupErrorOnConstruction) {
    const Dll library(test::standinNoEntryJli());
    // The lookup fails in the constructor, so the action needs no call or conversion to raise the
    // error.
    const std::string message =
        plainMessageOf([&library] { DllFunction<void*> function(library, L"JLI_Launch"); });
    const std::string expected = test::functionLookupCall() + "(" +
                                 tstrings::encodeUtf8(test::standinNoEntryJli()) +
                                 ", JLI_Launch) failed";
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
}

} // namespace

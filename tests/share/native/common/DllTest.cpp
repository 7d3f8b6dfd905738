// Tests of the library references and the entry points resolved from them, with
// the stand-in Java launcher library.
#include "Dll.h"

#include <functional>
#include <memory>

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
    std::unique_ptr<Dll> first(new Dll(path));
    const Dll second(*first);
    EXPECT_EQ(second.filePath(), path);
    first.reset();
    EXPECT_TRUE(test::isLibraryLoaded(path));
    EXPECT_NE(second.getFunction("JLI_Launch", true), nullptr);
}

TEST(Dll, CopiesReleaseOneReferenceEach) {
    const WideString path = test::standinJli();
    {
        const Dll first(path);
        { const Dll second(first); }
        EXPECT_TRUE(test::isLibraryLoaded(path));
    }
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(DllFunction, KeepsTheLibraryLoadedWhileItLives) {
    const WideString path = test::standinJli();
    std::unique_ptr<DllFunction<void*>> function;
    {
        const Dll library(path);
        function.reset(new DllFunction<void*>(library, L"JLI_Launch"));
    }
    EXPECT_TRUE(test::isLibraryLoaded(path));
    EXPECT_NE(static_cast<void*>(*function), nullptr);
    function.reset();
    EXPECT_FALSE(test::isLibraryLoaded(path));
}

TEST(DllFunction, MissingEntryPointRaisesTheLookupErrorOnConstruction) {
    const Dll library(test::standinNoEntryJli());
    const std::string message =
        plainMessageOf([&library] { DllFunction<void*> function(library, L"JLI_Launch"); });
    const std::string expected = test::functionLookupCall() + "(" +
                                 tstrings::encodeUtf8(test::standinNoEntryJli()) +
                                 ", JLI_Launch) failed";
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
}

TEST(DllFunction, NoAddressRaisesNotAvailableAtTheConversionOperator) {
    try {
        DllFunctionSupport::raiseNotAvailable(
            "JLI_Launch", L"/rt/libjli.so", "DllFunction<T>::operator T() const [with T = void*]");
        FAIL() << "nothing raised";
    } catch (const JpError<std::runtime_error>& error) {
        EXPECT_STREQ(error.plainMessage(),
                     "JLI_Launch() function is not available in /rt/libjli.so");
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("Dll.cpp(", 0), 0u) << text;
        EXPECT_NE(text.find(") at DllFunction<void*>::operator void*(): JLI_Launch()"),
                  std::string::npos)
            << text;
    }
}

TEST(DllFunction, ConversionOperatorNamesComeFromTheInstanceType) {
    const std::pair<const char*, const char*> cases[] = {
        {"DllFunction<T>::operator T() const [with T = void*]",
         "DllFunction<void*>::operator void*"},
        {"T DllFunction<void *>::operator void *() const [T = void *]",
         "DllFunction<void*>::operator void*"},
        {"DllFunction<T>::operator T() const [with T = void* (*)(const wchar_t*)]",
         "DllFunction<void* (*)(const wchar_t*)>::operator void* (*)(const wchar_t*)"},
        {"T DllFunction<void *(*)(const wchar_t *)>::operator void *(*)(const wchar_t *)() const "
         "[T = void *(*)(const wchar_t *)]",
         "DllFunction<void* (*)(const wchar_t*)>::operator void* (*)(const wchar_t*)"},
        {"DllFunction<void *>::operator void *", "DllFunction<void *>::operator void *"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DllFunctionSupport::conversionOperatorName(c.first), c.second) << c.first;
    }
}

} // namespace

// Tests of the raised error types and their composed messages.
#include "ErrorHandling.h"

#include <gtest/gtest.h>

namespace {

TEST(JpError, ComposesPositionAndMessage) {
    const SourcePosition position{"/src/x/Foo", "void Foo::bar()", 61};
    const JpError<std::runtime_error> error(std::runtime_error("M"), position);
    EXPECT_STREQ(error.what(), "Foo(61) at Foo::bar(): M");
    EXPECT_STREQ(error.plainMessage(), "M");
}

TEST(JpError, EmptyMessageKeepsThePrefix) {
    const JpError<std::runtime_error> error(std::runtime_error(""),
                                            SourcePosition{"/src/x/Foo", "Foo::bar", 7});
    EXPECT_STREQ(error.what(), "Foo(7) at Foo::bar(): ");
    EXPECT_STREQ(error.plainMessage(), "");
}

TEST(JpError, FileWithoutSeparatorShowsWhole) {
    const JpError<std::runtime_error> error(std::runtime_error("m"),
                                            SourcePosition{"Foo.cpp", "f", 1});
    EXPECT_STREQ(error.what(), "Foo.cpp(1) at f(): m");
}

TEST(JpError, MessageBytesArePassedOnUnchanged) {
    const JpError<std::runtime_error> error(std::runtime_error("bad \xFF byte"),
                                            SourcePosition{"F", "f", 2});
    EXPECT_STREQ(error.what(), "F(2) at f(): bad \xFF byte");
}

void raiseFromHere() {
    JP_THROW_MESSAGE(L"value " << 42 << L" \u00e4");
}

TEST(JpError, RaisingMacroCapturesFileLineAndFunction) {
    try {
        raiseFromHere();
        FAIL() << "nothing raised";
    } catch (const JpErrorBase& error) {
        EXPECT_STREQ(error.plainMessage(), "value 42 \xC3\xA4");
        const std::string text = dynamic_cast<const std::runtime_error&>(error).what();
        EXPECT_EQ(text.rfind("ErrorHandlingTest.cpp(", 0), 0u) << text;
        EXPECT_NE(text.find(") at raiseFromHere(): value 42"), std::string::npos) << text;
    }
}

struct SignatureCase {
    const char* signature;
    const char* name;
};

TEST(JpError, FunctionNamesComeFromCompilerSignatures) {
    const SignatureCase cases[] = {
        {"void Foo::bar()", "Foo::bar"},
        {"Foo::Foo(int)", "Foo::Foo"},
        {"virtual Foo::~Foo()", "Foo::~Foo"},
        {"int main(int, char**)", "main"},
        {"void {anonymous}::launchApp()", "launchApp"},
        {"void (anonymous namespace)::launchApp()", "launchApp"},
        {"std::string tstrings::encodeUtf8(const WideString&)", "tstrings::encodeUtf8"},
        {"std::vector<std::basic_string<wchar_t> > "
         "SysInfo::getCommandArgs(SysInfo::ArgvZeroPolicy)",
         "SysInfo::getCommandArgs"},
        {"const char* Foo::name() const", "Foo::name"},
        {"static int Foo::run(void (*)(int))", "Foo::run"},
        {"DllFunction<T>::operator T() const [with T = void*]", "DllFunction<T>::operator T"},
        {"void Foo::operator()()", "Foo::operator()"},
        {"Foo::bar()::<lambda()>", "Foo::bar"},
        // Only the innermost lambda goes: the call operator of the outer one stays.
        {"void Foo::bar()::<lambda()>::operator()() const::<lambda(int)>",
         "Foo::bar()::<lambda()>::operator()"},
        {"static void Foo::operator delete(void*)", "Foo::operator delete"},
        {"DllFunction<void *>::operator void *", "DllFunction<void *>::operator void *"},
        {"app::launch", "app::launch"},
    };
    for (const SignatureCase& c : cases) {
        EXPECT_EQ(qualifiedFunctionName(c.signature), c.name) << c.signature;
    }
}

} // namespace

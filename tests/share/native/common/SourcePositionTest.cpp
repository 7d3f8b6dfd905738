// Tests of the qualified function names worked out from compiler signature texts.
#include "SourcePosition.h"

#include <gtest/gtest.h>

namespace {

// One row of a table: the input text and the result expected for it. The last test of this file
// uses the same struct for types, where the first field holds a type as a compiler spells it and
// the second its normal spelling.
struct SignatureCase {
    const char* signature;
    const char* name;
};

// The name is what remains when the return type, words such as "static" and "virtual", the
// parameter list and what follows it are gone. Classes and named namespaces stay in it, while an
// anonymous namespace drops out in either compiler's spelling, so "void {anonymous}::launchApp()"
// gives just "launchApp".
TEST(SourcePosition, FunctionNamesComeFromCompilerSignatures) {
    // Several rows show why the first space or parenthesis is no reliable boundary. The space in
    // "> >" belongs to the return type's template arguments, "(anonymous namespace)" opens a
    // parenthesis before the name begins, and in "Foo::operator()()" the first pair belongs to the
    // name and only the second is the parameter list. The last two rows have no parameter list:
    // they come back unchanged, including the space in "operator void *".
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
        {"DllFunction<void *>::operator void *", "DllFunction<void *>::operator void *"},
        {"app::launch", "app::launch"},
    };
    // A mismatch doesn't end the loop, so one run reports each failing row, with its signature as
    // the label.
    for (const SignatureCase& c : cases) {
        EXPECT_EQ(qualifiedFunctionName(c.signature), c.name) << c.signature;
    }
}

// Texts of __PRETTY_FUNCTION__ as GCC 12 (Linux and mingw-w64) and Clang (14 on
// Linux, Zig's 16 for Windows ARM64, with libc++'s "std::string") write them,
// each next to the other compiler's text for the same function.
TEST(SourcePosition, FunctionNamesAreTheSameFromGccAndClang) {
    // For a member of a class template GCC keeps the parameter and adds "[with T = int]", while
    // Clang writes the argument into the name and adds "[T = int]". The parameter's form is the
    // common one, so Clang's arguments are turned back: in "void Z<int>::W<char>::h() [T = int, U
    // = char]", int becomes T and char becomes U, which gives "Z<T>::W<U>::h". An argument may
    // itself hold commas, spaces, colons and parentheses, as the pack "Ts = <int, char>" and the
    // lambda type with a file path do, so neither the list nor the name can be cut at the first
    // such character.
    const SignatureCase cases[] = {
        {"void* Dll::getFunction(const std::string&, bool) const", "Dll::getFunction"},
        {"void *Dll::getFunction(const std::string &, bool) const", "Dll::getFunction"},
        {"Jvm& Jvm::initFromConfigFile(int)", "Jvm::initFromConfigFile"},
        {"Jvm &Jvm::initFromConfigFile(int)", "Jvm::initFromConfigFile"},
        {"Jvm::initFromConfigFile(int)::<lambda()>", "Jvm::initFromConfigFile"},
        {"auto Jvm::initFromConfigFile(int)::(anonymous class)::operator()() const",
         "Jvm::initFromConfigFile"},
        {"Jvm::~Jvm()", "Jvm::~Jvm"},
        {"void* initJvmlLauncherData(void*, void*, int)", "initJvmlLauncherData"},
        {"void *initJvmlLauncherData(void *, void *, int)", "initJvmlLauncherData"},
        {"initJvmlLauncherData(void*, void*, int)::<lambda(int)>", "initJvmlLauncherData"},
        {"auto initJvmlLauncherData(void *, void *, int)::(anonymous class)::operator()(int) const",
         "initJvmlLauncherData"},
        {"AtEndOfScope<Callable>::~AtEndOfScope() [with Callable = void (*)()]",
         "AtEndOfScope<Callable>::~AtEndOfScope"},
        {"AtEndOfScope<void (*)()>::~AtEndOfScope() [Callable = void (*)()]",
         "AtEndOfScope<Callable>::~AtEndOfScope"},
        {"AtEndOfScope<Callable>::~AtEndOfScope() [with Callable = "
         "{anonymous}::ErrorReporting_X_Test::TestBody()::<lambda()>]",
         "AtEndOfScope<Callable>::~AtEndOfScope"},
        {"AtEndOfScope<(lambda at /src/tests/Error Test.cpp:91:28)>::~AtEndOfScope() [Callable = "
         "(lambda at /src/tests/Error Test.cpp:91:28)]",
         "AtEndOfScope<Callable>::~AtEndOfScope"},
        {"main()::<lambda()>", "main"},
        {"auto main()::(anonymous class)::operator()() const", "main"},
        {"main()::<lambda(auto:1)> [with auto:1 = int]", "main"},
        {"auto main()::(anonymous class)::operator()(auto) const [x:auto = int]", "main"},
        {"DllFunction<T>::operator T() const [with T = void*]", "DllFunction<T>::operator T"},
        {"T DllFunction<void *>::operator void *() const [T = void *]",
         "DllFunction<T>::operator T"},
        {"DllFunction<T>::operator T() const [with T = void* (*)(const wchar_t*)]",
         "DllFunction<T>::operator T"},
        {"T DllFunction<void *(*)(const wchar_t *)>::operator void *(*)(const wchar_t *)() const "
         "[T = void *(*)(const wchar_t *)]",
         "DllFunction<T>::operator T"},
        {"DllFunction<T>::operator T() const [with T = const char& (*)()]",
         "DllFunction<T>::operator T"},
        {"T DllFunction<const char &(*)()>::operator const char &(*)()() const [T = const char "
         "&(*)()]",
         "DllFunction<T>::operator T"},
        {"int {anonymous}::anon(int)", "anon"},
        {"int (anonymous namespace)::anon(int)", "anon"},
        {"void {anonymous}::A::m() const", "A::m"},
        {"void (anonymous namespace)::A::m() const", "A::m"},
        {"virtual ns::{anonymous}::B::~B()", "ns::B::~B"},
        {"virtual ns::(anonymous namespace)::B::~B()", "ns::B::~B"},
        {"const std::vector<std::__cxx11::basic_string<wchar_t> >& app::args()", "app::args"},
        {"const std::vector<std::wstring> &app::args()", "app::args"},
        {"bool Op::operator()(int)", "Op::operator()"},
        {"Op& Op::operator<<(int)", "Op::operator<<"},
        {"Op &Op::operator<<(int)", "Op::operator<<"},
        {"Op::operator bool() const", "Op::operator bool"},
        {"bool Op::operator bool() const", "Op::operator bool"},
        {"void Op::rv() &&", "Op::rv"},
        {"bool Op::operator==(const Op&) const", "Op::operator=="},
        {"bool Op::operator==(const Op &) const", "Op::operator=="},
        {"bool S::operator<(const S&) const", "S::operator<"},
        {"bool S::operator<(const S &) const", "S::operator<"},
        {"bool S::operator>(const S&) const", "S::operator>"},
        {"bool S::operator>(const S &) const", "S::operator>"},
        {"S& S::operator>>(int)", "S::operator>>"},
        {"S &S::operator>>(int)", "S::operator>>"},
        {"S* S::operator->()", "S::operator->"},
        {"S *S::operator->()", "S::operator->"},
        {"S::operator const char&() const", "S::operator const char&"},
        {"const char &S::operator const char &() const", "S::operator const char&"},
        {"static void* S::operator new(std::size_t)", "S::operator new"},
        {"static void *S::operator new(std::size_t)", "S::operator new"},
        {"static void S::operator delete(void*)", "S::operator delete"},
        {"static void S::operator delete(void *)", "S::operator delete"},
        {"T tf(U) [with T = int; U = double]", "tf"},
        {"T tf(U) [T = int, U = double]", "tf"},
        {"void call(F) [with F = Tmpl<int>::run()::<lambda()>]", "call"},
        {"void call(F) [F = (lambda at /src/x.cpp:9:67)]", "call"},
        {"tfl<int>()::<lambda()>", "tfl"},
        {"auto tfl()::(anonymous class)::operator()() const", "tfl"},
        {"Tmpl<int>::run()::<lambda()>", "Tmpl<int>::run"},
        {"auto Tmpl<int>::run()::(anonymous class)::operator()() const [T = int]",
         "Tmpl<int>::run"},
        {"WithLambdaInMember::run()::<lambda()>", "WithLambdaInMember::run"},
        {"auto WithLambdaInMember::run()::(anonymous class)::operator()() const",
         "WithLambdaInMember::run"},
        {"outer()::<lambda()>::<lambda()>", "outer"},
        {"auto outer()::(anonymous class)::operator()()::(anonymous class)::operator()() const",
         "outer"},
        {"static void outer()::Local::f()", "outer()::Local::f"},
        {"void Outer<T>::mt(U) [with U = char; T = int]", "Outer<T>::mt"},
        {"void Outer<int>::mt(U) [T = int, U = char]", "Outer<T>::mt"},
        {"static int Outer<T>::Inner::si() [with T = char]", "Outer<T>::Inner::si"},
        {"static int Outer<char>::Inner::si() [T = char]", "Outer<T>::Inner::si"},
        {"void Z<T>::W<U>::h() [with U = char; T = int]", "Z<T>::W<U>::h"},
        {"void Z<int>::W<char>::h() [T = int, U = char]", "Z<T>::W<U>::h"},
        {"K<T>::K() [with T = int]", "K<T>::K"},
        {"K<int>::K() [T = int]", "K<T>::K"},
        {"K<T>::K(U) [with U = double; T = int]", "K<T>::K"},
        {"K<int>::K(U) [T = int, U = double]", "K<T>::K"},
        {"static T K<T>::s() [with T = int]", "K<T>::s"},
        {"static T K<int>::s() [T = int]", "K<T>::s"},
        {"void Vec<T>::f() [with T = std::vector<std::__cxx11::basic_string<char> >]", "Vec<T>::f"},
        {"void Vec<std::vector<std::basic_string<char>>>::f() [T = "
         "std::vector<std::basic_string<char>>]",
         "Vec<T>::f"},
        {"void Vec<std::vector<std::string>>::f() [T = std::vector<std::string>]", "Vec<T>::f"},
        {"void Var<Ts>::f() [with Ts = {int, char}]", "Var<Ts>::f"},
        {"void Var<int, char>::f() [Ts = <int, char>]", "Var<Ts>::f"},
        {"void Num<N>::f() [with int N = 3]", "Num<N>::f"},
        {"void Num<3>::f() [N = 3]", "Num<N>::f"},
        {"void (* fp(int))(int)", "fp"},
        {"void (*fp(int))(int)", "fp"},
        {"std::ostream* ptr()", "ptr"},
        {"std::ostream *ptr()", "ptr"},
        {"int& ref()", "ref"},
        {"int &ref()", "ref"},
    };
    // Rows for one function share the expected name, so they pass only when both compilers' texts
    // reduce to the same result. A lambda counts as the function around it, however deeply nested,
    // but a local class does not: "outer()::Local::f" keeps its outer function. GCC's text for a
    // lambda in a template member, "Tmpl<int>::run()::<lambda()>", doesn't say which parameter int
    // stands for, so here the argument stays, even though Clang's text has "[T = int]".
    for (const SignatureCase& c : cases) {
        // Operator names need care in this comparison too. The angle characters in "operator<<",
        // "operator>" and "operator->" are not template brackets and must not upset the matching
        // of brackets. A conversion operator has its type, spaces included, as part of the name,
        // so the "const char &" after "operator" stays and only its spacing changes. In "void
        // (*fp(int))(int)" the name sits inside the parentheses of the returned function pointer
        // type.
        EXPECT_EQ(qualifiedFunctionName(c.signature), c.name) << c.signature;
    }
}

// Clang puts the space before a star or an ampersand, GCC after it. Function names can contain
// types, as in "operator const char&", so both spellings have to come out as one.
TEST(SourcePosition, TypesAreSpelledAsGccSpellsThem) {
    // The space before the star goes away, and one appears after it where a word or a parenthesis
    // follows: "const char *const" becomes "const char* const", and "void *(*)" becomes "void*
    // (*)". Text already in the GCC form must come back unchanged, so applying the function twice
    // does no harm to these rows.
    const SignatureCase cases[] = {
        {"void *", "void*"},
        {"void*", "void*"},
        {"const char *const", "const char* const"},
        {"char **", "char**"},
        {"void *(*)(const wchar_t *)", "void* (*)(const wchar_t*)"},
        {"void* (*)(const wchar_t*)", "void* (*)(const wchar_t*)"},
        {"const char &(*)()", "const char& (*)()"},
        {"std::vector<int> &&", "std::vector<int>&&"},
        {"int (*)(int)", "int (*)(int)"},
    };
    // The field called signature holds the type to be normalized here, and the field called name
    // the spelling expected for it.
    for (const SignatureCase& c : cases) {
        EXPECT_EQ(normalTypeSpelling(c.signature), c.name) << c.signature;
    }
}

} // namespace

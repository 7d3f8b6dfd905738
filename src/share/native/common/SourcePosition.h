// SourcePosition.h - where a record is written or an error raised or caught, and
// the qualified function names that records and error texts show.
#pragma once

#include <string>

// Where an error is raised or caught. `function` holds the compiler's signature
// text of the function (or an explicit qualified name); functionName() reduces it
// to the qualified name that messages and records show.
struct SourcePosition {
    const char* file;
    const char* function;
    int line;

    std::string functionName() const;
};

// The qualified name ("Foo::bar") of a compiler signature text such as
// "virtual int Foo::bar(int) const", the same from GCC's and Clang's texts: a
// lambda is named by its enclosing function, a member of a class template by
// the template's parameters ("AtEndOfScope<Callable>::~AtEndOfScope"), types
// as GCC spells them; unnamed namespaces are left out, and a text without a
// parameter list is returned as it is.
std::string qualifiedFunctionName(const char* signature);

// A type as GCC spells it, where Clang binds '*' and '&' to what follows:
// "void *(*)(const char *)" becomes "void* (*)(const char*)".
std::string normalTypeSpelling(std::string type);

#define JP_SOURCE_POSITION (::SourcePosition{__FILE__, __PRETTY_FUNCTION__, __LINE__})

// LinuxPlatformConventions.cpp - the forms of the launch's texts on Linux: the
// bytes of the runtime's environment and what the locale's encoding loses (only
// Linux specific code).
#include "PlatformConventions.h"

#include <cstdlib>

namespace PlatformConventions {

WideString lostCharactersAdvice() {
    return L"the locale's encoding cannot hold some of its characters; the JVM receives \"?\" "
           L"in their place. A UTF-8 locale (LANG or LC_ALL) keeps every character";
}

std::string encodeEnvironmentText(const WideString& text) {
    // The bytes the texts were read from: a value taken from the environment may
    // hold bytes that are no text in the locale, and they must come back as they
    // were, as they do when the restart sets the same pair.
    return tstrings::encodeAnsi(text) + '\0';
}

bool setEnvironmentVariable(const char* name, const char* value) {
    return setenv(name, value, 1) == 0;
}

std::string environmentTextAsUtf8(const char* text) {
    return text;
}

} // namespace PlatformConventions

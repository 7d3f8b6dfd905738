// FileUtils.cpp - the path operations that only look at the text.
#include "FileUtils.h"

#include "Platform.h"

namespace FileUtils {

namespace {

// Looks only at units before `end`, so a separator at `end` itself is not found. The test `i-- >
// 0` compares before it decrements, which lets the unsigned index reach 0 and then stop.
size_t lastSeparator(const WideString& path, size_t end) {
    for (size_t i = end; i-- > 0;) {
        if (isPathSeparator(path[i])) {
            return i;
        }
    }
    return WideString::npos;
}

bool endsWithSeparatorDot(const WideString& path) {
    return path.size() >= 2 && path[path.size() - 1] == L'.' &&
           isPathSeparator(path[path.size() - 2]);
}

// Yields 0 for a path of separators alone, so trimming a root "/" gives the empty text.
size_t lengthWithoutTrailingSeparators(const WideString& path) {
    size_t end = path.size();
    while (end > 0 && isPathSeparator(path[end - 1])) {
        --end;
    }
    return end;
}

} // namespace

bool isPathSeparator(wchar_t unit) {
    for (const wchar_t* separator = Platform::facts.pathSeparators; *separator != L'\0';
         ++separator) {
        if (unit == *separator) {
            return true;
        }
    }
    return false;
}

wchar_t preferredPathSeparator() {
    return Platform::facts.pathSeparators[0];
}

const WideString& pathListSeparator() {
    static const WideString separator(1, Platform::facts.pathListSeparator);
    return separator;
}

bool holdsNoNul(const WideString& path) {
    return path.find(L'\0') == WideString::npos;
}

WideString lastComponent(const WideString& path) {
    const size_t separator = lastSeparator(path, path.size());
    return separator == WideString::npos ? path : path.substr(separator + 1);
}

WideString trimTrailingSeparators(const WideString& path) {
    return path.substr(0, lengthWithoutTrailingSeparators(path));
}

// A trailing separator counts as the last one: "a/b/" gives "a/b", whereas "a/b/." is searched
// only up to index 3 and gives "a". A path without a separator, or with separators only at its
// start, such as "/a", gives the empty text.
WideString parentPath(const WideString& path) {
    // A trailing "\." or "/." stands for the directory before it.
    const size_t searchEnd = endsWithSeparatorDot(path) ? path.size() - 2 : path.size();
    size_t end = lastSeparator(path, searchEnd);
    if (end == WideString::npos) {
        return WideString();
    }
    // A run of separators goes as a whole: "a//b" gives "a", not "a/".
    while (end > 0 && isPathSeparator(path[end - 1])) {
        --end;
    }
    return path.substr(0, end);
}

WideString joinPath(const WideString& path, const WideString& component) {
    if (path.empty()) {
        return component;
    }
    if (component.empty()) {
        return path;
    }
    // Made in one allocation: paths are joined many times in a start.
    const std::wstring_view head(path.data(), lengthWithoutTrailingSeparators(path));
    // Drops one leading separator at most: "a/" joined with "//b" gives "a//b".
    const std::wstring_view tail =
        std::wstring_view(component).substr(isPathSeparator(component[0]) ? 1 : 0);
    WideString joined;
    joined.reserve(head.size() + 1 + tail.size());
    joined.append(head).append(1, preferredPathSeparator()).append(tail);
    return joined;
}

WideString removeExtension(const WideString& path) {
    const size_t dot = path.rfind(L'.');
    if (dot == WideString::npos) {
        return path;
    }
    // A dot before the last separator belongs to a directory: "a.b/c" stays whole, while "dir/.x"
    // becomes "dir/".
    const size_t separator = lastSeparator(path, path.size());
    if (separator != WideString::npos && separator > dot) {
        return path;
    }
    return path.substr(0, dot);
}

} // namespace FileUtils

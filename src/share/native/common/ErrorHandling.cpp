// ErrorHandling.cpp - composition of the raised error texts and function names.
#include "ErrorHandling.h"

#include "FileUtils.h"

namespace {

void eraseAll(std::string& text, const std::string& piece) {
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
        text.erase(at, piece.size());
    }
}

// Index of the bracket that opens the group closed at `close`, or npos.
size_t openingBracket(const std::string& text, size_t close, char open, char shut) {
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (text[i] == shut) {
            ++depth;
        } else if (text[i] == open && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// Whether the first `length` characters of the text end with the suffix.
bool endsWith(const std::string& text, size_t length, const std::string& suffix) {
    return length >= suffix.size() &&
           text.compare(length - suffix.size(), suffix.size(), suffix) == 0;
}

// Position of the last occurrence of the piece, or npos. A forward search: the
// standard backward one compares at every position and is slow on long signatures.
size_t lastOccurrence(const std::string& text, const char* piece) {
    size_t last = std::string::npos;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        last = at;
    }
    return last;
}

// Start of the name that ends at `end`: the text after the last blank that is not
// inside template arguments or parentheses, and not the blank of "operator T".
size_t nameStart(const std::string& text, size_t end) {
    int depth = 0;
    for (size_t i = end; i-- > 0;) {
        const char c = text[i];
        if (c == '>' || c == ')') {
            ++depth;
        } else if ((c == '<' || c == '(') && depth > 0) {
            --depth;
        } else if (c == ' ' && depth == 0 && !endsWith(text, i, "operator")) {
            return i + 1;
        }
    }
    return 0;
}

} // namespace

std::string qualifiedFunctionName(const char* signature) {
    std::string text = signature ? signature : "";
    eraseAll(text, "{anonymous}::");
    eraseAll(text, "(anonymous namespace)::");
    if (text.find('(') == std::string::npos) {
        return text;
    }
    // A template's argument list: " [with T = int]" (GCC) or " [T = int]" (Clang).
    if (!text.empty() && text.back() == ']') {
        const size_t open = openingBracket(text, text.size() - 1, '[', ']');
        if (open != std::string::npos) {
            text.erase(open);
        }
    }
    // Inside a lambda the enclosing function names the place.
    const size_t lambda = lastOccurrence(text, "::<lambda");
    if (lambda != std::string::npos) {
        text.erase(lambda);
    }
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return text;
    }
    const size_t open = openingBracket(text, close, '(', ')');
    if (open == std::string::npos) {
        return text;
    }
    return text.substr(nameStart(text, open), open - nameStart(text, open));
}

std::string SourcePosition::functionName() const {
    return qualifiedFunctionName(function);
}

std::string composeErrorMessage(const std::string& message, const SourcePosition& position) {
    std::wostringstream prefix;
    prefix << FileUtils::lastComponent(tstrings::decodeUtf8(position.file ? position.file : ""))
           << L"(" << position.line << L") at " << tstrings::decodeUtf8(position.functionName())
           << L"(): ";
    std::ostringstream composed;
    // The message is appended as the bytes it came with, so that no text of it can
    // be lost to a conversion.
    tstrings::writeUtf8(composed, prefix) << message;
    return composed.str();
}

// ErrorHandling.cpp - composition of the raised error texts and of system-error
// texts.
#include "ErrorHandling.h"

#include "ErrorHandlingDetail.h"
#include "FileUtils.h"
#include "SysInfo.h"

// Gives "Foo.cpp(61) at Foo::bar(): M" for a file path ending in Foo.cpp: directories are dropped,
// and a null file name counts as empty text.
std::string composeErrorMessage(const std::string& message, const SourcePosition& position) {
    MessageText prefix;
    prefix << FileUtils::lastComponent(tstrings::decodeUtf8(position.file ? position.file : ""))
           << L"(" << position.line << L") at " << tstrings::decodeUtf8(position.functionName())
           << L"(): ";
    // The message is appended as the bytes it came with, so that no text of it can
    // be lost to a conversion.
    return tstrings::encodeUtf8(prefix.str()) + message;
}

std::string errorMessageText(const WideString& message) {
    WideString text = message;
    // The search resumes two units on, just past the inserted backslash and zero; the text grows
    // by one unit for each NUL.
    for (size_t at = text.find(L'\0'); at != WideString::npos; at = text.find(L'\0', at + 2)) {
        text.replace(at, 1, L"\\0");
    }
    return tstrings::encodeUtf8(text);
}

std::string outOfMemoryText(const WideString& activity) {
    return errorMessageText(L"Out of memory while " + activity);
}

// What leaves here is a JpError over std::runtime_error, so a handler for std::bad_alloc further
// out no longer matches it.
void raiseOutOfMemory(const WideString& activity, const SourcePosition& position) {
    throw makeJpError(std::runtime_error(outOfMemoryText(activity)), position);
}

namespace {

// The code in decimal, as a narrow text.
std::string decimal(SysError::ErrorCode code) {
    std::string digits;
    // Digits come out lowest first and are put in front: 126 grows as "6", "26", "126". The test
    // stands at the end so that code 0 still gives "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + code % 10));
        code /= 10;
    } while (code != 0);
    return digits;
}

// The set is fixed and ASCII only, so trimming with it never cuts into a multi-byte UTF-8
// character.
bool isAsciiWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool endsSentence(char c) {
    static const std::string punctuation = ";.,:!?";
    return punctuation.find(c) != std::string::npos;
}

} // namespace

std::string combineMessages(const std::string& first, const std::string& second) {
    size_t firstEnd = first.size();
    while (firstEnd > 0 && isAsciiWhitespace(first[firstEnd - 1])) {
        --firstEnd;
    }
    std::string result = first.substr(0, firstEnd);
    std::string separator;
    if (!result.empty()) {
        separator = endsSentence(result.back()) ? " " : ". ";
    }
    size_t secondStart = 0;
    size_t secondEnd = second.size();
    while (secondStart < secondEnd && isAsciiWhitespace(second[secondStart])) {
        ++secondStart;
    }
    while (secondEnd > secondStart && isAsciiWhitespace(second[secondEnd - 1])) {
        --secondEnd;
    }
    // The separator is added only along with a second text, so a blank second part leaves the
    // trimmed first without a dangling ". ".
    if (secondEnd > secondStart) {
        result += separator;
        result.append(second, secondStart, secondEnd - secondStart);
    }
    return result;
}

// Control units become blanks one for one, then blanks and full stops are cut from the end:
// "Access is denied.\r\n" gives "Access is denied". The text can then sit inside parentheses in a
// longer message.
WideString tidySystemMessage(WideString text) {
    for (wchar_t& unit : text) {
        if (static_cast<unsigned long>(unit) < 32) {
            unit = L' ';
        }
    }
    size_t end = text.size();
    // Stopping at one unit keeps a text of only dots from vanishing ("..." gives "."), and an
    // empty text never enters the loop.
    while (end > 1 && (static_cast<unsigned long>(text[end - 1]) <= 32 || text[end - 1] == L'.')) {
        --end;
    }
    text.resize(end);
    return text;
}

WideString describeSystemError(SysError::ErrorCode code, void* module) {
    MessageText text;
    text << L"system error " << code << L" (" << formatSystemMessage(code, module) << L")";
    return text.take();
}

std::string makeMessage(const std::string& message, const char* label, const void* function,
                        SysError::ErrorCode code) {
    std::string tail = label ? label : "Some error";
    tail += " [" + decimal(code) + "]";
    void* module = nullptr;
    // Without a function the description is looked up with a null module. With a function whose
    // module is not found, the description is left out and the tail ends at "[126]".
    if (!function || SysInfo::moduleOfAddress(function, module)) {
        tail += "(" + tstrings::encodeUtf8(describeSystemError(code, module)) + ")";
    }
    return combineMessages(message, tail);
}

SysError::SysError(const WideString& message, const void* function, ErrorCode code,
                   const char* label)
    : std::runtime_error(makeMessage(errorMessageText(message), label, function, code)),
      errorCode(code), failedFunction(function) {}

SysError SysError::describedBy(const WideString& message, ErrorCode code,
                               const std::string& description, const char* label) {
    std::string tail = label ? label : "Some error";
    tail += " [" + decimal(code) + "](system error " + decimal(code) + " (" + description + "))";
    // The ComposedText tag picks the private constructor that stores the text as it is; the public
    // one would append a second label and code.
    return SysError(ComposedText{}, combineMessages(errorMessageText(message), tail), code);
}

std::vector<SysError::ErrorCode> systemErrorCodes(const std::exception& error) {
    std::vector<SysError::ErrorCode> codes;
    if (const auto* systemError = dynamic_cast<const SysError*>(&error)) {
        codes.push_back(systemError->code());
    }
    try {
        // Does nothing when no error is nested, which ends the recursion. The error's own code is
        // already in the list, so the inner ones follow it.
        std::rethrow_if_nested(error);
    } catch (const std::exception& nested) {
        const std::vector<SysError::ErrorCode> inner = systemErrorCodes(nested);
        codes.insert(codes.end(), inner.begin(), inner.end());
    } catch (...) {
        // Not one of ours: it has no code.
    }
    return codes;
}

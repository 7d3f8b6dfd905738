// ErrorHandling.cpp - composition of the raised error texts and of system-error
// texts.
#include "ErrorHandling.h"

#include "ErrorHandlingDetail.h"
#include "FileUtils.h"
#include "SysInfo.h"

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

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool endsSentence(char c) {
    static const std::string punctuation = ";.,:!?";
    return punctuation.find(c) != std::string::npos;
}

} // namespace

std::string combineMessages(const std::string& first, const std::string& second) {
    size_t firstEnd = first.size();
    while (firstEnd > 0 && isBlank(first[firstEnd - 1])) {
        --firstEnd;
    }
    std::string result = first.substr(0, firstEnd);
    std::string separator;
    if (!result.empty()) {
        separator = endsSentence(result.back()) ? " " : ". ";
    }
    size_t secondStart = 0;
    size_t secondEnd = second.size();
    while (secondStart < secondEnd && isBlank(second[secondStart])) {
        ++secondStart;
    }
    while (secondEnd > secondStart && isBlank(second[secondEnd - 1])) {
        --secondEnd;
    }
    if (secondEnd > secondStart) {
        result += separator;
        result.append(second, secondStart, secondEnd - secondStart);
    }
    return result;
}

WideString tidySystemMessage(WideString text) {
    for (wchar_t& unit : text) {
        if (static_cast<unsigned long>(unit) < 32) {
            unit = L' ';
        }
    }
    size_t end = text.size();
    while (end > 1 && (static_cast<unsigned long>(text[end - 1]) <= 32 || text[end - 1] == L'.')) {
        --end;
    }
    text.resize(end);
    return text;
}

WideString describeSystemError(SysError::ErrorCode code, void* module) {
    std::wostringstream text;
    text << L"system error " << code << L" (" << formatSystemMessage(code, module) << L")";
    return text.str();
}

std::string makeMessage(const std::string& message, const char* label, const void* function,
                        SysError::ErrorCode code) {
    std::ostringstream tail;
    tail << (label ? label : "Some error") << " [" << code << "]";
    void* module = nullptr;
    if (!function || SysInfo::moduleOfAddress(function, module)) {
        tail << "(" << tstrings::encodeUtf8(describeSystemError(code, module)) << ")";
    }
    return combineMessages(message, tail.str());
}

SysError::SysError(const std::wostringstream& message, const void* function, ErrorCode code,
                   const char* label)
    : std::runtime_error(makeMessage(tstrings::encodeUtf8(message.str()), label, function, code)),
      errorCode(code) {}

SysError SysError::describedBy(const std::wostringstream& message, ErrorCode code,
                               const std::string& description, const char* label) {
    std::ostringstream tail;
    tail << (label ? label : "Some error") << " [" << code << "](system error " << code << " ("
         << description << "))";
    return SysError(ComposedText{},
                    combineMessages(tstrings::encodeUtf8(message.str()), tail.str()), code);
}

std::vector<SysError::ErrorCode> systemErrorCodes(const std::exception& error) {
    std::vector<SysError::ErrorCode> codes;
    if (const auto* systemError = dynamic_cast<const SysError*>(&error)) {
        codes.push_back(systemError->code());
    }
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& nested) {
        const std::vector<SysError::ErrorCode> inner = systemErrorCodes(nested);
        codes.insert(codes.end(), inner.begin(), inner.end());
    } catch (...) {
        // Not one of ours: it has no code.
    }
    return codes;
}

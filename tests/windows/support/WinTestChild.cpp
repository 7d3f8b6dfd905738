// WinTestChild.cpp - the child mode of the Windows test program (only Win32
// specific code).
#include "WinTestChild.h"

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace test {

namespace {

// Lets a test check how a command line arrives in a new process. The parent puts the expected
// arguments, program first, and an exit code into two environment variables through
// ChildEnvironment. The child finds them in runAsChildWhenAsked, compares them with its real
// command line and exits with the given code, or with childSawOtherArguments on a difference.
const WideString childArgumentsVariable = L"TARVIK_EXECUTOR_TEST_CHILD_ARGUMENTS";
const WideString childExitCodeVariable = L"TARVIK_EXECUTOR_TEST_CHILD_EXIT_CODE";

StringArray withProgram(const WideString& program, const StringArray& args) {
    StringArray all{program};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

StringArray ownArguments() {
    int count = 0;
    wchar_t** parts = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!parts) {
        return {};
    }
    // Copied before LocalFree, which releases the strings along with the pointer array.
    const StringArray result(parts, parts + count);
    LocalFree(parts);
    return result;
}

bool isChild() {
    return GetEnvironmentVariableW(childArgumentsVariable.c_str(), nullptr, 0) != 0;
}

} // namespace

WideString thisExecutablePath() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return WideString(buffer.data(), length);
}

// Four hex digits per unit and a ";" after each argument: "A" and an empty argument give "0041;;".
// A ";" inside an argument becomes 003b, so it cannot pass for a separator.
WideString encodeArguments(const StringArray& args) {
    WideString text;
    for (const WideString& argument : args) {
        for (const wchar_t unit : argument) {
            for (int shift = 12; shift >= 0; shift -= 4) {
                text += L"0123456789abcdef"[(static_cast<unsigned>(unit) >> shift) & 0xf];
            }
        }
        text += L';';
    }
    return text;
}

// Each ";" opens a new argument, so "0041;;" first gives "A" and two empty ones, and the last is
// dropped.
StringArray decodeArguments(const WideString& text) {
    StringArray args(1);
    for (size_t at = 0; at < text.size();) {
        if (text[at] == L';') {
            args.emplace_back();
            ++at;
            continue;
        }
        args.back() += static_cast<wchar_t>(std::wcstoul(text.substr(at, 4).c_str(), nullptr, 16));
        at += 4;
    }
    args.pop_back(); // the one after the last ";"
    return args;
}

WideString envValue(const WideString& name) {
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        return WideString();
    }
    // The size from the first call includes the terminating zero, at which the returned string
    // ends.
    std::vector<wchar_t> buffer(size);
    GetEnvironmentVariableW(name.c_str(), buffer.data(), size);
    return buffer.data();
}

ChildEnvironment::ChildEnvironment(const WideString& program, const StringArray& args,
                                   DWORD exitCode) {
    environment.set(childArgumentsVariable, encodeArguments(withProgram(program, args)));
    environment.set(childExitCodeVariable, std::to_wstring(exitCode));
}

void runAsChildWhenAsked() {
    if (!isChild()) {
        return;
    }
    const StringArray expected = decodeArguments(envValue(childArgumentsVariable));
    const StringArray received = ownArguments();
    if (received != expected) {
        // Printed in the encoded form, which is plain ASCII, so spaces, empty arguments and lone
        // surrogates stay visible.
        std::fprintf(stderr, "child expected %s\nchild received %s\n",
                     tstrings::encodeUtf8(encodeArguments(expected)).c_str(),
                     tstrings::encodeUtf8(encodeArguments(received)).c_str());
        std::fflush(stderr);
        ExitProcess(childSawOtherArguments);
    }
    ExitProcess(
        static_cast<DWORD>(std::wcstoul(envValue(childExitCodeVariable).c_str(), nullptr, 10)));
}

} // namespace test

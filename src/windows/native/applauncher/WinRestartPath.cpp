// WinRestartPath.cpp - a launcher path too long for CreateProcessW restarts by
// its short form, or fails in words a user understands (only Win32 specific
// code).
#include "WinRestartPath.h"

#include <vector>

#include "Log.h"
#include "StartFailure.h"
#include "WinHeaders.h"

namespace RestartPath {

namespace {

// The form of a path that file functions take beyond MAX_PATH.
WideString extendedForm(const WideString& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return path;
    }
    if (path.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + path.substr(2);
    }
    return L"\\\\?\\" + path;
}

WideString withoutExtendedPrefix(const WideString& path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        return L"\\\\" + path.substr(8);
    }
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return path.substr(4);
    }
    return path;
}

} // namespace

WideString choose(const WideString& launcherPath, const WideString& shortForm) {
    if (launcherPath.size() <= longest) {
        return launcherPath;
    }
    if (!shortForm.empty() && shortForm.size() <= longest) {
        LOG_TRACE(L"Restart by the short path " << shortForm);
        return shortForm;
    }
    StartFailure failure{StartFailure::Kind::InstallPathTooLong, launcherPath, {}};
    failure.length = launcherPath.size();
    failure.limit = longest;
    MessageText message;
    message << L"Cannot start \"" << launcherPath << L"\" again: its path is "
            << launcherPath.size() << L" characters long, more than the " << longest
            << L" from which Windows starts a program, and it has no short form";
    raiseAsStartFailure(
        makeJpError(std::runtime_error(errorMessageText(message.str())), JP_SOURCE_POSITION),
        failure);
}

WideString shortFormOf(const WideString& path) {
    const WideString extended = extendedForm(path);
    const DWORD needed = GetShortPathNameW(extended.c_str(), nullptr, 0);
    if (needed == 0) {
        return WideString();
    }
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    const DWORD length =
        GetShortPathNameW(extended.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) {
        return WideString();
    }
    return withoutExtendedPrefix(WideString(buffer.data(), length));
}

} // namespace RestartPath

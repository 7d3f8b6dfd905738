// WinRestartPath.cpp - a launcher path too long for CreateProcessW restarts by
// its short form, or fails in words a user understands (only Win32 specific
// code).
#include "WinRestartPath.h"

#include <vector>

#include "Log.h"
#include "StartFailure.h"
#include "WinFileUtils.h"
#include "WinHeaders.h"

namespace RestartPath {

WideString choose(const WideString& launcherPath, const WideString& shortForm) {
    // The limit is inclusive: a path of 259 units is returned as it is, one of 260 needs the short
    // form.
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
    const WideString extended = FileUtils::extendedLengthPath(path);
    // Without a buffer the call returns the size it needs, terminating zero included; 0 means
    // failure.
    const DWORD needed = GetShortPathNameW(extended.c_str(), nullptr, 0);
    if (needed == 0) {
        return WideString();
    }
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    const DWORD length =
        GetShortPathNameW(extended.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // On success the length excludes the terminating zero; if the buffer is too small, it is the
    // size needed. A 20-unit result gives needed 21, a buffer of 22 and length 20, while a path
    // that grew between the calls fails this test.
    if (length == 0 || length >= buffer.size()) {
        return WideString();
    }
    // The prefix served only the query; left on, it would count towards the limit in choose.
    return FileUtils::withoutExtendedLengthPrefix(WideString(buffer.data(), length));
}

} // namespace RestartPath

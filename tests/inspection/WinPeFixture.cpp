// WinPeFixture.cpp - a GUI program shaped like the launcher (wWinMain, the one export, the
// launcher's resources, C++ exceptions and streams), built only so that the executable checks
// have a program to inspect in every Windows build (only Win32 specific code).
#include <sstream>
#include <stdexcept>

#include "WinHeaders.h"

namespace {
const int apiTable = 0;
}

extern "C" __declspec(dllexport) const void* jvmLauncherGetAPI() {
    return &apiTable;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // Throwing pulls the unwinder into the program: the export check then shows that its
    // functions stay unexported.
    try {
        throw std::runtime_error("fixture");
    } catch (const std::exception& e) {
        std::wostringstream text;
        text << e.what();
        return jvmLauncherGetAPI() != nullptr && !text.str().empty() ? 0 : 1;
    }
}

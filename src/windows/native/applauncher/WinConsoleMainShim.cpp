// WinConsoleMainShim.cpp - the narrow console entry point for toolchains whose start-up code
// calls main even when asked for the wide one (Zig 0.11 ignores -municode); only Win32
// specific code.
int wmain(int argc, wchar_t** argv);

int main() {
    // wmain uses none of its arguments (the launcher reads its command line through
    // SysInfo): it gets an empty argument vector, as the GUI shim hands wWinMain no
    // previous instance.
    wchar_t* noArguments[] = {nullptr};
    return wmain(0, noArguments);
}

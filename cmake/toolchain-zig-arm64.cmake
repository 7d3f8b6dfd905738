# Windows ARM64, the product build: Zig 0.11's clang, libc++ and lld for
# aarch64-windows-gnu (pinned in package.json), resources with LLVM 14's windres.
# Its tests run under Debian's arm64 Wine, emulated by qemu-user (tools/install-wine-arm64
# sets it up; cmake/wine-run --arm64 runs a program under it).
# cmake/WindowsArm64.cmake holds the fixes this toolchain needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig-cc-arm64)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig-c++-arm64)
set(CMAKE_ASM_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig-cc-arm64)
set(CMAKE_RC_COMPILER ${CMAKE_CURRENT_LIST_DIR}/windres-arm64)
set(CMAKE_AR /usr/bin/llvm-ar-14)
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-14)
set(LAUNCHER_ZIG ${CMAKE_CURRENT_LIST_DIR}/zig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The compiler checks link with the build's flags, so Zig builds its runtime once, for them.
set(CMAKE_TRY_COMPILE_CONFIGURATION Release)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run --arm64 --test-program)
# Optimised for size: Zig builds its C and C++ runtimes (compiler_rt, libc++, the
# MinGW C library) in the optimisation mode of the link, and at -Os they are a
# third smaller than at -O3, which keeps the launcher under 400 KB. The compiler
# checks link with these flags too, so only that one variant of the runtimes is
# built. cmake/WindowsArm64.cmake applies the same to a build configured before.
set(CMAKE_C_FLAGS_RELEASE_INIT "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os -DNDEBUG")
set(CMAKE_ASM_FLAGS_RELEASE_INIT "-Os -DNDEBUG")

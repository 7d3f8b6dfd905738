# What Zig 0.11's aarch64-windows-gnu toolchain needs beyond its defaults, applied to
# every program this build links. Included by cmake/Windows.cmake for that toolchain.
include_guard(GLOBAL)
enable_language(ASM)

execute_process(COMMAND ${LAUNCHER_ZIG} env
    OUTPUT_VARIABLE zig_env RESULT_VARIABLE zig_env_result)
if(NOT zig_env_result EQUAL 0)
    message(FATAL_ERROR "`${LAUNCHER_ZIG} env` failed (${zig_env_result}); run tools/install-deps")
endif()
string(JSON LAUNCHER_ZIG_LIB_DIR GET "${zig_env}" lib_dir)

# Release builds at -Os, as cmake/toolchain-zig-arm64.cmake sets for a new build
# directory: also in one whose cache still holds other flags, every program and
# Zig's runtimes built for it are optimised for size.
foreach(lang C CXX ASM)
    set(CMAKE_${lang}_FLAGS_RELEASE "-Os -DNDEBUG")
endforeach()

# Zig builds its bundled C and C++ runtimes (mingw-w64, libc++, libunwind) for a target and
# set of flags on first use, in about a minute, and their sources warn a lot. Build them once
# here, with this configuration's flags, so that the build log shows only our own compiles;
# later configures find them in the cache (build/zig-cache).
function(launcher_prepare_zig_runtime)
    set(dir ${CMAKE_BINARY_DIR}/zig-runtime)
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/runtime.cpp
        "#include <iostream>\n#include <stdexcept>\n"
        "int main() {\n"
        "    try { throw std::runtime_error(\"runtime\"); }\n"
        "    catch (const std::exception& e) { std::wcout << e.what() << std::endl; }\n"
        "}\n")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
    # Compiled and linked in two steps, as the build does: one step would link with LTO,
    # which needs runtime variants that the build never uses.
    string(TIMESTAMP started "%s")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} -c runtime.cpp -o runtime.obj
        WORKING_DIRECTORY ${dir} RESULT_VARIABLE result
        OUTPUT_FILE ${dir}/build.log ERROR_FILE ${dir}/build.log)
    if(result EQUAL 0)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} runtime.obj -o runtime.exe
            WORKING_DIRECTORY ${dir} RESULT_VARIABLE result
            OUTPUT_FILE ${dir}/link.log ERROR_FILE ${dir}/link.log)
    endif()
    string(TIMESTAMP ended "%s")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Zig could not build its C++ runtime for ${CMAKE_SYSTEM_PROCESSOR}"
                            " (${result}), see ${dir}/build.log and ${dir}/link.log")
    endif()
    math(EXPR seconds "${ended} - ${started}")
    message(STATUS "Zig's C++ runtime for aarch64-windows-gnu is ready (${seconds} s)")
endfunction()
launcher_prepare_zig_runtime()

# libc++ calls _create_locale and _free_locale, which the arm64 msvcrt import library that
# Zig links does not resolve when libc++ goes through LTO: an import library of our own
# provides both from msvcrt.dll.
set(locale_def ${CMAKE_BINARY_DIR}/msvcrt-locale.def)
set(locale_lib ${CMAKE_BINARY_DIR}/libmsvcrt-locale.a)
# Written only when its text changes: a new file at every configuration would
# make the library and every program again.
file(CONFIGURE OUTPUT ${locale_def}
    CONTENT "LIBRARY msvcrt.dll\nEXPORTS\n_create_locale\n_free_locale\n" @ONLY)
add_custom_command(OUTPUT ${locale_lib}
    COMMAND ${LAUNCHER_ZIG} dlltool -m arm64 -d ${locale_def} -l ${locale_lib}
    DEPENDS ${locale_def}
    COMMENT "Making the msvcrt.dll import library for _create_locale and _free_locale")
add_custom_target(launcher_msvcrt_locale_implib DEPENDS ${locale_lib})
add_library(launcher_msvcrt_locale INTERFACE)
target_link_libraries(launcher_msvcrt_locale INTERFACE ${locale_lib})
add_dependencies(launcher_msvcrt_locale launcher_msvcrt_locale_implib)

# Zig's own libunwind marks its functions dllexport, so every executable would export them
# and jvmLauncherGetAPI would not get ordinal 1. The same sources built with hidden symbols
# come first on the link line; the linker takes their definitions and never pulls Zig's.
set(unwind_dir ${LAUNCHER_ZIG_LIB_DIR}/libunwind)
add_library(launcher_zig_unwind STATIC
    ${unwind_dir}/src/libunwind.cpp
    ${unwind_dir}/src/Unwind-seh.cpp
    ${unwind_dir}/src/UnwindLevel1.c
    ${unwind_dir}/src/UnwindLevel1-gcc-ext.c
    ${unwind_dir}/src/Unwind-sjlj.c
    ${unwind_dir}/src/UnwindRegistersSave.S
    ${unwind_dir}/src/UnwindRegistersRestore.S)
target_include_directories(launcher_zig_unwind PRIVATE ${unwind_dir}/include)
target_compile_definitions(launcher_zig_unwind PRIVATE
    _LIBUNWIND_HIDE_SYMBOLS _LIBUNWIND_IS_NATIVE_ONLY)
# These sources are written for the narrow Windows API.
target_compile_options(launcher_zig_unwind PRIVATE -UUNICODE -U_UNICODE -funwind-tables
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)

# Every target defined from here on links both (static libraries pass them on).
link_libraries(launcher_zig_unwind launcher_msvcrt_locale)

# Zig's start-up code calls WinMain, or main in a console program, even with -municode, and
# -mwindows does not set the subsystem: GUI programs get a WinMain that hands over to
# wWinMain, console programs a main that hands over to wmain, and each executable tells the
# linker its subsystem.
set(LAUNCHER_GUI_ENTRY_SOURCES ${LAUNCHER_SRC}/windows/native/applauncher/WinMainShim.cpp)
set(LAUNCHER_GUI_LINK_OPTIONS)
set(LAUNCHER_CONSOLE_ENTRY_SOURCES
    ${LAUNCHER_SRC}/windows/native/applauncher/WinConsoleMainShim.cpp)
set(LAUNCHER_CONSOLE_LINK_OPTIONS -Wl,--subsystem,console)
set(CMAKE_C_CREATE_WIN32_EXE -Wl,--subsystem,windows)
set(CMAKE_CXX_CREATE_WIN32_EXE -Wl,--subsystem,windows)

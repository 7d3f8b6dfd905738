# Library targets of the launcher. The build picks the platform files: portable
# code lives under src/share, each platform's implementation under src/<platform>.

set(LAUNCHER_SRC ${PROJECT_SOURCE_DIR}/src)

file(GLOB launcher_common_sources CONFIGURE_DEPENDS
    ${LAUNCHER_SRC}/share/native/common/*.cpp
    ${LAUNCHER_SRC}/${LAUNCHER_PLATFORM}/native/common/*.cpp)
add_library(launcher_common STATIC ${launcher_common_sources})
target_include_directories(launcher_common PUBLIC
    ${LAUNCHER_SRC}/share/native/common
    ${LAUNCHER_SRC}/${LAUNCHER_PLATFORM}/native/common)
if(WIN32)
    target_link_libraries(launcher_common PUBLIC shell32 user32 kernel32)
else()
    target_link_libraries(launcher_common PUBLIC ${CMAKE_DL_LIBS})
endif()

file(GLOB launcher_applauncher_sources CONFIGURE_DEPENDS
    ${LAUNCHER_SRC}/share/native/applauncher/*.cpp
    ${LAUNCHER_SRC}/${LAUNCHER_PLATFORM}/native/applauncher/*.cpp)
# The entry points belong to the executables, not to the library.
list(FILTER launcher_applauncher_sources EXCLUDE REGEX "/(WinLauncher|LinuxLauncher|WinMainShim)\\.cpp$")
if(launcher_applauncher_sources)
    add_library(launcher_applauncher STATIC ${launcher_applauncher_sources})
    set(applauncher_scope PUBLIC)
else()
    add_library(launcher_applauncher INTERFACE)
    set(applauncher_scope INTERFACE)
endif()
target_include_directories(launcher_applauncher ${applauncher_scope}
    ${LAUNCHER_SRC}/share/native/applauncher
    ${LAUNCHER_SRC}/${LAUNCHER_PLATFORM}/native/applauncher)
target_link_libraries(launcher_applauncher ${applauncher_scope} launcher_common)
# jvmLauncherGetAPI is exported from the executable: a PE export on Windows, a
# symbol of the dynamic symbol table on Linux (the executable's dynamic list).
if(WIN32)
    target_compile_definitions(launcher_applauncher ${applauncher_scope}
        "LAUNCHER_EXPORT=__declspec(dllexport)")
else()
    target_compile_definitions(launcher_applauncher ${applauncher_scope}
        "LAUNCHER_EXPORT=__attribute__((visibility(\"default\")))")
endif()

# A Linux executable that carries the launcher's code links as the launcher does.
# Its dynamic symbol table exports jvmLauncherGetAPI and nothing else of ours:
# every further symbol would cost the loader a lookup at each start and could
# bind the runtime's libraries (the JVM's own C++ runtime among them) to our
# functions. The C++ runtime is linked in, as on Windows: loading the shared
# libstdc++ and libgcc_s took most of the launcher's own start-up time.
# A sanitizer build keeps the shared C++ runtime: the sanitizer runtimes need it, and
# a second copy linked in would be exported to them.
function(launcher_link_like_linux_launcher target)
    set(dynamic_list ${LAUNCHER_SRC}/linux/native/applauncher/LinuxLauncher.dynlist)
    if(NOT LAUNCHER_SANITIZED)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
    target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${dynamic_list}")
    # The parts of the C++ runtime that nothing calls stay out: a third of its size,
    # pages that each start would map.
    target_link_options(${target} PRIVATE "LINKER:--gc-sections")
    # Code built for a position-dependent or PIE executable reaches the C library's data
    # (stderr) through copy relocations, and each copy is a definition in the dynamic
    # symbol table: the program's own sources and the libraries are built as PIC.
    target_compile_options(${target} PRIVATE -fPIC)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dynamic_list})
endfunction()

if(NOT WIN32)
    set_target_properties(launcher_common PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(NOT applauncher_scope STREQUAL INTERFACE)
        set_target_properties(launcher_applauncher PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()

    # The Linux launcher: its entry point over the libraries.
    add_executable(applauncher ${LAUNCHER_SRC}/linux/native/applauncher/LinuxLauncher.cpp)
    target_link_libraries(applauncher PRIVATE launcher_applauncher launcher_common)
    launcher_link_like_linux_launcher(applauncher)
    launcher_ship_without_debug_info(applauncher)
endif()

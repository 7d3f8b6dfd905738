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
# symbol of the dynamic symbol table on Linux (the executable links with -rdynamic).
if(WIN32)
    target_compile_definitions(launcher_applauncher ${applauncher_scope}
        "LAUNCHER_EXPORT=__declspec(dllexport)")
else()
    target_compile_definitions(launcher_applauncher ${applauncher_scope}
        "LAUNCHER_EXPORT=__attribute__((visibility(\"default\")))")
endif()

# The Linux launcher: its entry point over the libraries. Its dynamic symbol
# table exports jvmLauncherGetAPI.
if(NOT WIN32)
    add_executable(applauncher ${LAUNCHER_SRC}/linux/native/applauncher/LinuxLauncher.cpp)
    target_link_libraries(applauncher PRIVATE launcher_applauncher launcher_common)
    set_target_properties(applauncher PROPERTIES ENABLE_EXPORTS ON)
endif()

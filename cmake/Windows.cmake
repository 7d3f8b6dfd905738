# Windows-only parts of the build: the fixes the toolchain needs, the resources every GUI
# program of ours carries, and the launcher executables: applauncher.exe, its UTF-8
# variant applauncher-utf8.exe and their console twins applauncher-console.exe and
# applauncher-console-utf8.exe.
if(NOT WIN32)
    return()
endif()

# mingw-w64: the wide start-up code calls wWinMain, or wmain in a console program;
# -mwindows (from WIN32) sets the GUI subsystem, console is the default.
set(LAUNCHER_GUI_ENTRY_SOURCES)
set(LAUNCHER_GUI_LINK_OPTIONS -municode)
set(LAUNCHER_CONSOLE_ENTRY_SOURCES)
set(LAUNCHER_CONSOLE_LINK_OPTIONS -municode)
if(DEFINED LAUNCHER_ZIG)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsArm64.cmake)
endif()

# The launcher's resources: icon, version block and manifest.
set(launcher_resource_dir ${LAUNCHER_SRC}/windows/native/applauncher/resources)
set(launcher_version_parts)
foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
        list(APPEND launcher_version_parts 0)
    else()
        list(APPEND launcher_version_parts ${PROJECT_VERSION_${part}})
    endif()
endforeach()
list(JOIN launcher_version_parts ", " LAUNCHER_VERSION_NUMBERS)
list(JOIN launcher_version_parts "." LAUNCHER_VERSION_TEXT)
configure_file(${launcher_resource_dir}/WinLauncherVersion.h.in
    ${CMAKE_BINARY_DIR}/generated/WinLauncherVersion.h @ONLY)

# Resources compiled on their own: windres takes none of the compile options of C++.
function(launcher_add_resources target rc_file)
    add_library(${target} OBJECT ${rc_file})
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
    target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
    set_property(SOURCE ${rc_file} APPEND PROPERTY OBJECT_DEPENDS ${ARGN})
endfunction()

# The launcher's manifest, written out per code page setting into a directory of its own,
# where the resource compiler finds it by its one name (the include path). The UTF-8
# variants' manifest has one more setting, which makes UTF-8 the process's ANSI code page,
# so that the JVM receives every character of its arguments.
function(launcher_add_launcher_resources target active_code_page)
    set(LAUNCHER_ACTIVE_CODE_PAGE "${active_code_page}")
    set(dir ${CMAKE_BINARY_DIR}/generated/${target})
    configure_file(${launcher_resource_dir}/launcher.manifest.in ${dir}/launcher.manifest @ONLY)
    launcher_add_resources(${target} ${launcher_resource_dir}/WinLauncher.rc
        ${launcher_resource_dir}/launcher.ico
        ${dir}/launcher.manifest
        ${CMAKE_BINARY_DIR}/generated/WinLauncherVersion.h)
    target_include_directories(${target} BEFORE PRIVATE ${dir})
endfunction()

set(launcher_utf8_code_page "\n      <activeCodePage \
xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>")
launcher_add_launcher_resources(launcher_resources "")
launcher_add_launcher_resources(launcher_resources_utf8 "${launcher_utf8_code_page}")

# A GUI program of ours: wWinMain entry, GUI subsystem and the launcher's resources, or
# those of the object library given with RESOURCES.
function(launcher_add_gui_executable target)
    cmake_parse_arguments(PARSE_ARGV 1 gui "" RESOURCES "")
    if(NOT gui_RESOURCES)
        set(gui_RESOURCES launcher_resources)
    endif()
    add_executable(${target} WIN32 ${gui_UNPARSED_ARGUMENTS} ${LAUNCHER_GUI_ENTRY_SOURCES}
        $<TARGET_OBJECTS:${gui_RESOURCES}>)
    launcher_use_platform_headers(${target})
    target_link_options(${target} PRIVATE ${LAUNCHER_GUI_LINK_OPTIONS})
endfunction()

# A console program of ours: wmain entry, console subsystem and the launcher's resources
# (those of the object library given with RESOURCES).
function(launcher_add_console_executable target)
    cmake_parse_arguments(PARSE_ARGV 1 console "" RESOURCES "")
    add_executable(${target} ${console_UNPARSED_ARGUMENTS} ${LAUNCHER_CONSOLE_ENTRY_SOURCES}
        $<TARGET_OBJECTS:${console_RESOURCES}>)
    launcher_use_platform_headers(${target})
    target_link_options(${target} PRIVATE ${LAUNCHER_CONSOLE_LINK_OPTIONS})
endfunction()

# The launchers: a GUI and a console program, each with the system's ANSI code page or
# UTF-8. All four are linked from the same objects but their entry point, which tells the
# launch which kind of program runs it; the code page is the manifest's.
set(launcher_entry_dir ${LAUNCHER_SRC}/windows/native/applauncher)
add_library(launcher_main OBJECT ${launcher_entry_dir}/WinLauncherMain.cpp)
target_link_libraries(launcher_main PRIVATE launcher_applauncher)
launcher_use_platform_headers(launcher_main)
launcher_optimize(launcher_main)
foreach(variant IN ITEMS "applauncher;gui;launcher_resources"
                         "applauncher-utf8;gui;launcher_resources_utf8"
                         "applauncher-console;console;launcher_resources"
                         "applauncher-console-utf8;console;launcher_resources_utf8")
    list(GET variant 0 target)
    list(GET variant 1 kind)
    list(GET variant 2 resources)
    if(kind STREQUAL gui)
        launcher_add_gui_executable(${target} ${launcher_entry_dir}/WinLauncher.cpp
            $<TARGET_OBJECTS:launcher_main> RESOURCES ${resources})
    else()
        launcher_add_console_executable(${target} ${launcher_entry_dir}/WinConsoleLauncher.cpp
            $<TARGET_OBJECTS:launcher_main> RESOURCES ${resources})
    endif()
    target_link_libraries(${target} PRIVATE launcher_applauncher)
    launcher_link_as_shipped(${target})
    launcher_ship_without_debug_info(${target})
endforeach()

# Windows-only parts of the build: the fixes the toolchain needs, the resources every GUI
# program of ours carries, and the launcher executables: applauncher.exe and its UTF-8
# variant applauncher-utf8.exe.
if(NOT WIN32)
    return()
endif()

# mingw-w64: the wide start-up code calls wWinMain; -mwindows (from WIN32) sets the subsystem.
set(LAUNCHER_GUI_ENTRY_SOURCES)
set(LAUNCHER_GUI_LINK_OPTIONS -municode)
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

launcher_add_resources(launcher_resources ${launcher_resource_dir}/WinLauncher.rc
    ${launcher_resource_dir}/launcher.ico
    ${launcher_resource_dir}/launcher.manifest
    ${CMAKE_BINARY_DIR}/generated/WinLauncherVersion.h)

# The UTF-8 variant's manifest: the launcher's own with one more setting, which makes UTF-8
# the process's ANSI code page, so that the JVM receives every character of its arguments.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${launcher_resource_dir}/launcher.manifest)
file(READ ${launcher_resource_dir}/launcher.manifest launcher_manifest)
set(launcher_settings_end "    </windowsSettings>")
string(FIND "${launcher_manifest}" "${launcher_settings_end}" launcher_settings_at)
if(launcher_settings_at LESS 0)
    message(FATAL_ERROR "launcher.manifest has no \"${launcher_settings_end}\" line")
endif()
string(REPLACE "${launcher_settings_end}"
    "      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>\n${launcher_settings_end}"
    launcher_utf8_manifest "${launcher_manifest}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/launcher-utf8.manifest
    CONTENT "${launcher_utf8_manifest}" @ONLY)
launcher_add_resources(launcher_resources_utf8 ${launcher_resource_dir}/WinLauncher.rc
    ${CMAKE_BINARY_DIR}/generated/launcher-utf8.manifest)
target_compile_definitions(launcher_resources_utf8 PRIVATE LAUNCHER_UTF8_CODE_PAGE)

# A GUI program of ours: wWinMain entry, GUI subsystem and the launcher's resources, or
# those of the object library given with RESOURCES.
function(launcher_add_gui_executable target)
    cmake_parse_arguments(PARSE_ARGV 1 gui "" RESOURCES "")
    if(NOT gui_RESOURCES)
        set(gui_RESOURCES launcher_resources)
    endif()
    add_executable(${target} WIN32 ${gui_UNPARSED_ARGUMENTS} ${LAUNCHER_GUI_ENTRY_SOURCES}
        $<TARGET_OBJECTS:${gui_RESOURCES}>)
    target_link_options(${target} PRIVATE ${LAUNCHER_GUI_LINK_OPTIONS})
endfunction()

# The launcher itself: its entry point; everything else comes from the libraries. Both
# executables are linked from the same objects; only their manifests differ.
add_library(launcher_main OBJECT ${LAUNCHER_SRC}/windows/native/applauncher/WinLauncher.cpp)
target_link_libraries(launcher_main PRIVATE launcher_applauncher)
launcher_optimize(launcher_main)
foreach(variant IN ITEMS "applauncher;launcher_resources"
                         "applauncher-utf8;launcher_resources_utf8")
    list(GET variant 0 target)
    list(GET variant 1 resources)
    launcher_add_gui_executable(${target} $<TARGET_OBJECTS:launcher_main> RESOURCES ${resources})
    target_link_libraries(${target} PRIVATE launcher_applauncher)
    launcher_link_as_shipped(${target})
    launcher_ship_without_debug_info(${target})
endforeach()

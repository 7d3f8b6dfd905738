# Windows-only parts of the build: the fixes the toolchain needs, the resources every GUI
# program of ours carries, and the launcher executable applauncher.exe.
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

# The launcher itself: its entry point; everything else comes from the libraries.
launcher_add_gui_executable(applauncher ${LAUNCHER_SRC}/windows/native/applauncher/WinLauncher.cpp)
target_link_libraries(applauncher PRIVATE launcher_applauncher)
launcher_ship_without_debug_info(applauncher)

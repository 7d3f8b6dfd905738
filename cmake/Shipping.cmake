# What every shipped executable gets: its debug information moves into a file of its
# own beside it (<file>.debug, named by the executable's .gnu_debuglink, which
# debuggers and symbolizers follow; the .pdb file that Zig's linker writes), and the
# executable keeps only what it runs with.
include_guard(GLOBAL)

if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "No objcopy for this toolchain: the shipped executables cannot be "
                        "separated from their debug information")
endif()

function(launcher_ship_without_debug_info target)
    set(file $<TARGET_FILE:${target}>)
    if(DEFINED LAUNCHER_ZIG)
        # Zig's linker writes the debug information into a .pdb file beside the
        # executable already; what little DWARF the executable holds goes.
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_OBJCOPY} --strip-all ${file}
            COMMENT "Removing the debug information of ${target} (kept in its .pdb file)"
            VERBATIM)
        return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${file}.debug ${file}
        COMMENT "Moving the debug information of ${target} into its .debug file"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${file}.debug)
endfunction()

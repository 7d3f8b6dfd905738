# add-display-tests.cmake - run by CTest when it starts (see DisplayTests.cmake):
# lists the cases of a test program and adds one test for each.
execute_process(
    COMMAND ${display_tests_runner} ${display_tests_program}
            --gtest_list_tests --gtest_filter=${display_tests_filter}
    WORKING_DIRECTORY ${display_tests_directory}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 600)
get_filename_component(program_name ${display_tests_program} NAME_WE)
if(NOT listing_result EQUAL 0)
    add_test(${program_name}.ListingFailed /bin/sh -c
        "echo 'listing the cases of ${display_tests_program} failed (${listing_result})'; exit 1")
    return()
endif()

# "Suite." lines, then "  Case" lines, with "  # ..." after parameterised ones.
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
if(display_tests_skips_allowed)
    set(verdict FAIL_REGULAR_EXPRESSION "Running 0 tests" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
else()
    set(verdict FAIL_REGULAR_EXPRESSION "Running 0 tests|\\[  SKIPPED \\]")
endif()
set(suite "")
set(count 0)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
        set(suite ${CMAKE_MATCH_1})
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
        set(name ${suite}.${CMAKE_MATCH_1})
        add_test(${name} ${display_tests_runner} ${display_tests_program} --gtest_filter=${name})
        set_tests_properties(${name} PROPERTIES
            WORKING_DIRECTORY ${display_tests_directory}
            TIMEOUT ${display_tests_timeout}
            FIXTURES_REQUIRED test_display
            ENVIRONMENT LAUNCHER_TEST_DISPLAY_DIR=${display_tests_state}
            ${verdict})
        if(display_tests_run_serial)
            set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
        endif()
        math(EXPR count "${count} + 1")
    endif()
endforeach()
if(count EQUAL 0)
    add_test(${program_name}.NoCaseListed /bin/sh -c
        "echo 'no case of ${display_tests_program} matches ${display_tests_filter}'; exit 1")
endif()

# add-display-tests.cmake - run by CTest when it starts (see DisplayTests.cmake):
# adds one test for each case of a test program. The cases are listed from the
# program once and kept in a file of tests (display_tests_cache) until the
# program, its settings or this script change, as gtest_discover_tests keeps
# its list: listing starts the program under Wine, before any fixture runs.
get_filename_component(program_name ${display_tests_program} NAME_WE)
if(EXISTS ${display_tests_cache}
   AND ${display_tests_cache} IS_NEWER_THAN ${display_tests_program}
   AND ${display_tests_cache} IS_NEWER_THAN ${display_tests_settings}
   AND ${display_tests_cache} IS_NEWER_THAN ${CMAKE_CURRENT_LIST_FILE})
    include(${display_tests_cache})
    return()
endif()

execute_process(
    COMMAND ${display_tests_runner} ${display_tests_program}
            --gtest_list_tests --gtest_filter=${display_tests_filter}
    WORKING_DIRECTORY ${display_tests_directory}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 600)
if(NOT listing_result EQUAL 0)
    # Not kept: the next run lists again.
    file(REMOVE ${display_tests_cache})
    add_test(${program_name}.ListingFailed /bin/sh -c
        "echo 'listing the cases of ${display_tests_program} failed (${listing_result})'; exit 1")
    return()
endif()

# "Suite." lines, then "  Case" lines, with "  # ..." after parameterised ones.
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
if(display_tests_skips_allowed)
    set(verdict "FAIL_REGULAR_EXPRESSION [==[Running 0 tests]==] SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
else()
    set(verdict "FAIL_REGULAR_EXPRESSION [==[Running 0 tests|\\[  SKIPPED \\]]==]")
endif()
set(runner "")
foreach(word IN LISTS display_tests_runner)
    string(APPEND runner " [==[${word}]==]")
endforeach()
set(tests "")
set(suite "")
set(count 0)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
        set(suite ${CMAKE_MATCH_1})
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
        set(name ${suite}.${CMAKE_MATCH_1})
        string(APPEND tests
            "add_test(${name}${runner} [==[${display_tests_program}]==] --gtest_filter=${name})\n"
            "set_tests_properties(${name} PROPERTIES\n"
            "    WORKING_DIRECTORY [==[${display_tests_directory}]==]\n"
            "    TIMEOUT ${display_tests_timeout}\n"
            "    FIXTURES_REQUIRED test_display\n"
            "    ENVIRONMENT [==[LAUNCHER_TEST_DISPLAY_DIR=${display_tests_state}]==]\n"
            "    ${verdict})\n")
        if(display_tests_run_serial)
            string(APPEND tests "set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)\n")
        endif()
        math(EXPR count "${count} + 1")
    endif()
endforeach()
if(count EQUAL 0)
    string(APPEND tests "add_test(${program_name}.NoCaseListed /bin/sh -c "
        "[==[echo 'no case of ${display_tests_program} matches ${display_tests_filter}'; exit 1]==])\n")
endif()
file(WRITE ${display_tests_cache} "${tests}")
include(${display_tests_cache})

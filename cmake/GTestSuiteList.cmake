# Run by ctest (through the include file qv_gtest_suites writes): lists the tests of a GoogleTest
# program and writes its ctest entries, in one of two ways:
#   whole:  the program runs whole, in `shards` processes (one when `shards` is 0 or 1) that
#           GoogleTest's sharding (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) gives each a share of
#           the tests, named "<prefix>all" or "<prefix>part<i>of<n>";
#   suites: one entry per test suite, which runs the suite's tests in one process with
#           --gtest_filter=<suite>.*, named "<prefix><suite>".
# An entry whose every test is disabled is registered disabled.
#   qv_write_gtest_suites(<program> <tests-file> <name-prefix> <working-dir> <labels> <timeout>
#                         <whole|suites> <shards> <processors>)
function(qv_write_gtest_suites program tests_file prefix working_dir labels timeout mode shards processors)
    execute_process(COMMAND "${program}" --gtest_list_tests
                    WORKING_DIRECTORY "${working_dir}" TIMEOUT 300
                    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${program} failed (${result}):\n${listing}")
    endif()

    string(REPLACE ";" "" listing "${listing}") # no list separators inside the lines
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites)
    set(suite "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
            set(suite "${CMAKE_MATCH_1}")
            list(APPEND suites "${suite}")
            set(enabled_${suite} OFF)
        elseif(suite AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)( +#.*)?$")
            if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
                set(enabled_${suite} ON)
            endif()
        endif()
    endforeach()

    set(script "")
    set(common "WORKING_DIRECTORY [==[${working_dir}]==] LABELS [==[${labels}]==] TIMEOUT ${timeout} PROCESSORS ${processors}")
    if(mode STREQUAL "whole")
        set(enabled_count 0)
        foreach(suite IN LISTS suites)
            if(enabled_${suite})
                math(EXPR enabled_count "${enabled_count} + 1")
            endif()
        endforeach()
        if(shards LESS 2)
            string(APPEND script "add_test([==[${prefix}all]==] [==[${program}]==])\n"
                                 "set_tests_properties([==[${prefix}all]==] PROPERTIES ${common}")
            if(enabled_count EQUAL 0)
                string(APPEND script " DISABLED TRUE")
            endif()
            string(APPEND script ")\n")
        else()
            foreach(part RANGE 1 ${shards})
                math(EXPR index "${part} - 1")
                set(name "${prefix}part${part}of${shards}")
                string(APPEND script "add_test([==[${name}]==] [==[${program}]==])\n"
                                     "set_tests_properties([==[${name}]==] PROPERTIES ${common} ENVIRONMENT "
                                     "[==[GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}]==]")
                if(enabled_count EQUAL 0)
                    string(APPEND script " DISABLED TRUE")
                endif()
                string(APPEND script ")\n")
            endforeach()
        endif()
        file(WRITE "${tests_file}" "${script}")
        return()
    endif()
    foreach(suite IN LISTS suites)
        set(name "${prefix}${suite}")
        string(APPEND script "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
                             "set_tests_properties([==[${name}]==] PROPERTIES ${common}")
        if(NOT enabled_${suite})
            string(APPEND script " DISABLED TRUE")
        endif()
        string(APPEND script ")\n")
    endforeach()
    file(WRITE "${tests_file}" "${script}")
endfunction()

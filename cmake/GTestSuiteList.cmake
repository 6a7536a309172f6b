# Run by ctest (through the include file qv_gtest_suites writes): lists the tests of a GoogleTest
# program and writes one ctest entry per test suite, which runs the suite's tests in one process
# with --gtest_filter=<suite>.*. A suite whose every test is disabled is registered disabled.
#   qv_write_gtest_suites(<program> <tests-file> <name-prefix> <working-dir> <labels> <timeout>)
function(qv_write_gtest_suites program tests_file prefix working_dir labels timeout)
    execute_process(COMMAND "${program}" --gtest_list_tests
                    WORKING_DIRECTORY "${working_dir}" TIMEOUT 60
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
    foreach(suite IN LISTS suites)
        set(name "${prefix}${suite}")
        string(APPEND script "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
                             "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]"
                             " LABELS [==[${labels}]==] TIMEOUT ${timeout}")
        if(NOT enabled_${suite})
            string(APPEND script " DISABLED TRUE")
        endif()
        string(APPEND script ")\n")
    endforeach()
    file(WRITE "${tests_file}" "${script}")
endfunction()

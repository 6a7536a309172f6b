# Run by ctest (through the include file qv_gtest_suites writes): lists the tests of a GoogleTest
# program and writes its one ctest entry, "<prefix>all", which runs the program whole; it is
# registered disabled when every test of the program is.
#   qv_write_gtest_suites(<program> <tests-file> <name-prefix> <working-dir> <labels> <timeout>
#                         <processors>)
function(qv_write_gtest_suites program tests_file prefix working_dir labels timeout processors)
    execute_process(COMMAND "${program}" --gtest_list_tests
                    WORKING_DIRECTORY "${working_dir}" TIMEOUT 300
                    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${program} failed (${result}):\n${listing}")
    endif()

    string(REPLACE ";" "" listing "${listing}") # no list separators inside the lines
    string(REPLACE "\n" ";" lines "${listing}")
    set(enabled OFF)
    set(suite "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
            set(suite "${CMAKE_MATCH_1}")
        elseif(suite AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)( +#.*)?$")
            if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
                set(enabled ON)
            endif()
        endif()
    endforeach()

    string(CONCAT script
        "add_test([==[${prefix}all]==] [==[${program}]==])\n"
        "set_tests_properties([==[${prefix}all]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==] "
        "LABELS [==[${labels}]==] TIMEOUT ${timeout} PROCESSORS ${processors}")
    if(NOT enabled)
        string(APPEND script " DISABLED TRUE")
    endif()
    string(APPEND script ")\n")
    file(WRITE "${tests_file}" "${script}")
endfunction()

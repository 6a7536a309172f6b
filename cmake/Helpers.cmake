# Small functions shared by the folders' CMakeLists.

# Adds every folder below `root` that holds a CMakeLists.txt (tests/, bench/, fuzz/). In the
# messaging-only build only the messaging library's and the chat service's folders are added.
function(qv_add_folders_under root)
    file(GLOB_RECURSE lists LIST_DIRECTORIES false CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(list_file IN LISTS lists)
        get_filename_component(dir ${list_file} DIRECTORY)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/${root} ${dir})
        if(QV_MESSAGING_ONLY AND NOT rel MATCHES "^(hssdk|tools/chatd)")
            continue()
        endif()
        add_subdirectory(${dir})
    endforeach()
endfunction()

# Lets the users of `target` include the headers of `folders` (paths below the project root) as
# "<folder>/File.h", and nothing else of the tree: the target gets an include root of its own in
# the build tree that holds links to just those folders. A user sees the folders of the targets
# it links, so an include of a folder it does not link (a higher application area) does not build.
#   qv_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <folders...>)
function(qv_include_root target scope)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
    foreach(folder IN LISTS ARGN)
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(NOT IS_SYMLINK ${root}/${folder})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

# One GoogleTest program made of every .cpp of the calling folder, run by ctest.
#   qv_test_folder(<name> LIBS <targets...> [LABELS <labels...>] [MOSTLY_WAITS])
# ctest runs the program whole, in one process. MOSTLY_WAITS: its tests mostly wait for
# sockets and other processes, so ctest runs it beside the busy ones (see qv_gtest_suites).
# A folder with its own main.cpp supplies main() (calling qvtest::keepStandardStreams());
# otherwise tests/main/TestMain.cpp does. Tests include their shared helpers as "tests/...";
# the code under test comes with the targets they link.
function(qv_test_folder name)
    cmake_parse_arguments(T "MOSTLY_WAITS" "" "LIBS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    # Unity batches (cmake/UnityBatches.cmake): one compiler run for every few test files, which
    # share most of their headers.
    set_target_properties(${name} PROPERTIES QV_UNITY_BATCH ${QV_TEST_BATCH})
    qv_include_root(${name} PRIVATE tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} project_warnings GTest::gtest GTest::gmock
                                          Threads::Threads)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
        target_link_libraries(${name} PRIVATE qv_test_streams)
    else()
        target_link_libraries(${name} PRIVATE qv_test_main)
    endif()
    # The test framework and the standard headers every test file uses, parsed once for all the
    # test programs (see qv_test_main_libraries).
    if(QV_TEST_PCH)
        target_precompile_headers(${name} REUSE_FROM qv_test_pch)
    endif()
    # Some libraries' flags bring -pthread (defining _REENTRANT), and a precompiled header is used
    # only where the macros it saw are the same: every test file and the header get it.
    target_compile_options(${name} PRIVATE -pthread)
    set(waits)
    if(T_MOSTLY_WAITS)
        set(waits MOSTLY_WAITS)
    endif()
    qv_gtest_suites(${name} LABELS ${T_LABELS} ${waits})
endfunction()

# The shared entry point of the test programs and the listener that keeps their output visible
# (tests/main), and the precompiled header that every test program reuses, for qv_test_folder.
function(qv_test_main_libraries)
    # The header is made in a program of its own, compiled with the test programs' flags (the
    # same sanitizers, warnings and position-independent executable code), since gcc takes a
    # precompiled header only from a compile with the same flags; -Winvalid-pch, an error here,
    # tells when it does not.
    if(QV_TEST_PCH)
        file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/qv_test_pch.cpp CONTENT "int main() { return 0; }\n")
        add_executable(qv_test_pch ${PROJECT_BINARY_DIR}/qv_test_pch.cpp)
        target_link_libraries(qv_test_pch PRIVATE project_warnings GTest::gtest GTest::gmock Threads::Threads)
        target_compile_options(qv_test_pch PRIVATE -pthread)
        target_precompile_headers(qv_test_pch PRIVATE <gtest/gtest.h> <algorithm> <atomic> <chrono>
                                  <condition_variable> <cstdint> <filesystem> <fstream> <functional> <map>
                                  <memory> <mutex> <optional> <set> <sstream> <string> <thread> <vector>)
    endif()
    add_library(qv_test_streams STATIC ${PROJECT_SOURCE_DIR}/tests/main/StandardStreams.cpp)
    target_include_directories(qv_test_streams PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(qv_test_streams PUBLIC GTest::gtest PRIVATE project_warnings)
    add_library(qv_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/main/TestMain.cpp)
    target_include_directories(qv_test_main PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(qv_test_main PUBLIC qv_test_streams PRIVATE project_warnings)
endfunction()

# Registers the ctest entry "<target>:all" of the GoogleTest program `target`, written when ctest
# runs (and again whenever the program was rebuilt) from the program's list of tests: the whole
# program in one process, since starting a sanitizer-built program costs more than most of its
# tests. The entry's output names the failed tests and why.
# ctest counts an entry as two of its jobs (PROCESSORS 2), and a MOSTLY_WAITS one as one:
# scripts/test gives ctest twice as many jobs as cores, so the busy programs fill the cores and
# the waiting ones run beside them.
#   qv_gtest_suites(<target> [LABELS <labels...>] [MOSTLY_WAITS])
function(qv_gtest_suites target)
    cmake_parse_arguments(S "MOSTLY_WAITS" "" "LABELS" ${ARGN})
    set(processors 2)
    if(S_MOSTLY_WAITS)
        set(processors 1)
    endif()
    # ctest's time-out only ends a hung program; a slow machine stays far inside it.
    set(timeout 2400)
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
    set(lister "${PROJECT_SOURCE_DIR}/cmake/GTestSuiteList.cmake")
    string(CONCAT content
        "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
        "  if(NOT EXISTS [==[${base}.cmake]==] OR\n"
        "     NOT [==[${base}.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR\n"
        "     NOT [==[${base}.cmake]==] IS_NEWER_THAN [==[${lister}]==] OR\n"
        "     NOT [==[${base}.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
        "    include([==[${lister}]==])\n"
        "    qv_write_gtest_suites([==[$<TARGET_FILE:${target}>]==] [==[${base}.cmake]==] [==[${target}:]==]\n"
        "                          [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${S_LABELS}]==] ${timeout}\n"
        "                          ${processors})\n"
        "  endif()\n"
        "  include([==[${base}.cmake]==])\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# A static library made of every .cpp of the calling folder, included as "<folder>/<File>.h"
# (the folder's path below the project root).
function(qv_static_folder name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    qv_include_root(${name} PUBLIC ${folder})
    target_link_libraries(${name} PRIVATE project_warnings)
endfunction()

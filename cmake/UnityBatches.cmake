# Unity batches that never put two files defining the same file-local name together. A unity
# build compiles a target's sources in batches, one compiler run per batch, so the headers they
# share are parsed once per batch; but a batch is one translation unit, and our sources keep
# file-local helpers of common names (kTag, kFrame, text(), struct Case, a fake window...) in
# anonymous namespaces. Rather than forbid that, each file's top-level names are read (the
# unindented lines: types, aliases, variables, functions, macros) and the files packed, in order,
# into the first batch of the target that has room and none of their names. Batches stay inside
# one target, so its include roots hold. A clash the reading misses (a name declared over several
# lines, a using-directive that makes two names meet) shows as a compile error of the batch:
# rename the helper or spell its first line plainly.
#   qv_unity_batches(<target> <files-a-batch>)

# The names `file` defines at its top level, as far as its unindented lines tell, in `out`.
function(qv_file_local_names file out)
    file(STRINGS "${file}" lines REGEX "^[A-Za-z_#]")
    set(names)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^template *<[^>]*> *" "" line "${line}") # the declaration after it
        if(line MATCHES "^#define +([A-Za-z_][A-Za-z0-9_]*)")
            list(APPEND names "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^(#|namespace|using +namespace|template|extern|static_assert|return|public|private|protected)")
        elseif(line MATCHES "^[A-Z][A-Z0-9_]*\\(")
            # a macro's use (TEST_F, INSTANTIATE_TEST_SUITE_P...): its names carry the test's own
        elseif(line MATCHES "^(struct|class|union|enum +class|enum +struct|enum) +([A-Za-z_][A-Za-z0-9_]*)")
            list(APPEND names "${CMAKE_MATCH_2}")
        elseif(line MATCHES "^using +([A-Za-z_][A-Za-z0-9_]*) *= *(.*)$")
            # The same alias of the same type may stand in several files of a batch.
            string(REGEX REPLACE "[ ;]" "" type "${CMAKE_MATCH_2}")
            list(APPEND names "${CMAKE_MATCH_1}@${type}")
        elseif(line MATCHES "^using +[A-Za-z_:]*::([A-Za-z_][A-Za-z0-9_]*) *$")
            list(APPEND names "${CMAKE_MATCH_1}") # using a::b: b is a file-local name here
        elseif(line MATCHES "^[^=(]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *(\\[[^]]*\\])? *(=|{|$)")
            list(APPEND names "${CMAKE_MATCH_1}") # a variable
        elseif(line MATCHES "^[^=(]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *\\(")
            list(APPEND names "${CMAKE_MATCH_1}") # a function; A::f( is a member, not file-local
        elseif(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) *\\(")
            list(APPEND names "${CMAKE_MATCH_1}") # a function whose type stands on the line above
        endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Whether the names of a file clash with those of a batch: a name defined in both, unless both
# are aliases of the same type ("Name@type").
function(qv_names_clash names batch_names out)
    foreach(name IN LISTS names)
        string(REGEX REPLACE "@.*" "" bare "${name}")
        foreach(other IN LISTS batch_names)
            string(REGEX REPLACE "@.*" "" other_bare "${other}")
            if(bare STREQUAL other_bare AND NOT (name MATCHES "@" AND name STREQUAL other))
                set(${out} ON PARENT_SCOPE)
                return()
            endif()
        endforeach()
    endforeach()
    set(${out} OFF PARENT_SCOPE)
endfunction()

function(qv_unity_batches target size)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(count 0) # batches so far
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE file)
        if(NOT EXISTS "${file}")
            # Made by the build: not read here, so compiled on its own.
            set_source_files_properties("${file}" TARGET_DIRECTORY ${target} PROPERTIES
                                        SKIP_UNITY_BUILD_INCLUSION ON)
            continue()
        endif()
        qv_file_local_names("${file}" names)
        set(chosen -1)
        if(count GREATER 0)
            math(EXPR last "${count} - 1")
            foreach(batch RANGE ${last})
                if(NOT size_${batch} LESS size)
                    continue()
                endif()
                qv_names_clash("${names}" "${names_${batch}}" clash)
                if(NOT clash)
                    set(chosen ${batch})
                    break()
                endif()
            endforeach()
        endif()
        if(chosen EQUAL -1)
            set(chosen ${count})
            math(EXPR count "${count} + 1")
            set(size_${chosen} 0)
            set(names_${chosen})
        endif()
        math(EXPR size_${chosen} "${size_${chosen}} + 1")
        list(APPEND names_${chosen} ${names})
        set_source_files_properties("${file}" TARGET_DIRECTORY ${target} PROPERTIES
                                    UNITY_GROUP "batch${chosen}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Applies qv_unity_batches to every target below `dir`: a test program with the batch size it
# was given (its QV_UNITY_BATCH property), and, when `library_size` is not 0, every library of
# C++ sources with that size.
function(qv_unity_batches_below dir library_size)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(size ${target} QV_UNITY_BATCH)
        if(size)
            qv_unity_batches(${target} ${size})
        elseif(library_size AND type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
            qv_unity_batches(${target} ${library_size})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        qv_unity_batches_below("${subdirectory}" ${library_size})
    endforeach()
endfunction()

# Sanitizer switches for every target of the build. ASan and UBSan go together; TSan alone, since
# it cannot be combined with ASan. Undefined behaviour aborts, so it fails a test. Line tables
# (-g1) are all the sanitizers' reports need for file and line, at a third less compile time.
if(QV_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -O1 -g1)
    add_link_options(-fsanitize=address,undefined)
elseif(QV_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
    add_link_options(-fsanitize=thread)
elseif(NOT QV_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QV_SANITIZE must be empty, 'address' or 'thread', got '${QV_SANITIZE}'")
endif()

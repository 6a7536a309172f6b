// The chat service tests' entry point: libwebsockets' notices would drown the test output, so
// only its errors are printed.
#include <gtest/gtest.h>
#include <libwebsockets.h>

#include "tests/main/StandardStreams.h"

int main(int argc, char** argv) {
    lws_set_log_level(LLL_ERR, nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    qvtest::keepStandardStreams();
    return RUN_ALL_TESTS();
}

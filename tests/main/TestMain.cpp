// The entry point of the test programs that have none of their own.
#include <gtest/gtest.h>

#include "tests/main/StandardStreams.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qvtest::keepStandardStreams();
    return RUN_ALL_TESTS();
}

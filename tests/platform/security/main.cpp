// The test program. Run with QV_KEYRING_CHILD set, it is the child half of the keyring
// integration test instead: it registers and runs only the checks that talk to the private
// keyring named by DBUS_SESSION_BUS_ADDRESS (see KeychainTest.cpp).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/main/StandardStreams.h"

namespace pf::security::test {
void registerKeyringChildTests(); // KeychainTest.cpp
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qvtest::keepStandardStreams();
    if (std::getenv("QV_KEYRING_CHILD")) {
        pf::security::test::registerKeyringChildTests();
        GTEST_FLAG_SET(filter, "KeyringChild.*");
    }
    return RUN_ALL_TESTS();
}

// The call area's registration can run more than once.
#include <gtest/gtest.h>

#include "app/call/CallArea.h"

TEST(CallArea, RegistersTwiceWithoutHarm) {
    registerCallArea();
    registerCallArea();
    SUCCEED();
}

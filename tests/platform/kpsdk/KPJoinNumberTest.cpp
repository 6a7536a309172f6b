// A join number that carries the meeting password after a '*': one split for the service and
// the application's named join, the text that glues the two again, and the log form that
// keeps the password out.
#include <gtest/gtest.h>

#include "platform/kpsdk/KPJoinNumber.h"

namespace {

TEST(KPJoinNumber, SplitsAtTheFirstAndLastStarAndGluesBackWithOne) {
    struct Case {
        const char* text;
        const char* number;
        const char* password;
        const char* glued;  // text() of the split
        const char* masked; // maskedText() of the split
    };
    const Case cases[] = {
        {"1002", "1002", "", "1002", "1002"},
        {"1002*4321", "1002", "4321", "1002*4321", "1002****"},
        {"1*2*3", "1", "3", "1*3", "1****"}, // pieces in between are dropped
        {"1002*a*b*4321", "1002", "4321", "1002*4321", "1002****"},
        {"123*", "123", "", "123", "123"}, // an empty password is none
        {"*789", "", "789", "*789", "****"},
        {"*", "", "", "", ""},
        {"", "", "", "", ""},
        {"10 02*43 21", "10 02", "43 21", "10 02*43 21", "10 02****"}, // blanks are the caller's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KPJoinNumber join = KPJoinNumber::split(c.text);
        EXPECT_EQ(join.number, c.number);
        EXPECT_EQ(join.password, c.password);
        EXPECT_EQ(join.text(), c.glued);
        EXPECT_EQ(join.maskedText(), c.masked);
        if (!join.password.empty()) {
            EXPECT_EQ(join.maskedText().find(join.password), std::string::npos);
        }
    }
}

} // namespace

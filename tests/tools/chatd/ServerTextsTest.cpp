// The answer to an accepted publication is written directly rather than built and dumped by
// jansson: it must be the very text jansson gives, for any id and topic a client can send.
#include "tools/chatd/ServerTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace chatd {
namespace {

TEST(ServerTexts, AcceptedAnswerIsTheTextJanssonWrites) {
    struct Case {
        const char* name;
        std::string id;
        std::string topic;
        long long seq;
    };
    const Case cases[] = {
        {"plain", "1234", "grpMeeting", 7},
        {"quotes and backslashes", "a\"b\\c", "grp\"\\", 1},
        {"short escapes", "\b\f\n\r\t", "grp\t", 2},
        {"other control characters", std::string("\x01\x1f", 2), "grp\x7f", 3},
        {"slash and non-ASCII", "a/b", "grp\xC3\x9C" "ber\xE2\x80\xA8\xF0\x9F\x98\x80", 4},
        {"no id", "", "grpMeeting", 5},
        {"no topic", "9", "", 6},
        {"large seq", "10", "usrPeer", 1LL << 40},
    };
    const std::string ts = "2026-12-14T20:03:11.123Z";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonPtr params(json_object());
        setInteger(params.get(), "seq", c.seq);
        EXPECT_EQ(acceptedText(c.id, c.topic, c.seq, ts), ctrlTextAt(c.id, c.topic, 202, "accepted", std::move(params), ts));
    }
}

} // namespace
} // namespace chatd

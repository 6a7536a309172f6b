// The wire message buffer: reserve, append of received fragments, copies and clearing.
#include "HSWebsocketMsg.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hs::engine {
namespace {

TEST(HSWebsocketMsg, BufferWithAndWithoutReserve) {
    HSWebsocketMsg message;
    EXPECT_EQ(message.buffer(), nullptr);
    message.copyToBuffer("{\"a\": 1}", 8, true);
    EXPECT_EQ(message.bufferLength(), 24U);
    EXPECT_EQ(message.text(), "{\"a\": 1}");
    message.copyToBuffer("part one,", 9, false);
    EXPECT_EQ(message.bufferLength(), 9U);
    ASSERT_EQ(message.appendToBuffer(" part two", 9), 0);
    EXPECT_EQ(message.text(), "part one, part two");
    EXPECT_EQ(message.bufferLength(), 18U);
    EXPECT_EQ(message.buffer()[18], '\0');
    message.copyToBuffer("ab\0cd", 5, false); // copying stops at a NUL; the length stays
    EXPECT_EQ(message.bufferLength(), 5U);
    EXPECT_EQ(message.text(), "ab");
}

// A long message reaches the client in many fragments (libwebsockets hands over about 1 KiB at
// a time). Moving the whole text at every fragment cost a member list of 400 KiB tens of seconds
// under the sanitizers on a busy machine, long enough for the replies queued behind it to time
// out: the text now moves a few times in all.
TEST(HSWebsocketMsg, AManyFragmentMessageIsMovedAFewTimesNotOncePerFragment) {
    constexpr size_t kFragment = 1024;
    constexpr size_t kFragments = 1024; // 1 MiB, the longest message the client takes by default
    std::string expected;
    HSWebsocketMsg message;
    size_t moves = 0;
    for (size_t i = 0; i < kFragments; ++i) {
        const std::string fragment(kFragment, static_cast<char>('a' + i % 26));
        expected += fragment;
        const char* before = message.buffer();
        if (i == 0)
            message.copyToBuffer(fragment.data(), kFragment, false);
        else
            ASSERT_EQ(message.appendToBuffer(fragment.data(), kFragment), 0) << "fragment " << i;
        if (i > 0 && message.buffer() != before) ++moves;
    }
    EXPECT_LE(moves, 20U) << "the text was moved at " << moves << " of " << kFragments - 1 << " appends";
    ASSERT_EQ(message.bufferLength(), expected.size());
    EXPECT_EQ(message.text(), expected);
    EXPECT_EQ(message.buffer()[expected.size()], '\0');
    // Filled again from the start, it appends as before.
    message.copyToBuffer("one", 3, false);
    ASSERT_EQ(message.appendToBuffer(", two", 5), 0);
    EXPECT_EQ(message.text(), "one, two");
}

TEST(HSWebsocketMsg, AppendWithoutBufferFails) {
    test::LogCapture capture;
    HSWebsocketMsg message;
    EXPECT_EQ(message.appendToBuffer("x", 1), 1);
    EXPECT_EQ(test::LogCapture::count("appendToBuffer: append failed. m_buffer is null"), 1U);
}

TEST(HSWebsocketMsg, CopiesTakeIdAndMethodButNotTheBuffer) {
    HSWebsocketMsg message;
    message.setMsgId("7");
    message.setMethod("pub");
    message.copyToBuffer("text", 4, true);
    message.setQueuedAt(1234);
    HSWebsocketMsg copy(message);
    EXPECT_EQ(copy.getMsgId(), "7");
    EXPECT_EQ(copy.getMethod(), "pub");
    EXPECT_EQ(copy.buffer(), nullptr);
    HSWebsocketMsg assigned;
    assigned.copyToBuffer("old", 3, false);
    assigned = message;
    EXPECT_EQ(assigned.getMsgId(), "7");
    EXPECT_EQ(assigned.buffer(), nullptr);
    message.clear();
    EXPECT_EQ(message.getMsgId(), "");
    EXPECT_EQ(message.getMethod(), "");
    EXPECT_EQ(message.queuedAt(), 0);
    EXPECT_EQ(message.buffer(), nullptr);
    EXPECT_EQ(message.serialize(), 1);
    EXPECT_EQ(message.parseFromString("{}"), 1);
    EXPECT_EQ(message.toString(), "HSWebsocketMsg");
}

} // namespace
} // namespace hs::engine

// UnreadCount: the meeting conversation's unread messages, as the in-call view's badge shows them,
// kept as the library reports messages instead of counted in the history for each one: a burst
// of short lines into the closed chat window had the main thread wait for the history's writer
// and count every unread row once per message, so the burst cost the square of its length. The
// history's own count is taken once, when the conversation is joined, on the library's thread;
// each message the library delivers for it adds one there, and what the chat window marks read
// after showing it is taken off. Thread-safe; reading never waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class MessageBody;

class UnreadCount {
public:
    // The conversation groupId was joined: `countStored` gives the history's unread count, taken
    // while no marking is under way. The library's thread, in the order of its events.
    void joined(const std::string& groupId, const std::function<std::int64_t()>& countStored);
    // A message the library delivered (and stored, unread): one more when it is in the joined
    // conversation's history, a public message of its group or a private one. The library's thread.
    void received(const MessageBody& message);
    // `markShown` marks read what a reader showed of groupId and returns how many it marked (or a
    // negative number when it failed); that many are taken off. Any thread.
    void markRead(const std::string& groupId, const std::function<int()>& markShown);

    // The unread count of groupId (never below 0); nothing when it is not the joined conversation.
    std::optional<std::int64_t> count(const std::string& groupId) const;

private:
    std::string joinedGroup() const;

    std::mutex m_markMutex;            // a join's count and the markings, one at a time
    mutable std::mutex m_groupMutex;   // a leaf: guards m_groupId only
    std::string m_groupId;             // "" before the first join
    std::atomic<std::int64_t> m_count{0};
};

// UnreadCount: the meeting conversation's unread messages, as the in-call view's badge shows them,
// kept as the library reports messages instead of counted in the history for each one: a burst
// of short lines into the closed chat window had the main thread wait for the history's writer
// and count every unread row once per message, so the burst cost the square of its length. The
// history's own count is taken once, when the conversation is joined, on the library's thread;
// each message the library delivers for it adds one there. What the chat window shows comes off
// at once, on the main thread, as it shows it: the window counts on its worker beforehand the
// unread messages it is about to show, and marks them read in the history afterwards, on a
// worker. Until that marking lands the history still holds them unread, so a count of the history
// taken meanwhile leaves out the positions up to it (markingUpTo). Thread-safe; reading never
// waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class MessageBody;

class UnreadCount {
public:
    // The conversation groupId was joined: `countStoredAfter` counts the history's unread messages
    // at positions after the one it is given (markingUpTo's), taken while the window shows
    // nothing new. The library's thread, in the order of its events.
    void joined(const std::string& groupId,
                const std::function<std::int64_t(std::uint64_t after)>& countStoredAfter);
    // A message the library delivered (and stored, unread): one more when it is in the joined
    // conversation's history, a public message of its group or a private one. The library's thread.
    void received(const MessageBody& message);

    // The last position of groupId's markings under way (shown, not yet marked in the history);
    // 0 when none. The unread messages up to it are off the count already. Any thread.
    std::uint64_t markingUpTo(const std::string& groupId) const;
    // The window shows groupId's messages up to position `last`, `unread` of them unread (counted
    // after markingUpTo): they come off the count now, and a marking up to `last` is under way
    // until marked() says it ended. Main thread.
    void shown(const std::string& groupId, std::uint64_t last, std::int64_t unread);
    // The history's marking up to `last` that shown() began has ended, done or failed. Any thread.
    void marked(const std::string& groupId, std::uint64_t last);

    // The unread count of groupId (never below 0); nothing when it is not the joined conversation.
    std::optional<std::int64_t> count(const std::string& groupId) const;

private:
    std::string joinedGroup() const;

    std::mutex m_countMutex;    // a join's count and the window's showing, one at a time
    mutable std::mutex m_mutex; // a leaf: guards the two fields below
    std::string m_groupId;      // "" before the first join
    std::map<std::string, std::multiset<std::uint64_t>> m_markings; // under way, by conversation
    std::atomic<std::int64_t> m_count{0};
};

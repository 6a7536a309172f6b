// The received messages a sign-in has delivered to the handlers, by topic and the service's seq,
// so a copy the service sends again (after a reconnection it sends a topic's latest messages
// anew) is told apart from a new message also where the history cannot tell: it is not open, or
// the write of the first copy failed. Each topic keeps its newest kPerTopic numbers, more than
// a subscription asks for again. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace hs::engine {

class DeliveredMessages {
public:
    static constexpr size_t kPerTopic = 1024;

    // true, and noted, when topic's message seq was not delivered yet; false for a copy. A
    // message without a number (seq 0) is always new and not noted.
    bool noteNew(const std::string& topic, int32_t seq);
    // The service numbers topic anew: its numbers noted stand for other messages.
    void forget(const std::string& topic);
    // A new sign-in: every message may be delivered again.
    void clear();

private:
    struct Topic {
        std::deque<int32_t> order; // oldest noted first
        std::unordered_set<int32_t> seqs;
    };
    std::mutex m_mutex;                              // guards m_topics
    std::unordered_map<std::string, Topic> m_topics; // m_mutex
};

} // namespace hs::engine

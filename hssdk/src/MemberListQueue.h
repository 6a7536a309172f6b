// The member lists of the history store that wait to be written, and the thread that writes them:
// a list is queued by the thread that delivers the library's events and written behind it, so a
// meeting's member list never holds a delivery back. Until a list is written, lookups of one
// member (the sender of a received message) find it here. Lists are written in the order they
// were queued; whatever is queued when the writer wakes is written as one run.
#pragma once

#include "HSChatRecords.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace hs::engine {

// One member list as the service sent it (the service's own administrator left out), for one
// conversation's member table.
struct MemberList {
    std::string conversation;
    std::vector<HSGroupMemberInfo> members;
};

class MemberListQueue {
public:
    using Run = std::vector<std::shared_ptr<const MemberList>>;
    // write(run) stores the lists of a run, in order; it is called on the queue's own thread.
    explicit MemberListQueue(std::function<void(const Run&)> write);
    ~MemberListQueue(); // writes what is queued, then ends the thread
    MemberListQueue(const MemberListQueue&) = delete;
    MemberListQueue& operator=(const MemberListQueue&) = delete;

    // Queues list for the writer (started on first use). Any thread; returns at once.
    void push(std::shared_ptr<MemberList> list);
    // Returns once every list queued before the call is written. Not from the writer's thread.
    void flush();

    // The member hsuserId of the newest list of conversation still waiting that names it.
    std::optional<HSGroupMemberInfo> findByUser(const std::string& conversation, const std::string& hsuserId);
    // The last online member that own() accepts, of the newest waiting list of conversation that
    // has one.
    std::optional<HSGroupMemberInfo> findLastOnline(const std::string& conversation,
                                                    const std::function<bool(const HSGroupMemberInfo&)>& own);

    // Tests: runs on the writer's thread before each run is written, and may hold it there.
    void setGate(std::function<void()> gate);

private:
    // A queued list and, made on its first lookup, where its members are.
    struct Entry {
        std::shared_ptr<const MemberList> list;
        bool indexed = false;
        std::unordered_map<std::string, size_t> byUser; // the last member with the hsuserId
    };
    template <typename Find>
    std::optional<HSGroupMemberInfo> findNewest(const std::string& conversation, Find find);
    static void index(Entry& entry);
    void writerLoop();

    const std::function<void(const Run&)> m_write;
    std::mutex m_mutex; // guards the fields below; never held while a run is written
    std::condition_variable m_changed;
    std::deque<Entry> m_waiting; // oldest first: queued, or being written (the first m_writing)
    size_t m_writing = 0;        // how many of the first entries the writer is writing
    uint64_t m_queued = 0;       // lists queued so far
    uint64_t m_written = 0;      // lists written so far, in queue order
    bool m_stop = false;
    std::function<void()> m_gate;
    std::thread m_thread; // last: joined before the fields it uses go
};

} // namespace hs::engine

// The pending-reply table: promises of sent requests by id, taken out when their reply arrives
// (completeReply), rejected with 504 "timeout" by the table's own 500 ms sweep once they are
// older than the time-out, and rejected all at once with rejectAndPurgeAll on a lost connection.
// Every map access is under m_mutex, taken last in the library's lock order; rejections during
// the sweep run under it, so a handler's failure path must only post (the purge rejects after
// the unlock). The table owns its promises; one it removes is destroyed after the unlock, never
// under the mutex.
#pragma once

#include "HSPromisedReply.h"
#include "HSThread.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace hs::engine {

class HSConcurrentFuturesMap : public HSThread {
public:
    static constexpr int kDefaultTimeoutSeconds = 30;
    static constexpr unsigned kSweepMs = 500;

    HSConcurrentFuturesMap();
    ~HSConcurrentFuturesMap() override;

    // Stores promise under id, replacing (and destroying) an earlier one; a null promise is ignored.
    void push(const std::string& id, std::unique_ptr<HSPromisedReply> promise);
    // Takes the promise under id out of the table; null when none waits.
    std::unique_ptr<HSPromisedReply> retrieveReply(const std::string& id);
    // Rejects every promise (its id, code, "reject", what) in ascending order of the id text,
    // empties the table and destroys the promises.
    void rejectAndPurgeAll(int32_t code, const std::string& what);
    // Settles the promise a ctrl or meta reply answers: meta always resolves; ctrl resolves for a
    // code from 200 to 399, else rejects with (id, code, text, the "what" param). Returns false
    // when no promise waited for the reply's id (the reply is then the caller's to route).
    bool completeReply(ServerMessage& reply);
    // Only HS_MSG_TIMER does anything: the expiry sweep.
    void process(std::shared_ptr<HSThreadMsg> message) override;

    // Age in seconds at which a promise is rejected with 504; 30 unless changed. Any thread.
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds.store(seconds); }
    size_t size();

private:
    using Pending = std::map<std::string, std::unique_ptr<HSPromisedReply>>;

    void sweep();

    Pending m_pending; // m_mutex
    std::mutex m_mutex;
    std::atomic<int> m_timeoutSeconds{kDefaultTimeoutSeconds};
};

} // namespace hs::engine

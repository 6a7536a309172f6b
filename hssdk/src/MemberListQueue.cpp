// The member lists waiting for the history store's member writer, and that writer.
#include "MemberListQueue.h"

namespace hs::engine {

// The write function is fixed here for the queue's life. No thread exists yet; the first push()
// starts it, so an unused queue costs none.
MemberListQueue::MemberListQueue(std::function<void(const Run&)> write) : m_write(std::move(write)) {}

// Setting m_stop under the mutex keeps the writer from missing it between testing its condition
// and going to sleep. The join then waits until writerLoop() has drained m_waiting; without a push
// there is no thread to join.
MemberListQueue::~MemberListQueue() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void MemberListQueue::push(std::shared_ptr<MemberList> list) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry entry;
        entry.list = std::move(list);
        m_waiting.push_back(std::move(entry));
        ++m_queued;
        // Started under the mutex, so two first pushes cannot both create a thread. The new thread
        // blocks on the mutex until this scope ends.
        if (!m_thread.joinable()) m_thread = std::thread([this] { writerLoop(); });
    }
    // The writer and flush() callers share one condition variable, so waking a single waiter could
    // wake the wrong one.
    m_changed.notify_all();
}

void MemberListQueue::flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Fixing the target keeps later pushes from prolonging the wait: with 5 queued and 3 written,
    // this returns once m_written reaches 5, even if a sixth list has arrived.
    const uint64_t target = m_queued;
    m_changed.wait(lock, [&] { return m_written >= target; });
}

void MemberListQueue::setGate(std::function<void()> gate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gate = std::move(gate);
}

void MemberListQueue::writerLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_waiting.size() > m_writing; });
        // A stop request alone does not end the loop: while entries remain, another run is written
        // first.
        if (m_waiting.empty()) return; // stopping, everything written
        Run run;
        for (const Entry& entry : m_waiting)
            run.push_back(entry.list);
        m_writing = run.size();
        // Copied under the lock, so setGate() can replace the member while this copy runs
        // unlocked.
        std::function<void()> gate = m_gate;
        lock.unlock();
        // The lists stay findable until written: a lookup meanwhile still sees them.
        if (gate) gate();
        m_write(run);
        lock.lock();
        // Pushes only append, so the first m_writing entries are still this run. If 3 were taken
        // and 2 arrived meanwhile, 3 are erased, m_written grows by 3, and the next wait passes at
        // once for the other 2.
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(m_writing));
        m_written += m_writing;
        m_writing = 0;
        m_changed.notify_all();
    }
}

// Call with m_mutex held. Later duplicates overwrite earlier ones: a user at positions 0 and 4
// maps to 4.
void MemberListQueue::index(Entry& entry) {
    if (entry.indexed) return;
    const std::vector<HSGroupMemberInfo>& members = entry.list->members;
    entry.byUser.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        entry.byUser[members[i].hsuserId] = i;
    entry.indexed = true;
}

// Walks from the newest list back, going on to an older one when find comes up empty. The member
// is returned as a copy because the writer may erase its entry once the lock is released.
template <typename Find>
std::optional<HSGroupMemberInfo> MemberListQueue::findNewest(const std::string& conversation, Find find) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto entry = m_waiting.rbegin(); entry != m_waiting.rend(); ++entry) {
        if (entry->list->conversation != conversation) continue;
        index(*entry);
        if (std::optional<size_t> at = find(*entry)) return entry->list->members[*at];
    }
    return std::nullopt;
}

std::optional<HSGroupMemberInfo> MemberListQueue::findByUser(const std::string& conversation,
                                                             const std::string& hsuserId) {
    return findNewest(conversation, [&](const Entry& entry) -> std::optional<size_t> {
        auto found = entry.byUser.find(hsuserId);
        if (found == entry.byUser.end()) return std::nullopt;
        return found->second;
    });
}

// own() runs with m_mutex held, so it must not call back into this queue, whose mutex is not
// recursive. This scan needs no index.
std::optional<HSGroupMemberInfo>
MemberListQueue::findLastOnline(const std::string& conversation,
                                const std::function<bool(const HSGroupMemberInfo&)>& own) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto entry = m_waiting.rbegin(); entry != m_waiting.rend(); ++entry) {
        if (entry->list->conversation != conversation) continue;
        const std::vector<HSGroupMemberInfo>& members = entry->list->members;
        for (auto member = members.rbegin(); member != members.rend(); ++member)
            if (member->online != 0 && own(*member)) return *member;
    }
    return std::nullopt;
}

} // namespace hs::engine

// A point where threads of the code under test wait until the test releases it (at the latest
// after the common patience), as a busy machine or a slow handler would hold them, and whether one
// has come to it: how a test holds a library's thread inside a handler and lets it go. Any thread.
#pragma once

#include <condition_variable>
#include <mutex>

#include "tests/main/Patience.h"

namespace qvtest {

class Hold {
public:
    // Waits here until released; from then on every thread passes.
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, kPatience, [this] { return m_released; });
    }
    // Until a thread has come here; false after the patience.
    bool waitReached() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [this] { return m_reached; });
    }
    bool reached() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;  // m_mutex
    bool m_released = false; // m_mutex
};

} // namespace qvtest

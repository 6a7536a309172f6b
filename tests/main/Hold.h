// A point where threads of the code under test wait until the test releases it (at the latest
// after the common patience), as a busy machine or a slow handler would hold them, and whether one
// has come to it: how a test holds a library's thread inside a handler and lets it go. Let go
// when it goes; a gate handed to the code under test may outlive it. Any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "tests/main/Patience.h"

namespace qvtest {

class Hold {
public:
    Hold() = default;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { release(); }

    // Waits here until released; from then on every thread passes.
    void wait() { m_state->wait(); }
    // The same wait, for the code under test to call (a hook it keeps).
    std::function<void()> gate() const {
        return [state = m_state] { state->wait(); };
    }
    // Until a thread has come here; false after the patience.
    bool waitReached() {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, kPatience, [this] { return m_state->reached; });
    }
    bool reached() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->reached;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;  // mutex
        bool released = false; // mutex
        void wait() {
            std::unique_lock<std::mutex> lock(mutex);
            reached = true;
            changed.notify_all();
            changed.wait_for(lock, kPatience, [this] { return released; });
        }
    };
    std::shared_ptr<State> m_state = std::make_shared<State>(); // shared with the gates
};

} // namespace qvtest

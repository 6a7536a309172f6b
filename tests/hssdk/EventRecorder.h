// Test helper: a worker thread that stands where the engine will, keeping every thread message
// it is given (id and first payload), with a wait for a condition on what arrived.
#pragma once

#include "HSThread.h"
#include "tests/main/Patience.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace hs::engine::test {

class EventRecorder : public HSThread {
public:
    struct Event {
        int id;
        std::shared_ptr<HSObject> payload;
    };

    EventRecorder() { setName("hssdk::EventRecorder"); }
    ~EventRecorder() override { stop(); }

    void process(std::shared_ptr<HSThreadMsg> message) override {
        if (message->id() == HS_MSG_TIMER) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({message->id(), message->firstPayload()});
        m_changed.notify_all();
    }
    std::vector<Event> events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    size_t count(int id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countLocked(id);
    }
    // Waits until at least n events of id arrived; false after the patience ran out.
    bool waitFor(int id, size_t n, std::chrono::milliseconds patience = qvtest::kPatience) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, patience, [&] { return countLocked(id) >= n; });
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    size_t countLocked(int id) const {
        size_t n = 0;
        for (const Event& event : m_events)
            n += event.id == id ? 1 : 0;
        return n;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events; // m_mutex
};

} // namespace hs::engine::test

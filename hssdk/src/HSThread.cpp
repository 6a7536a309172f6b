// The worker run loop. One message per pass; the timer is checked on every pass; the thread waits
// (up to the rest of the period, or 500 ms without a timer) only when its queue is empty, so a
// backlog drains at once. Timer arithmetic uses the monotonic clock, so a change of the wall
// clock neither stalls nor rushes the timer.
#include "HSThread.h"

#include "HSLog.h"

#include "Portability.h"

#include <chrono>
#include <cstdio>

namespace hs::engine {

namespace {

constexpr int64_t kNoTimerWaitMs = 500;
constexpr int64_t kQueueReportEveryMs = 60000;

// The worker whose run loop runs on this thread, if any.
thread_local const HSThread* t_currentWorker = nullptr;

int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

HSThread::HSThread() {
    char name[64];
    std::snprintf(name, sizeof name, "hssdk::HSThread_%p", static_cast<void*>(this));
    setName(name);
}

HSThread::~HSThread() {
    stop();
}

int HSThread::start() {
    std::lock_guard<std::mutex> lock(m_lifecycleMutex);
    if (m_started.load()) return 1;
    // Marked started before the thread exists, so posts made from its first process() are kept.
    m_started.store(true);
    int rc = __hs_thread_create(&m_handle, nullptr, &HSThread::threadEntry, this);
    if (rc != 0) {
        m_started.store(false);
        hs_error("%s: create thread failure. ret: %d", "start", rc);
        return 1;
    }
    __hs_thread_setname(m_handle, name());
    hs_message("%s: create thread succeed", "start");
    return 0;
}

bool HSThread::isStarted() {
    return m_started.load();
}

void HSThread::stop() {
    if (t_currentWorker == this) hs_fatal("%s: called on the worker's own thread", "stop");
    std::lock_guard<std::mutex> lock(m_lifecycleMutex);
    if (!m_started.load()) return;
    postMsg(HS_MSG_STOP);
    hs_message("%s: before wait for thread", "stop");
    __hs_thread_join(m_handle, nullptr);
    hs_message("%s: after wait for thread", "stop");
    m_started.store(false);
}

void HSThread::postMsg(int id) {
    postMsg(std::make_shared<HSThreadMsg>(id));
}

void HSThread::postMsg(int id, std::shared_ptr<HSObject> payload) {
    postMsg(std::make_shared<HSThreadMsg>(id, std::move(payload)));
}

void HSThread::postMsg(int id, std::shared_ptr<HSObject> payload, std::shared_ptr<HSObject> secondPayload) {
    postMsg(std::make_shared<HSThreadMsg>(id, std::move(payload), std::move(secondPayload)));
}

void HSThread::postMsg(std::shared_ptr<HSThreadMsg> message) {
    if (!message) return;
    HSLog::flushThreadLines(); // what led to this message is in the file before it is seen
    if (!m_started.load()) {
        hs_warning("%s: thread not start, ignore msgid: %d", "postMsg", message->id());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(message));
    }
    m_condition.notify_one();
}

void HSThread::postMsgQuietly(int id, std::shared_ptr<HSObject> payload) {
    HSLog::flushThreadLines(); // what led to this message is in the file before it is seen
    if (!m_started.load()) {
        hs_warning("%s: thread not start, ignore msgid: %d", "postMsgQuietly", id);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::make_shared<HSThreadMsg>(id, std::move(payload)));
}

void HSThread::wake() {
    // Under the mutex, so the worker either sees the queue before it waits or gets the signal.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_condition.notify_one();
}

void HSThread::setTimer(unsigned ms) {
    hs_message("%s: %d ms", "setTimer", static_cast<int>(ms));
    m_timerMs.store(ms);
}

void HSThread::clearMsgQueue() {
    std::shared_ptr<HSThreadMsg> removed; // released after the lock, its payloads may do work
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.empty()) return;
    removed = std::move(m_queue.front());
    m_queue.pop_front();
}

void HSThread::process(std::shared_ptr<HSThreadMsg> message) {
    if (message->id() == HS_MSG_TIMER)
        hs_message("%s: recv HS_MSG_TIMER", "process");
    else
        hs_message("%s: unknown msg: 0x%x", "process", static_cast<unsigned>(message->id()));
}

size_t HSThread::queueSize() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void* HSThread::threadEntry(void* self) {
    auto* thread = static_cast<HSThread*>(self);
    t_currentWorker = thread;
    thread->runLoop();
    t_currentWorker = nullptr;
    return nullptr;
}

void HSThread::runLoop() {
    m_lastTimerTick = monotonicMs();
    bool reported = false;
    for (;;) {
        size_t size = 0;
        std::shared_ptr<HSThreadMsg> message = takeFront(size);
        if (message) {
            if (message->id() == HS_MSG_STOP) return; // what is queued behind it stays queued
            HSLog::LineBatch lines; // one log write per message processed
            process(std::move(message));
        }
        int64_t now = monotonicMs();
        if (!reported || now - m_lastQueueReport > kQueueReportEveryMs) {
            hs_message("%s: queue size: %d", "runloop", static_cast<int>(size));
            m_lastQueueReport = now;
            reported = true;
        }
        fireTimerIfDue(now);
        waitForWork(now);
    }
}

std::shared_ptr<HSThreadMsg> HSThread::takeFront(size_t& size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    size = m_queue.size();
    if (m_queue.empty()) return nullptr;
    std::shared_ptr<HSThreadMsg> front = std::move(m_queue.front());
    m_queue.pop_front();
    return front;
}

std::vector<std::shared_ptr<HSThreadMsg>> HSThread::takeLeading(int32_t id, size_t max) {
    std::vector<std::shared_ptr<HSThreadMsg>> taken;
    std::lock_guard<std::mutex> lock(m_mutex);
    while (taken.size() < max && !m_queue.empty() && m_queue.front() && m_queue.front()->id() == id) {
        taken.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    return taken;
}

bool HSThread::isCurrentWorker() const {
    return t_currentWorker == this;
}

void HSThread::fireTimerIfDue(int64_t now) {
    unsigned period = getTimer();
    if (period == 0 || now - m_lastTimerTick < static_cast<int64_t>(period)) return;
    m_lastTimerTick = now;
    HSLog::LineBatch lines;
    // The timer message goes straight to process(), never through the queue.
    process(std::make_shared<HSThreadMsg>(HS_MSG_TIMER));
}

void HSThread::waitForWork(int64_t now) {
    unsigned period = getTimer();
    int64_t waitMs = period == 0 ? kNoTimerWaitMs : m_lastTimerTick + static_cast<int64_t>(period) - now;
    if (waitMs <= 0) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A message posted while process() ran is taken now, not after the wait. Posts append under
    // this mutex, so none slips in between the test and the wait.
    if (!m_queue.empty()) return;
    m_condition.wait_for(lock, std::chrono::milliseconds(waitMs));
}

} // namespace hs::engine

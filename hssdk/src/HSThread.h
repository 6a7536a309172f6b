// The message-queue worker every long-lived thread of the library derives from: other threads
// post numbered messages (HSThreadMsg), the worker's own thread hands them to process() in order,
// and an optional periodic timer arrives in process() as HS_MSG_TIMER. Also HSScopedLock.
#pragma once

#include "HSBase.h"
#include "HSThreadMsg.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace hs::engine {

// Locks a mutex for the life of the object.
class HSScopedLock {
public:
    explicit HSScopedLock(std::mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~HSScopedLock() { m_mutex.unlock(); }
    HSScopedLock(const HSScopedLock&) = delete;
    HSScopedLock& operator=(const HSScopedLock&) = delete;

private:
    std::mutex& m_mutex;
};

class HSThread : public HSBase {
public:
    HSThread();
    // Stops the thread. A subclass whose process() reads its own members must call stop() in its
    // own destructor, since by the time this one runs those members are gone.
    ~HSThread() override;
    HSThread(const HSThread&) = delete;
    HSThread& operator=(const HSThread&) = delete;

    // 0 when a new thread was started; 1 when one runs already or creation failed (logged).
    virtual int start();
    virtual bool isStarted();
    // Posts the stop message and waits for the thread to end; messages queued before it are
    // processed first. Returns at once when not started. Never call it on the worker's thread.
    virtual void stop();
    // Any thread. Dropped with a log line while the thread is not started.
    virtual void postMsg(int id);
    virtual void postMsg(int id, std::shared_ptr<HSObject> payload);
    virtual void postMsg(int id, std::shared_ptr<HSObject> payload, std::shared_ptr<HSObject> secondPayload);
    virtual void postMsg(std::shared_ptr<HSThreadMsg> message);
    // Any thread: queued as postMsg does, without waking the worker; the poster calls wake()
    // once it has queued a run of messages, so a run costs one wake-up. In queue order with
    // every other post.
    void postMsgQuietly(int id, std::shared_ptr<HSObject> payload);
    void wake();
    // Period of HS_MSG_TIMER in ms; 0 switches it off. Taken on the run loop's next pass.
    virtual void setTimer(unsigned ms);
    // Removes the one message at the front of the queue, if any.
    virtual void clearMsgQueue();
    // Runs on the worker's thread only, one message at a time.
    virtual void process(std::shared_ptr<HSThreadMsg> message);

    unsigned getTimer() const { return m_timerMs.load(); }
    // Messages waiting in the queue.
    size_t queueSize();

protected:
    // Worker's thread: takes the messages with id at the front of the queue, up to max, so that
    // process() can handle a run of like messages together. Messages behind them stay queued.
    std::vector<std::shared_ptr<HSThreadMsg>> takeLeading(int32_t id, size_t max);
    // Whether the calling thread is this worker's own.
    bool isCurrentWorker() const;

private:
    static void* threadEntry(void* self);
    void runLoop();
    // The front message, or null; size is the queue size before the removal.
    std::shared_ptr<HSThreadMsg> takeFront(size_t& size);
    void fireTimerIfDue(int64_t now);
    void waitForWork(int64_t now);

    std::mutex m_lifecycleMutex; // serialises start and stop
    std::mutex m_mutex;          // guards m_queue; the wake-up waits on it
    std::condition_variable m_condition;
    std::deque<std::shared_ptr<HSThreadMsg>> m_queue;
    pthread_t m_handle{}; // m_lifecycleMutex; valid while m_started
    std::atomic<bool> m_started{false};
    std::atomic<unsigned> m_timerMs{0};
    int64_t m_lastTimerTick = 0;   // worker thread only; ms
    int64_t m_lastQueueReport = 0; // worker thread only; ms
};

} // namespace hs::engine

// Worker threads with real threads: order, the stop message, the timer, backlogs, many posters.
// Waits are on conditions with generous time-outs; no test asserts an upper bound on time.
#include "HSThread.h"

#include "LogCapture.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;

using qvtest::kPatience;
// While the worker is held inside process(), a test can build a queue of known content before any
// of it is taken.
constexpr int kGateId = 100; // processing it blocks until open() is called

struct Payload : HSObject {
    explicit Payload(int value) : value(value) {}
    int value;
};

// Records every message it processes (id, first payload's value, time).
class RecordingThread : public HSThread {
public:
    struct Record {
        int id;
        int value;
        std::chrono::steady_clock::time_point at;
    };

    RecordingThread() { setName("hssdk::RecordingThread"); }
    // The thread calls process() of this class and uses the members below, so it has to end before
    // they are destroyed. A test may already have called stop() itself.
    ~RecordingThread() override { stop(); }

    // Runs on the worker thread. The gate message is recorded too, once the gate opens, so it is
    // the first record of the tests that use it and counts in their totals.
    void process(std::shared_ptr<HSThreadMsg> message) override {
        if (message->id() == kGateId) {
            // This lock ends with the if block; the mutex is not recursive, so still holding it at
            // the lock below would deadlock.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_gateReached = true;
            m_changed.notify_all();
            // Waiting releases the mutex, which lets open() in. The gate never closes again, so a
            // later gate message passes straight through.
            m_changed.wait(lock, [this] { return m_gateOpen; });
        }
        auto payload = message->firstPayloadAs<Payload>();
        std::lock_guard<std::mutex> lock(m_mutex);
        // The value is -1 for a message without a payload. The time is when process() got to the
        // message, not when it was posted.
        m_records.push_back({message->id(), payload ? payload->value : -1, std::chrono::steady_clock::now()});
        m_changed.notify_all();
    }

    // Once this returns true, the gate message has left the queue and the worker takes nothing
    // more until open().
    bool waitForGate() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [this] { return m_gateReached; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = true;
        m_changed.notify_all();
    }
    // Waits until count records of id (any id when -1) exist.
    bool waitFor(size_t count, int id = -1) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // With id -1 timer ticks count as well, so a test with a short timer has to name the id it
        // waits for. False means the time ran out.
        return m_changed.wait_for(lock, kPatience, [&] { return countLocked(id) >= count; });
    }
    std::vector<Record> records() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    std::vector<int> ids(bool withTimer = false) {
        std::vector<int> result;
        for (const Record& record : records())
            if (withTimer || record.id != HS_MSG_TIMER) result.push_back(record.id);
        return result;
    }

private:
    // The caller holds m_mutex, as the wait in waitFor() does when it evaluates its predicate;
    // locking here would deadlock.
    size_t countLocked(int id) const {
        size_t count = 0;
        for (const Record& record : m_records)
            if (id < 0 || record.id == id) ++count;
        return count;
    }

    std::mutex m_mutex;
    // Shared by the gate's arrival, its opening and new records, hence notify_all: a single
    // wake-up could go to a thread waiting for something else.
    std::condition_variable m_changed;
    std::vector<Record> m_records;
    bool m_gateReached = false;
    bool m_gateOpen = false;
};

TEST(HSThread, BurstIsProcessedInPostingOrderWithPayloads) {
    RecordingThread worker;
    ASSERT_EQ(worker.start(), 0);
    EXPECT_EQ(worker.start(), 1) << "already running";
    worker.postMsg(kGateId);
    ASSERT_TRUE(worker.waitForGate());
    auto payload = std::make_shared<Payload>(7);
    std::weak_ptr<Payload> watch = payload;
    worker.postMsg(101, payload);
    worker.postMsg(102, std::make_shared<Payload>(8), std::make_shared<Payload>(9));
    worker.postMsg(103);
    // Drops the test's own reference, so that watch depends only on what the worker and its
    // message hold.
    payload.reset();
    worker.open();
    // Four records: the gate, 101, 102 and 103.
    ASSERT_TRUE(worker.waitFor(4));
    EXPECT_EQ(worker.ids(true), (std::vector<int>{kGateId, 101, 102, 103}))
        << "no timer ticks without a timer";
    auto records = worker.records();
    EXPECT_EQ(records[1].value, 7);
    EXPECT_EQ(records[2].value, 8);
    worker.stop();
    // Checked after stop(), because a record is noted while process() still holds the message and
    // its payload.
    EXPECT_TRUE(watch.expired()) << "a processed message releases its payload";
}

TEST(HSThread, StopMessageLetsEarlierMessagesRunAndLaterOnesWait) {
    RecordingThread worker;
    ASSERT_EQ(worker.start(), 0);
    worker.postMsg(kGateId);
    ASSERT_TRUE(worker.waitForGate());
    worker.postMsg(101);
    worker.postMsg(102);
    worker.postMsg(HS_MSG_STOP);
    worker.postMsg(103);
    // The gate has to open before stop(), which waits for a thread that would otherwise stay
    // blocked in process().
    worker.open();
    worker.stop();
    EXPECT_FALSE(worker.isStarted());
    EXPECT_EQ(worker.ids(), (std::vector<int>{kGateId, 101, 102}));
    EXPECT_EQ(worker.queueSize(), 2U) << "103 and stop's own message stay queued";

    // A stopped worker can run again; it takes up what was left behind.
    ASSERT_EQ(worker.start(), 0);
    // The records of the first run are kept, so the fourth one is 103.
    ASSERT_TRUE(worker.waitFor(4));
    EXPECT_EQ(worker.ids().back(), 103);
}

TEST(HSThread, ClearMsgQueueRemovesOnlyTheFrontMessage) {
    RecordingThread worker;
    ASSERT_EQ(worker.start(), 0);
    worker.postMsg(kGateId);
    ASSERT_TRUE(worker.waitForGate());
    worker.postMsg(101);
    worker.postMsg(102);
    worker.postMsg(103);
    // The gate message is already out of the queue, so the front is 101 and three queued messages
    // become two.
    worker.clearMsgQueue();
    EXPECT_EQ(worker.queueSize(), 2U);
    worker.open();
    ASSERT_TRUE(worker.waitFor(3));
    EXPECT_EQ(worker.ids(), (std::vector<int>{kGateId, 102, 103}));
}

TEST(HSThread, TimerTicksAtItsPeriod) {
    constexpr unsigned kPeriodMs = 50;
    RecordingThread worker;
    worker.setTimer(kPeriodMs);
    EXPECT_EQ(worker.getTimer(), kPeriodMs);
    // Taken before start(), so the measured times can only be longer than the thread's own, and
    // the lower bound holds.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(worker.start(), 0);
    ASSERT_TRUE(worker.waitFor(4, HS_MSG_TIMER));
    worker.stop();
    // With 50 ms the bounds for the first four ticks are 49, 99, 149 and 199 ms.
    std::vector<std::chrono::steady_clock::time_point> ticks;
    for (const auto& record : worker.records())
        if (record.id == HS_MSG_TIMER) ticks.push_back(record.at);
    // Never early: the nth tick comes at least n periods after the start (ms rounding aside).
    // Measured from the start, not from the tick before: a tick is noted when process() gets to
    // it, which a busy machine may delay after the thread decided on it, so two ticks can be
    // noted closer together than they were decided.
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i] - started, std::chrono::milliseconds((i + 1) * kPeriodMs - 1)) << "tick " << i + 1;
}

TEST(HSThread, BacklogDrainsWithoutWaitingThePeriodPerMessage) {
    RecordingThread worker;
    worker.setTimer(3600 * 1000); // one wait would outlast the test's patience
    ASSERT_EQ(worker.start(), 0);
    worker.postMsg(kGateId);
    ASSERT_TRUE(worker.waitForGate());
    for (int i = 0; i < 48; ++i)
        worker.postMsg(200 + i);
    worker.open();
    ASSERT_TRUE(worker.waitFor(49));
    // Index 0 is the gate, so message 200 + i stands at i + 1.
    std::vector<int> ids = worker.ids();
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(ids[static_cast<size_t>(i) + 1], 200 + i);
}

// The id tells the poster and the payload its running number. Order between posters is left open;
// only each poster's own sequence is checked.
TEST(HSThread, ManyPostersEachMessageDeliveredOnceInPosterOrder) {
    constexpr int kPosters = 4;
    constexpr int kPerPoster = 2500;
    RecordingThread worker;
    worker.setTimer(50);
    ASSERT_EQ(worker.start(), 0);
    std::vector<std::thread> posters;
    for (int poster = 0; poster < kPosters; ++poster)
        posters.emplace_back([&worker, poster] {
            for (int i = 0; i < kPerPoster; ++i)
                worker.postMsg(1000 + poster, std::make_shared<Payload>(i));
        });
    for (std::thread& poster : posters)
        poster.join();
    for (int poster = 0; poster < kPosters; ++poster)
        ASSERT_TRUE(worker.waitFor(kPerPoster, 1000 + poster));
    worker.stop();
    // The expected number per id starts at 0. After 0 and 1, a repeated 1 or a skipped 2 fails
    // against the expected 2.
    std::map<int, int> next;
    size_t delivered = 0;
    for (const auto& record : worker.records()) {
        if (record.id == HS_MSG_TIMER) continue;
        ++delivered;
        ASSERT_EQ(record.value, next[record.id]) << "poster " << record.id - 1000;
        ++next[record.id];
    }
    EXPECT_EQ(delivered, static_cast<size_t>(kPosters * kPerPoster));
}

TEST(HSThread, NotStartedWorkerDropsPostsAndStopsSilently) {
    LogCapture capture;
    {
        RecordingThread worker;
        worker.stop();
        EXPECT_TRUE(LogCapture::lines().empty()) << "stop on a worker never started logs nothing";
        worker.postMsg(7);
        EXPECT_EQ(worker.queueSize(), 0U);
    }
    // Read after the worker is destroyed, so the single line also shows that the stop() in its
    // destructor logged nothing.
    auto lines = LogCapture::lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].tag, "[hssdk::RecordingThread]");
    EXPECT_EQ(lines[0].text, "postMsg: thread not start, ignore msgid: 7");
}

TEST(HSThread, BaseWorkerLogsTimerUnknownMessagesAndQueueSizeOnce) {
    LogCapture capture;
    {
        HSThread worker;
        // rfind from position 0 matches only at the start, which makes this a prefix test.
        EXPECT_EQ(std::string(worker.name()).rfind("[hssdk::HSThread_0x", 0), 0U) << worker.name();
        worker.setTimer(20);
        ASSERT_EQ(worker.start(), 0);
        worker.postMsg(0x10);
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        // The base class offers no condition to wait on, so the log is polled until both messages
        // show or the deadline passes.
        while ((LogCapture::count("process: recv HS_MSG_TIMER") < 2 ||
                LogCapture::count("unknown msg: 0x10") < 1) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        worker.stop();
    }
    EXPECT_GE(LogCapture::count("process: recv HS_MSG_TIMER"), 2U);
    EXPECT_EQ(LogCapture::count("process: unknown msg: 0x10"), 1U);
    EXPECT_EQ(LogCapture::count("runloop: queue size: "), 1U) << "first pass only, then once a minute";
    EXPECT_EQ(LogCapture::count("setTimer: 20 ms"), 1U);
    EXPECT_EQ(LogCapture::count("start: create thread succeed"), 1U);
    // Counted after the worker's destruction; a second wait there would make this 2.
    EXPECT_EQ(LogCapture::count("stop: before wait for thread"), 1U);
    EXPECT_EQ(LogCapture::count("stop: after wait for thread"), 1U);
}

TEST(HSScopedLock, HoldsTheMutexForItsScope) {
    std::mutex mutex;
    {
        HSScopedLock lock(mutex);
        EXPECT_FALSE(mutex.try_lock());
    }
    EXPECT_TRUE(mutex.try_lock());
    // The try_lock above took the mutex, and destroying a locked mutex is undefined.
    mutex.unlock();
}

class SelfStoppingThread : public HSThread {
public:
    ~SelfStoppingThread() override { stop(); }
    void process(std::shared_ptr<HSThreadMsg> message) override {
        // stop() waits for the worker thread, so called from here the thread would be waiting for
        // itself.
        if (message->id() == 1234) stop();
    }
};

TEST(HSThreadDeathTest, StopOnTheWorkersOwnThreadIsRefused) {
    // This style runs the test program afresh for the child process instead of continuing from a
    // plain fork, which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The worker lives only in the child process. The sleep keeps the child's main thread from
    // reaching the destructor, and its stop(), before message 1234 is processed.
    EXPECT_DEATH(
        {
            SelfStoppingThread worker;
            worker.start();
            worker.postMsg(1234);
            std::this_thread::sleep_for(kPatience); // the worker ends the process first
        },
        "stop: called on the worker's own thread");
}

} // namespace
} // namespace hs::engine

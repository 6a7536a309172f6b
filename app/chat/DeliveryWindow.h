// DeliveryWindow: how much of the messaging library's events the wrapper has posted to the main
// thread that the main thread has not yet taken, in bytes. The wrapper's relay, on the library's
// event thread, waits while more than the window waits, so a flood that the main thread takes
// more slowly than it comes waits in the library (whose event thread then takes no more texts,
// so its socket is no longer read) and in the service: nothing is dropped, and the main queue
// holds no more than the window and one event. While the window is open nothing waits: a
// sign-out opens it, since it joins the library's event thread from the main thread, and so does
// the wrapper's end. A relay that has waited kPatience for a main thread that took nothing posts
// anyway, and nothing waits again until the main thread takes an event (logged): the main
// thread is then held by something that waits for the library. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class DeliveryWindow {
public:
    static constexpr std::size_t kWindowBytes = std::size_t{16} << 20;
    static constexpr std::chrono::seconds kPatience{30};

    struct Counters {
        std::size_t waitingBytes = 0;     // posted, not yet taken
        std::size_t peakWaitingBytes = 0; // the most that ever waited
        std::uint64_t waits = 0;          // times the library's thread waited for room
    };

    DeliveryWindow();
    DeliveryWindow(const DeliveryWindow&) = delete;
    DeliveryWindow& operator=(const DeliveryWindow&) = delete;

    // Counts `bytes` as waiting for the main thread until the last copy of the ticket goes (with
    // the posted delivery that holds it, once run or dropped). Any thread.
    std::shared_ptr<const void> hold(std::size_t bytes);
    // The library's event thread, before it posts: returns once no more than the window waits,
    // the window is open, or kPatience passed without the main thread taking anything (then at
    // once, until it takes one). Never waits on the main thread itself.
    void waitForRoom();
    // Runs `work` (a sign-out, which joins the library's event thread) with the window open:
    // nothing waits meanwhile, and a wait under way ends first. Main thread.
    void whileOpen(const std::function<void()>& work);
    // Opens the window for good (the wrapper's end). Any thread.
    void end();
    // Tests: a smaller window.
    void setWindowBytes(std::size_t bytes);
    Counters counters() const;

private:
    struct State {
        mutable std::mutex mutex; // guards the fields below
        std::condition_variable taken;
        std::size_t windowBytes = kWindowBytes;
        std::size_t waitingBytes = 0;
        std::size_t peakWaitingBytes = 0;
        std::uint64_t waits = 0;
        std::uint64_t takes = 0; // deliveries taken, to tell a main thread that takes nothing
        int opened = 0;          // whileOpen calls under way
        bool ended = false;      // end() was called
        bool stuck = false;      // the main thread took nothing for kPatience, and nothing since
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>(); // shared with the tickets
};

// The bytes of the library's events waiting for the main thread, and the library thread's wait.
#include "app/chat/DeliveryWindow.h"

#include <algorithm>
#include <string>

#include "app/core/DDlogWrapper.h"
#include "platform/foundation/RunLoop.h"

DeliveryWindow::DeliveryWindow() = default;

std::shared_ptr<const void> DeliveryWindow::hold(std::size_t bytes) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->waitingBytes += bytes;
        m_state->peakWaitingBytes = std::max(m_state->peakWaitingBytes, m_state->waitingBytes);
    }
    // The ticket keeps the state: the window may go before the last delivery does.
    return std::shared_ptr<const void>(m_state.get(), [state = m_state, bytes](const void*) {
        {
            std::lock_guard lock(state->mutex);
            state->waitingBytes -= bytes;
            ++state->takes;
            state->stuck = false;
        }
        state->taken.notify_all();
    });
}

void DeliveryWindow::waitForRoom() {
    // The main thread would wait for itself.
    if (pf::RunLoop::main().isMainThread()) return;
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    // Stuck: the main thread took nothing for a whole patience; until it takes something again
    // nobody waits for it, so whatever holds it (a sign-out joining this thread) ends.
    if (state.opened > 0 || state.ended || state.stuck || state.waitingBytes <= state.windowBytes) return;
    ++state.waits;
    std::uint64_t takes = state.takes;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (state.opened == 0 && !state.ended && state.waitingBytes > state.windowBytes) {
        if (state.taken.wait_until(lock, deadline) != std::cv_status::timeout) continue;
        if (state.takes != takes) { // it takes, slowly: patience again
            takes = state.takes;
            deadline = std::chrono::steady_clock::now() + kPatience;
            continue;
        }
        state.stuck = true;
        const std::size_t waiting = state.waitingBytes;
        lock.unlock();
        DDlogWrapper::info("meeting chat: the main thread has taken none of the " + std::to_string(waiting) +
                           " bytes of chat events waiting for it for " + std::to_string(kPatience.count()) +
                           " s; the next ones are posted without waiting until it takes one");
        return;
    }
}

void DeliveryWindow::whileOpen(const std::function<void()>& work) {
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->opened;
    }
    m_state->taken.notify_all();
    // Closed again however work ends.
    struct Close {
        State& state;
        ~Close() {
            std::lock_guard lock(state.mutex);
            --state.opened;
        }
    } close{*m_state};
    work();
}

void DeliveryWindow::end() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->ended = true;
    }
    m_state->taken.notify_all();
}

void DeliveryWindow::setWindowBytes(std::size_t bytes) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->windowBytes = bytes;
    }
    m_state->taken.notify_all();
}

DeliveryWindow::Counters DeliveryWindow::counters() const {
    std::lock_guard lock(m_state->mutex);
    return {m_state->waitingBytes, m_state->peakWaitingBytes, m_state->waits};
}

// ChatSignInRetry: the refusals in a row, the attempt waiting on its timer, and the log lines.
#include "app/chat/ChatSignInRetry.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/core/DDlogWrapper.h"
#include "platform/foundation/WeakSelf.h"

std::shared_ptr<ChatSignInRetry> ChatSignInRetry::create(std::string what) {
    return std::shared_ptr<ChatSignInRetry>(new ChatSignInRetry(std::move(what)));
}

ChatSignInRetry::~ChatSignInRetry() {
    cancelTimer();
}

void ChatSignInRetry::signingIn(Again again) {
    m_again = std::move(again);
}

void ChatSignInRetry::refused(const std::string& answer) {
    if (!m_again) return; // signed out since, or not a sign-in of ours
    const std::size_t step = std::min(m_refusals, std::size(kDelaysMs) - 1);
    ++m_refusals;
    const pf::Millis delayMs = kDelaysMs[step];
    DDlogWrapper::info("[Info] " + m_what + " refused by the chat service (" + answer + "): trying again in " +
                       std::to_string(delayMs / 1000) + " s");
    cancelTimer();
    m_timer = pf::Timer::scheduled(delayMs, pf::Repeats::no, [weak = pf::weakSelf(this)](pf::Timer&) {
        if (auto self = weak.lock()) self->attempt();
    });
}

void ChatSignInRetry::succeeded() {
    m_refusals = 0;
    cancelTimer();
}

void ChatSignInRetry::stop(const std::string& why) {
    if (m_timer && !why.empty()) DDlogWrapper::info("[Info] " + m_what + ": no further attempt: " + why);
    cancelTimer();
    m_again = nullptr;
    m_refusals = 0;
}

void ChatSignInRetry::attempt() {
    m_timer.reset(); // it has fired
    if (!m_again) return;
    DDlogWrapper::info("[Info] " + m_what + ": trying again (attempt " + std::to_string(m_refusals + 1) + ")");
    // A copy: the sign-in notes itself again, replacing what runs.
    Again again = m_again;
    again();
}

void ChatSignInRetry::cancelTimer() {
    if (m_timer) m_timer->invalidate();
    m_timer.reset();
}

// The catch-up's pages and what they were owed.
#include "TopicCatchUp.h"

#include <algorithm>
#include <limits>

namespace hs::engine {

namespace {

constexpr int64_t kMaxSeq = std::numeric_limits<int32_t>::max();

} // namespace

std::optional<TopicCatchUp::Page> TopicCatchUp::firstPage(int32_t heldUpTo, int32_t limit) {
    if (heldUpTo < 0 || limit <= 0) return std::nullopt;
    const int64_t before = int64_t{heldUpTo} + limit + 1;
    if (before > kMaxSeq) return std::nullopt;
    return Page{heldUpTo, static_cast<int32_t>(before)};
}

void TopicCatchUp::subscribed(const std::string& requestId, std::optional<Page> first, int32_t limit) {
    if (m_state == State::pageOut || m_state == State::pageDone) stop();
    m_limit = std::max(limit, 1);
    m_newest = 0;
    if (!first) {
        m_newestPageId = requestId;
        m_owing = false; // what a newcomer is shown is all there is to show
        return;
    }
    m_newestPageId.clear();
    m_state = State::pageOut;
    m_requestId = requestId;
    m_out = *first;
    m_from = first->since + 1;
    m_frontier = first->since;
    m_missing = 0;
    m_owing = true;
    if (requestId.empty()) stop(); // nothing went out: nothing will answer
}

void TopicCatchUp::serviceNewest(int32_t seq) {
    const bool answering = m_state == State::pageOut || m_state == State::pageDone || !m_newestPageId.empty();
    if (seq > 0 && answering) m_newest = std::max(m_newest, seq);
}

bool TopicCatchUp::holdsBack(int32_t seq) {
    // A catch-up stopped (its page refused) asks for nothing more until the next subscription:
    // what comes meanwhile is handed on rather than left unseen until then.
    const bool running = m_state == State::pageOut || m_state == State::pageDone;
    if (!m_owing || !running || seq < m_out.before) return false;
    m_newest = std::max(m_newest, seq); // the catch-up goes on to it
    return true;
}

void TopicCatchUp::numberingRestarted() {
    m_heldUpTo.reset();
    m_highestDelivered = 0;
    if (!m_owing) return; // a newcomer's page: the newest of the new numbering
    m_newest = 0;
    m_out = Page{0, 1};
    m_from = 1;
    m_frontier = 0;
    m_missing = 0;
}

void TopicCatchUp::delivered(int32_t seq) {
    m_highestDelivered = std::max(m_highestDelivered, seq);
    // Live messages come in order; while a catch-up is owed they pass what it still fetches.
    if (!m_owing && m_heldUpTo) m_heldUpTo = std::max(*m_heldUpTo, seq);
}

bool TopicCatchUp::pageEnded(const std::string& requestId, int32_t count) {
    if (requestId.empty()) return false;
    if (requestId == m_newestPageId) {
        m_newestPageId.clear();
        holdUpTo(m_newest);
        return false;
    }
    if (m_state != State::pageOut || requestId != m_requestId) return false;
    m_requestId.clear();
    const int32_t last = m_out.before - 1;
    if (m_newest > 0) {
        // The page's seqs up to the newest the service had were all owed; a page computed later
        // may bring newer ones, which count for nothing here.
        const int64_t owed = std::max<int64_t>(0, int64_t{std::min(last, m_newest)} - m_out.since);
        m_missing += static_cast<int32_t>(std::max<int64_t>(0, owed - std::max(count, 0)));
    }
    m_frontier = last;
    const bool more = m_newest > 0 ? m_frontier < m_newest : count >= last - m_out.since;
    if (more && m_frontier < kMaxSeq - 1) {
        m_state = State::pageDone;
        return true;
    }
    m_state = State::ended;
    m_owing = false;
    const int32_t reached = m_newest > 0 ? std::min(m_frontier, m_newest) : m_frontier;
    settleLoss(reached);
    holdUpTo(reached);
    return true;
}

TopicCatchUp::Step TopicCatchUp::next() {
    switch (m_state) {
    case State::idle:
        return {};
    case State::pageOut:
        return {true, std::nullopt};
    case State::ended:
        m_state = State::idle;
        return {true, std::nullopt};
    case State::pageDone:
        break;
    }
    int64_t last = int64_t{m_frontier} + m_limit;
    if (m_newest > 0) last = std::min<int64_t>(last, m_newest);
    m_out = Page{m_frontier, static_cast<int32_t>(std::min(last + 1, kMaxSeq))};
    m_state = State::pageOut;
    m_requestId.clear();
    return {true, m_out};
}

void TopicCatchUp::pageSent(const std::string& requestId) {
    if (m_state != State::pageOut) return;
    m_requestId = requestId;
    if (requestId.empty()) stop();
}

bool TopicCatchUp::failed(const std::string& requestId) {
    if (requestId.empty()) return false;
    if (requestId == m_newestPageId) m_newestPageId.clear();
    if (m_state != State::pageOut || requestId != m_requestId) return false;
    stop();
    return true;
}

bool TopicCatchUp::interrupt() {
    m_newestPageId.clear();
    if (m_state != State::pageOut && m_state != State::pageDone) return false;
    stop();
    return true;
}

std::optional<int32_t> TopicCatchUp::resumeAfter() const {
    if (m_owing) return m_frontier;
    return m_heldUpTo;
}

std::optional<TopicCatchUp::Loss> TopicCatchUp::takeLoss() {
    std::optional<Loss> loss = m_loss;
    m_loss.reset();
    return loss;
}

void TopicCatchUp::stop() {
    m_state = State::idle;
    m_requestId.clear();
    settleLoss(m_frontier);
}

void TopicCatchUp::holdUpTo(int32_t seq) {
    m_heldUpTo = std::max({m_heldUpTo.value_or(0), seq, m_highestDelivered});
}

void TopicCatchUp::settleLoss(int32_t last) {
    if (m_missing > 0) {
        if (!m_loss) m_loss = Loss{0, m_from, last};
        m_loss->missing += m_missing;
        m_loss->last = last;
    }
    m_missing = 0;
    m_from = last + 1;
}

} // namespace hs::engine

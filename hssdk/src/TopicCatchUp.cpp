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
    m_lost = false;
    m_limit = std::max(limit, 1);
    m_newest = 0;
    m_probing = false;
    m_pageSeen = 0;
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
    m_markChanged = true;
    if (requestId.empty()) stop(); // nothing went out: nothing will answer
}

void TopicCatchUp::serviceNewest(int32_t seq) {
    const bool answering = m_state == State::pageOut || m_state == State::pageDone || !m_newestPageId.empty();
    if (seq > 0 && answering) m_newest = std::max(m_newest, seq);
}

bool TopicCatchUp::holdsBack(int32_t seq) {
    // A catch-up stopped (its page refused) asks for nothing more until it resumes: what comes
    // meanwhile is handed on rather than left unseen until then. One stopped as the user signs
    // out is shown nothing more in that sign-in: what is still read waits as while it ran.
    const bool running = m_state == State::pageOut || m_state == State::pageDone;
    if (!m_owing || !(running || m_lost)) return false;
    if (m_probing && m_state == State::pageOut) {
        // Anything past the frontier tells the pages to go on, to it.
        if (seq <= m_frontier) return false;
        m_probeFound = std::max(m_probeFound, seq);
        return true;
    }
    if (seq < m_out.before) return false;
    m_newest = std::max(m_newest, seq); // the catch-up goes on to it
    return true;
}

void TopicCatchUp::numberingRestarted(int32_t from) {
    const int32_t held = std::max<int32_t>(from, 1) - 1;
    if (m_heldUpTo) m_heldUpTo = std::min(*m_heldUpTo, held);
    m_highestDelivered = std::min(m_highestDelivered, held);
    m_newest = 0;
    m_probing = false;
    m_markChanged = true;
    if (!m_owing) {
        // Held up to the point told: nothing more is owed, unless everything held must be
        // compared with what the service holds now. A newcomer's page is the new numbering's.
        if (held > 0 || !m_newestPageId.empty()) return;
        m_owing = true;
        m_state = State::pageDone;
        m_requestId.clear();
    } else if (m_frontier <= held) {
        return; // nothing past the point was reached yet
    }
    m_frontier = held;
    m_from = held + 1;
    m_missing = 0;
    m_out = Page{held, held + 1};
}

void TopicCatchUp::delivered(int32_t seq) {
    m_highestDelivered = std::max(m_highestDelivered, seq);
    if (m_state == State::pageOut) m_pageSeen = std::max(m_pageSeen, seq);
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
    m_markChanged = true;
    if (m_probing) {
        probeEnded();
        return true;
    }
    const int32_t last = m_out.before - 1;
    const bool full = count >= last - m_out.since;
    if (m_newest > 0) {
        // The page's seqs up to the newest the service had were all owed; a page computed later
        // may bring newer ones, which count for nothing here.
        const int64_t owed = std::max<int64_t>(0, int64_t{std::min(last, m_newest)} - m_out.since);
        m_missing += static_cast<int32_t>(std::max<int64_t>(0, owed - std::max(count, 0)));
        m_frontier = last;
    } else {
        // Without the newest, a short page may hold it: the seqs past what the page brought
        // are then those of messages still to come, and not checked.
        m_frontier = full ? last : std::max(m_out.since, std::min(last, m_pageSeen));
    }
    const bool more = m_newest > 0 ? m_frontier < m_newest : full;
    if (m_frontier >= kMaxSeq - 1) {
        end(m_frontier);
        return true;
    }
    if (!more) {
        // The pages seem to end here; the probe tells whether they do. What they found missing
        // is told now, as they end.
        if (m_newest > 0) m_frontier = std::min(m_frontier, m_newest);
        m_probing = true;
        settleLoss(m_frontier);
    }
    m_state = State::pageDone;
    return true;
}

void TopicCatchUp::probeEnded() {
    m_probing = false;
    if (m_probeFound > m_frontier) {
        // The service has more than it seemed: the pages go on, to what the probe found.
        m_newest = std::max(m_newest, m_probeFound);
        m_state = State::pageDone;
        return;
    }
    end(m_frontier);
}

void TopicCatchUp::end(int32_t reached) {
    m_state = State::ended;
    m_owing = false;
    m_probing = false;
    settleLoss(reached);
    holdUpTo(reached);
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
    m_state = State::pageOut;
    m_requestId.clear();
    m_pageSeen = 0;
    if (m_probing) {
        m_probeFound = 0;
        m_out = Page{m_frontier, 0};
        return {true, m_out, 1};
    }
    int64_t last = int64_t{m_frontier} + m_limit;
    if (m_newest > 0) last = std::min<int64_t>(last, m_newest);
    m_out = Page{m_frontier, static_cast<int32_t>(std::min(last + 1, kMaxSeq))};
    return {true, m_out, m_limit};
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

bool TopicCatchUp::lost(const std::string& requestId) {
    if (!failed(requestId)) return false;
    m_lost = true;
    return true;
}

bool TopicCatchUp::resume() {
    if (!m_owing || m_state != State::idle) return false;
    m_state = State::pageDone;
    m_probing = false;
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

std::optional<TopicCatchUp::Mark> TopicCatchUp::takeMark() {
    if (!m_markChanged) return std::nullopt;
    const std::optional<int32_t> reached = resumeAfter();
    if (!reached) return std::nullopt;
    m_markChanged = false;
    return Mark{*reached, m_owing};
}

void TopicCatchUp::stop() {
    m_state = State::idle;
    m_requestId.clear();
    m_probing = false;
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

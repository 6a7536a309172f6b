// A connection's texts waiting to be written, and the long answer being built for it.
#include "tools/chatd/OutgoingQueue.h"

namespace chatd {

void PartLedger::hold(const SharedText& text) {
    // Parts are told apart by address, not content. A part of 1000 bytes in two texts adds 1000
    // once, and leaves with the second release.
    for (const TextPart& part : text.parts())
        if (m_holders[part.get()]++ == 0) m_bytes += part->size();
}

void PartLedger::release(const SharedText& text) {
    for (const TextPart& part : text.parts()) {
        auto entry = m_holders.find(part.get());
        // Texts queued before countPartsIn set the ledger were not counted in it.
        if (entry == m_holders.end()) continue;
        if (--entry->second == 0) {
            m_bytes -= part->size();
            m_holders.erase(entry);
        }
    }
}

void OutgoingQueue::held(const Text& text) {
    // The open part must keep its size until released(), which subtracts what it then measures.
    m_ownBytes += text.text.openSize();
    if (m_ledger) m_ledger->hold(text.text);
}

void OutgoingQueue::released(const Text& text) {
    m_ownBytes -= text.text.openSize();
    if (m_ledger) m_ledger->release(text.text);
}

void OutgoingQueue::wrote(std::size_t bytes) {
    Text& text = m_ahead.front();
    text.sent += bytes;
    m_aheadBytes -= bytes;
    if (text.sent == text.text.size()) {
        // Must precede the pop, which destroys the text.
        released(text);
        m_ahead.pop_front();
    }
}

void OutgoingQueue::push(Text text) {
    held(text);
    const std::size_t size = text.text.size() - text.sent;
    // While takeAnswer has the answer out, m_answer is null, so the texts it builds go ahead of
    // those waiting.
    if (m_answer) {
        m_behindBytes += size;
        m_behind.push_back(std::move(text));
    } else {
        m_aheadBytes += size;
        m_ahead.push_back(std::move(text));
    }
}

void OutgoingQueue::endAnswer() {
    m_answer.reset();
    // These texts stay held, so only the byte counts move: 300 ahead and 200 behind become 500 and
    // 0.
    for (Text& text : m_behind)
        m_ahead.push_back(std::move(text));
    m_aheadBytes += m_behindBytes;
    m_behindBytes = 0;
    std::deque<Text>().swap(m_behind);
}

void OutgoingQueue::clear() {
    // The ledger may count other queues' texts too, so each text is released before it is dropped.
    for (const Text& text : m_ahead)
        released(text);
    for (const Text& text : m_behind)
        released(text);
    std::deque<Text>().swap(m_ahead);
    std::deque<Text>().swap(m_behind);
    m_answer.reset();
    m_aheadBytes = m_behindBytes = 0;
}

} // namespace chatd

// What waits to be written to one connection, in order: texts, and the rest of a long answer that
// is built as the reader takes the texts before it (AnswerRest). Texts queued while such an
// answer is unfinished wait behind it, so that everything leaves in the order it was delivered,
// as if the whole answer had been built at once. Service thread only.
#pragma once

#include "tools/chatd/ChatSession.h"
#include "tools/chatd/SharedText.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

namespace chatd {

// The parts of the texts waiting for all connections, each counted once however many texts
// hold it: a stored message's content queued for a thousand readers is held once.
class PartLedger {
public:
    void hold(const SharedText& text);
    void release(const SharedText& text);
    // The bytes of the distinct parts held.
    std::size_t bytes() const { return m_bytes; }

private:
    std::unordered_map<const std::string*, std::size_t> m_holders; // by part, how many texts hold it
    std::size_t m_bytes = 0;
};

class OutgoingQueue {
public:
    struct Text {
        SharedText text;            // its large parts shared with other texts (stored content, photos)
        std::size_t frameBytes = 0; // 0: one frame
        std::size_t sent = 0;       // bytes already written
    };

    OutgoingQueue() = default;
    ~OutgoingQueue() { clear(); }
    OutgoingQueue(const OutgoingQueue&) = delete;
    OutgoingQueue& operator=(const OutgoingQueue&) = delete;
    // Where the parts of its texts are counted, from now on; none: not counted.
    void countPartsIn(PartLedger* ledger) { m_ledger = ledger; }

    // Nothing to write now (an unfinished answer may still have texts to build).
    bool empty() const { return m_ahead.empty(); }
    Text& front() { return m_ahead.front(); }
    // Counts `bytes` more of the front text as written; a text written whole leaves.
    void wrote(std::size_t bytes);
    // Queues a text behind the unfinished answer, or to be written next when there is none (or
    // when the answer, taken out to be built, is delivering its own texts).
    void push(Text text);
    // Every byte waiting, and those before the unfinished answer.
    std::size_t bytes() const { return m_aheadBytes + m_behindBytes; }
    std::size_t bytesAhead() const { return m_aheadBytes; }
    // The bytes that only this queue holds: its texts' open parts (their shared parts are counted
    // in the ledger).
    std::size_t ownBytes() const { return m_ownBytes; }

    bool hasAnswer() const { return m_answer != nullptr; }
    void startAnswer(std::unique_ptr<AnswerRest> answer) { m_answer = std::move(answer); }
    // Takes the unfinished answer out to build its next texts, which push() then queues before
    // what waits behind it; give it back with resumeAnswer, or endAnswer once it is complete.
    std::unique_ptr<AnswerRest> takeAnswer() { return std::move(m_answer); }
    void resumeAnswer(std::unique_ptr<AnswerRest> answer) { m_answer = std::move(answer); }
    // The answer is complete: what waited behind it follows.
    void endAnswer();
    // Forgets everything, the unfinished answer too.
    void clear();

private:
    std::deque<Text> m_ahead;  // in order, before the unfinished answer
    std::deque<Text> m_behind; // delivered while it was unfinished, in order
    std::unique_ptr<AnswerRest> m_answer;
    std::size_t m_aheadBytes = 0; // not yet written
    std::size_t m_behindBytes = 0;
    std::size_t m_ownBytes = 0;
    PartLedger* m_ledger = nullptr;

    void held(const Text& text);
    void released(const Text& text);
};

} // namespace chatd

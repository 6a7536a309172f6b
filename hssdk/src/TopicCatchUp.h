// What a topic owes its history after a subscription: the messages the service took while the
// library was away, from the last one it holds to the newest the service holds. The library
// holds what it handed on since the topic's first subscription was answered in this process (a
// cut does not end that), or else what its history holds. The messages owed are asked for a page
// at a time, oldest first, each page once the one before it was handed on, so the history
// receives them in order and neither the gap nor its fetch is held in memory at once. Where the
// pages seem to end (the newest the description told, or a page that came back short) one more
// request asks for the newest message past that point: a description may understate, and a span
// members deleted looks like the end. What the service no longer had (dropped past its bound, or
// deleted) is counted, to be told once. Not thread-safe: its topic guards it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hs::engine {

class TopicCatchUp {
public:
    // The messages with since < seq < before; before 0: the newest one after since, alone (the
    // request that looks past where the pages seem to end).
    struct Page {
        int32_t since = 0;
        int32_t before = 0;
        bool operator==(const Page&) const = default;
    };
    // What the service no longer held of the seqs first..last.
    struct Loss {
        int32_t missing = 0;
        int32_t first = 0;
        int32_t last = 0;
    };
    // What an all-received event of the topic means to the catch-up (next()).
    struct Step {
        bool ours = false;        // a catch-up runs or has just ended: the event is its own
        std::optional<Page> page; // the page to ask for now; the request's id goes to pageSent
        int32_t limit = 0;        // the messages to ask for at most
    };
    // Where the history stands, for the history file: every message up to reached is held or
    // known no longer held; while owing, the catch-up has not reached the service's newest, and
    // messages past reached that came live are no reason to start later.
    struct Mark {
        int32_t reached = 0;
        bool owing = false;
        bool operator==(const Mark&) const = default;
    };

    // The first page of a subscription when every message up to heldUpTo is held: the oldest
    // limit after it. None when heldUpTo is negative, limit is not positive or seqs run out.
    static std::optional<Page> firstPage(int32_t heldUpTo, int32_t limit);

    // Subscription requestId asks for first, limit messages a page at most: a catch-up starts
    // there. Without first it asks for the newest page (a newcomer's view), after which this
    // topic holds everything the service had. A catch-up still running stops first (its loss
    // is told, see takeLoss).
    void subscribed(const std::string& requestId, std::optional<Page> first, int32_t limit);
    // The newest seq the service held as it answered a subscription (its description); 0 or
    // less tells nothing. Without it, pages are asked for while they come back full.
    void serviceNewest(int32_t seq);
    // A message came: true when a catch-up runs and the message is newer than what it is
    // fetching now (one said live meanwhile). It is then not handed on: the catch-up fetches it
    // in its turn, so the history receives the conversation in the order of its seqs and never
    // holds a seq past what the catch-up reached, which is where a restart goes on from.
    bool holdsBack(int32_t seq);
    // A message was handed on.
    void delivered(int32_t seq);
    // The service's numbering of the topic is the history's only below from: what the history
    // holds from there on may stand for other messages (a new service numbering from 1, one
    // restored from an older copy of its store numbering again past what it kept). The catch-up
    // goes on (or starts again, so the history compares what it holds) from there, and the page
    // out, asked for in the old numbering, delivers nothing past it.
    void numberingRestarted(int32_t from);
    // The data answering requestId ended, count messages delivered. True when that was a page
    // of the catch-up; what follows is decided by next().
    bool pageEnded(const std::string& requestId, int32_t count);
    // Whether the last page ended and the next is owed: next() will give it.
    bool pageDue() const { return m_state == State::pageDone; }
    // Whether a catch-up began and has not reached its end (it may be stopped).
    bool owing() const { return m_owing; }
    // What the topic's all-received event, handed on after the data before it, leads to.
    Step next();
    // The page next() gave went out as request requestId.
    void pageSent(const std::string& requestId);
    // requestId will not be answered (refused, or not answered within the library's patience):
    // when it was the page out, the catch-up stops where it is and what it owes waits for
    // resume() or the next subscription (resumeAfter). True in that case.
    bool failed(const std::string& requestId);
    // requestId will not be answered in this sign-in (the user signs out, or the connection was
    // lost): when it was the page out, the catch-up stops as failed() describes, and until the
    // next subscription what comes past that page (a sign-out still reads what had come) waits as
    // while it ran, for the next subscription's catch-up to bring in its turn. True in that case.
    bool lost(const std::string& requestId);
    // A catch-up stopped on a failed page goes on from where it stopped: next() gives the page.
    // False when none is stopped (it ended, runs, or a subscription took over).
    bool resume();
    // The connection was lost: a catch-up that is not done stops, as failed() describes, and a
    // subscription's answer is no longer awaited. True when a catch-up stopped.
    bool interrupt();
    // Where the next subscription starts: every message up to it was handed on or found no
    // longer held, in this process; while a catch-up has not reached its end, however far
    // messages that came live meanwhile go. None before a subscription was answered.
    std::optional<int32_t> resumeAfter() const;
    // The loss counted when a catch-up ended or stopped, once; none when nothing was missing.
    std::optional<Loss> takeLoss();
    // Where the history stands, once it changed since the last call (a page ended, the catch-up
    // ended, the numbering changed, a subscription began one); none otherwise, or before
    // anything is known.
    std::optional<Mark> takeMark();

private:
    enum class State {
        idle,
        pageOut,  // a page is asked for, its end not yet come
        pageDone, // the page ended and more is owed: the next waits for next()
        ended,    // the last page ended; next() has not yet been told
    };
    void stop();
    // The catch-up reached its end at reached (the service's newest).
    void end(int32_t reached);
    // The probe (see Page) ended: more pages, or the end.
    void probeEnded();
    // Counts up to last as checked: the loss so far, if any, is ready to be told.
    void settleLoss(int32_t last);
    // Everything up to seq is held, and what was handed on since.
    void holdUpTo(int32_t seq);

    State m_state = State::idle;
    std::string m_requestId;    // of the page out
    std::string m_newestPageId; // of a subscription asking for the newest page, until it ends
    Page m_out;                 // the page out, or the last one
    int32_t m_limit = 0;        // messages a page at most
    int32_t m_from = 0;         // the first seq this catch-up checks (for the loss told)
    int32_t m_frontier = 0;     // every seq up to it was asked for and its page answered
    int32_t m_newest = 0;       // the service's newest seq; 0 while unknown
    int32_t m_missing = 0;      // seqs of answered pages the service did not deliver
    bool m_owing = false;       // a catch-up began and has not reached its end
    int32_t m_highestDelivered = 0;
    std::optional<int32_t> m_heldUpTo; // while no catch-up is owed
    std::optional<Loss> m_loss;
    bool m_probing = false;   // the page out (or due) is the probe
    int32_t m_probeFound = 0; // the highest seq past the frontier the probe brought; 0: none
    int32_t m_pageSeen = 0;   // the highest seq handed on since the page out was asked for
    bool m_markChanged = false;
    bool m_lost = false; // stopped on a page lost with its sign-in, until the next subscription
};

} // namespace hs::engine

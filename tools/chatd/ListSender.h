// A "sub" list as one meta, or, when that would pass what the service delivers, as several with
// the request's id, each holding the next elements that fit (the messaging client adds each
// meta's members to those it knows). An element that passes the limit alone is left out and
// logged. Elements are added one at a time, as their texts are written, and a part goes to the
// outbox as soon as it is full, so that a long list can be built a part at a time.
#pragma once

#include "tools/chatd/ChatSession.h"
#include "tools/chatd/SharedText.h"

#include <string>

namespace chatd {

class ListSender {
public:
    // `topic`: the list's topic as the receiver names it.
    ListSender(Outbox& outbox, SessionId session, const std::string& requestId, std::string topic);
    // `name` (the element's user or topic) is what the log names should it be left out. True when
    // a full part was delivered to make room for it.
    bool add(const SharedText& element, const std::string& name);
    // Delivers the last part (the only one for a short list; an empty list for none).
    void finish();

private:
    void deliverPart();

    Outbox& m_outbox;
    SessionId m_session = 0;
    std::string m_requestId; // for the log only; the parts carry it in their head
    std::string m_topic;
    std::string m_head;  // the meta's text up to the list's opening bracket
    std::string m_tail;  // from the list's closing bracket on
    SharedText m_part;   // the part being filled
    bool m_empty = true; // m_part holds no element yet
};

} // namespace chatd

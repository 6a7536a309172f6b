// Member and topic lists sent in parts that each fit what the service delivers.
#include "tools/chatd/ListSender.h"

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/ServerTexts.h"
#include "tools/chatd/Tokens.h"

#include <libwebsockets.h>

namespace chatd {

ListSender::ListSender(Outbox& outbox, SessionId session, const std::string& requestId, std::string topic)
    : m_outbox(outbox), m_session(session), m_requestId(requestId), m_topic(std::move(topic)) {
    // The envelope as jansson writes it, split where the elements go: the parts are then the
    // same bytes a dump of the whole would be.
    JsonPtr meta(json_object());
    setString(meta.get(), "id", requestId);
    setString(meta.get(), "topic", m_topic);
    setString(meta.get(), "ts", timestampNow());
    json_object_set_new(meta.get(), "sub", json_array());
    const std::string empty = serverText("meta", std::move(meta));
    const std::size_t at = empty.rfind("[]") + 1;
    m_head = empty.substr(0, at);
    m_tail = empty.substr(at);
    m_part.open() = m_head;
}

bool ListSender::add(const SharedText& element, const std::string& name) {
    if (m_head.size() + element.size() + m_tail.size() > kMaxMessageBytes) {
        lwsl_warn("chatd: %s left out of the list of %s answering %.64s: alone it would pass %zu bytes\n",
                  name.c_str(), m_topic.c_str(), m_requestId.c_str(), kMaxMessageBytes);
        return false;
    }
    // Every part stays within what the service delivers, in the order of the list.
    bool delivered = false;
    if (!m_empty && m_part.size() + 1 + element.size() + m_tail.size() > kMaxMessageBytes) {
        deliverPart();
        m_part = SharedText(m_head);
        m_empty = true;
        delivered = true;
    }
    if (!m_empty) m_part.open() += ',';
    m_part.append(element);
    m_empty = false;
    return delivered;
}

void ListSender::finish() {
    deliverPart();
}

void ListSender::deliverPart() {
    m_part.open() += m_tail;
    m_part.seal(); // grown as elements came; the text may wait whole in the outbox
    m_outbox.deliverShared(m_session, std::move(m_part), Delivery::reply);
}

} // namespace chatd

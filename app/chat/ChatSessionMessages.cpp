// The meeting conversation's messages kept in memory, and the history's failure and notice.
#include "app/chat/ChatSessionMessages.h"

#include <utility>

#include "platform/foundation/DateFormat.h"

namespace {

// The sending time as the library writes it for a message it sends.
constexpr const char* kSentTimePattern = "yyyy-MM-dd'T'HH:mm:ss'Z'";
constexpr std::uint64_t kSending = 2; // the history's status of a message not yet acknowledged

std::string receivedKey(const MessageBody& message) {
    return message.groupId + '\x1f' + std::to_string(message.seq);
}

std::size_t textBytes(const MessageBody& message) {
    return message.groupId.size() + message.content.size() + message.from.size() + message.time.size() +
           message.receiveId.size() + message.receiveName.size() + message.name.size() +
           message.externalInfo.size();
}

} // namespace

void ChatSessionMessages::start(const std::string& groupId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_groupId = groupId;
    m_messages.clear();
    m_bytes = 0;
    m_lastNumber = 0;
    m_received.clear();
    m_failed = false;
    m_told = false;
    m_keptAside.clear();
}

void ChatSessionMessages::addReceived(const MessageBody& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A public message of an earlier meeting, still on its way, is not this one's.
    if (message.type == MessageBody::kPublic && message.groupId != m_groupId) return;
    // A copy the service sends again (after a reconnection) is one already kept: the service's
    // number in its topic tells (the library holds such copies back too).
    if (message.seq != 0 && !m_received.insert(receivedKey(message)).second) return;
    keepLocked(message);
}

void ChatSessionMessages::keepLocked(MessageBody message) {
    Kept kept;
    kept.bytes = textBytes(message);
    kept.message = std::move(message);
    kept.number = ++m_lastNumber;
    m_bytes += kept.bytes;
    m_messages.push_back(std::move(kept));
    while (m_messages.size() > 1 && (m_messages.size() > kKeptMessages || m_bytes > kKeptBytes)) {
        const Kept& oldest = m_messages.front();
        // Its number goes with it (sent ones have none): a copy sent again after a reconnection
        // is held back by the library itself, which remembers more of a topic than it sends.
        if (oldest.message.seq != 0) m_received.erase(receivedKey(oldest.message));
        m_bytes -= oldest.bytes;
        m_messages.pop_front();
    }
}

void ChatSessionMessages::noteHistoryFailed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failed = true;
}

void ChatSessionMessages::noteHistoryKeptAside(const std::string& copy) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keptAside = copy;
}

void ChatSessionMessages::addSent(const std::string& groupId, MessageBody message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (groupId == m_groupId) keepLocked(std::move(message));
}

bool ChatSessionMessages::historyFailed(const std::string& groupId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed && groupId == m_groupId;
}

bool ChatSessionMessages::takeNotice(const std::string& groupId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failed || groupId != m_groupId || m_told) return false;
    m_told = true;
    return true;
}

std::optional<std::string> ChatSessionMessages::takeKeptAsideNotice(const std::string& groupId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_keptAside.empty() || groupId != m_groupId) return std::nullopt;
    return std::exchange(m_keptAside, std::string());
}

std::vector<std::shared_ptr<MessageBody>> ChatSessionMessages::messages(const std::string& groupId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<MessageBody>> copies;
    if (groupId != m_groupId) return copies;
    copies.reserve(m_messages.size());
    for (const Kept& kept : m_messages) {
        auto copy = std::make_shared<MessageBody>(kept.message);
        copy->uuId = kept.number; // the rows are matched by it from one reading to the next
        copies.push_back(std::move(copy));
    }
    return copies;
}

MessageBody ChatSessionMessages::sentMessage(const std::string& conversation, const std::string& text,
                                             bool toMember, const std::string& receiverName,
                                             const chatRows::Identity& identity, const std::string& ownName) {
    MessageBody message;
    message.groupId = conversation;
    message.content = text;
    message.from = identity.messagingId;
    message.time = pf::formatDate(pf::currentDate(), kSentTimePattern, pf::DateZone::gmt);
    message.status = kSending;
    message.type = toMember ? MessageBody::kPrivate : MessageBody::kPublic;
    message.receiveId = conversation;
    if (toMember) message.receiveName = receiverName;
    message.name = ownName;
    // The id the person signed in to the chat with, as the history records its own messages.
    message.externalInfo = identity.isLogin ? identity.userId : identity.deviceId;
    message.senderAccount = MessageBody::kOwnAccount;
    return message;
}

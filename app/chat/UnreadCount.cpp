// UnreadCount: the joined conversation's count, set at the join and moved by each message and
// each marking.
#include "app/chat/UnreadCount.h"

#include <algorithm>

#include "hssdk/HSModels.h"

void UnreadCount::joined(const std::string& groupId, const std::function<std::int64_t()>& countStored) {
    std::lock_guard<std::mutex> marking(m_markMutex);
    const std::int64_t stored = countStored ? countStored() : 0;
    {
        std::lock_guard<std::mutex> lock(m_groupMutex);
        m_groupId = groupId;
    }
    m_count = std::max<std::int64_t>(stored, 0);
}

void UnreadCount::received(const MessageBody& message) {
    const std::string group = joinedGroup();
    if (group.empty()) return;
    // Where the history keeps it: a group's messages in the group's table, private ones in the
    // joined conversation's.
    if (message.type == MessageBody::kPrivate || message.groupId == group) ++m_count;
}

void UnreadCount::markRead(const std::string& groupId, const std::function<int()>& markShown) {
    std::lock_guard<std::mutex> marking(m_markMutex);
    const int marked = markShown ? markShown() : 0;
    if (marked > 0 && groupId == joinedGroup()) m_count -= marked;
}

std::optional<std::int64_t> UnreadCount::count(const std::string& groupId) const {
    if (groupId.empty() || groupId != joinedGroup()) return std::nullopt;
    // A message marked read by the window just before the library told of it counts again then.
    return std::max<std::int64_t>(m_count.load(), 0);
}

std::string UnreadCount::joinedGroup() const {
    std::lock_guard<std::mutex> lock(m_groupMutex);
    return m_groupId;
}

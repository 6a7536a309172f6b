// UnreadCount: the joined conversation's count, set at the join, moved by each message and by
// what the window shows.
#include "app/chat/UnreadCount.h"

#include <algorithm>

#include "hssdk/HSModels.h"

void UnreadCount::joined(const std::string& groupId,
                         const std::function<std::int64_t(std::uint64_t after)>& countStoredAfter) {
    std::lock_guard<std::mutex> counting(m_countMutex);
    // A marking that lands meanwhile changes nothing after its position.
    const std::uint64_t after = markingUpTo(groupId);
    const std::int64_t stored = countStoredAfter ? countStoredAfter(after) : 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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

std::uint64_t UnreadCount::markingUpTo(const std::string& groupId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_markings.find(groupId);
    return found == m_markings.end() || found->second.empty() ? 0 : *found->second.rbegin();
}

void UnreadCount::shown(const std::string& groupId, std::uint64_t last, std::int64_t unread) {
    std::lock_guard<std::mutex> counting(m_countMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_markings[groupId].insert(last);
    }
    if (unread > 0 && groupId == joinedGroup()) m_count -= unread;
}

void UnreadCount::marked(const std::string& groupId, std::uint64_t last) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_markings.find(groupId);
    if (found == m_markings.end()) return;
    if (auto one = found->second.find(last); one != found->second.end()) found->second.erase(one);
    if (found->second.empty()) m_markings.erase(found);
}

std::optional<std::int64_t> UnreadCount::count(const std::string& groupId) const {
    if (groupId.empty() || groupId != joinedGroup()) return std::nullopt;
    // A message the window showed before the library told of it comes off before it is added.
    return std::max<std::int64_t>(m_count.load(), 0);
}

std::string UnreadCount::joinedGroup() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_groupId;
}

// What each conversation waits for of the earlier runs' unsent messages.
#include "UnsentMessages.h"

#include <algorithm>
#include <iterator>

namespace hs::engine {

// Keeps a stage and the rows still held for each conversation, under one mutex. An entry begins in
// joining; takeBoundary hands out its boundary once and moves it to holding, hold stores the rows
// found, take drops single ones and takeAll moves out the rest. In between, awaitList and
// takeAwaitingList switch it to awaitingList and back. A finished entry stays in the map, so a
// later join cannot start it over until clear empties everything.
void UnsentMessages::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_conversations.clear();
}

bool UnsentMessages::knows(const std::string& conversation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_conversations.count(conversation) != 0;
}

void UnsentMessages::joining(const std::string& conversation, int32_t boundary) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_conversations.emplace(conversation, Conversation{boundary, Stage::joining, {}});
}

std::optional<int32_t> UnsentMessages::takeBoundary(const std::string& conversation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_conversations.find(conversation);
    if (found == m_conversations.end() || found->second.stage != Stage::joining) return std::nullopt;
    // Leaving the joining stage is what makes a later call return nothing, so the rows are looked
    // for once.
    found->second.stage = Stage::holding;
    return found->second.boundary;
}

void UnsentMessages::hold(const std::string& conversation, std::vector<Row> rows) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_conversations.find(conversation);
    if (found == m_conversations.end()) return; // the history closed meanwhile
    Conversation& held = found->second;
    held.rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    // With no rows there is nothing to wait for, and done keeps awaitList from marking the
    // conversation.
    if (held.rows.empty()) held.stage = Stage::done;
}

void UnsentMessages::take(const std::string& conversation, int32_t num) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_conversations.find(conversation);
    if (found == m_conversations.end()) return;
    std::deque<Row>& rows = found->second.rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& each) { return each.num == num; });
    if (row == rows.end()) return; // a row of this run, or one sent again already
    rows.erase(row);
    // With rows 4 and 7 held, taking 7 leaves the stage alone; taking 4 as well ends the wait,
    // even from awaitingList.
    if (rows.empty()) found->second.stage = Stage::done;
}

std::vector<std::string> UnsentMessages::senders(const std::string& conversation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> senders;
    auto found = m_conversations.find(conversation);
    if (found == m_conversations.end()) return senders;
    for (const Row& row : found->second.rows)
        if (std::find(senders.begin(), senders.end(), row.from) == senders.end()) senders.push_back(row.from);
    return senders;
}

void UnsentMessages::awaitList(const std::string& conversation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_conversations.find(conversation);
    // A conversation that is done stays done, and one still joining keeps its boundary to hand
    // out.
    if (found != m_conversations.end() && found->second.stage == Stage::holding)
        found->second.stage = Stage::awaitingList;
}

std::vector<std::string> UnsentMessages::takeAwaitingList() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (auto& [name, conversation] : m_conversations)
        if (conversation.stage == Stage::awaitingList) {
            // The rows stay held for takeAll, and awaitList can mark the conversation again.
            conversation.stage = Stage::holding;
            names.push_back(name);
        }
    return names;
}

std::vector<UnsentMessages::Row> UnsentMessages::takeAll(const std::string& conversation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Row> rows;
    auto found = m_conversations.find(conversation);
    if (found == m_conversations.end()) return rows;
    rows.assign(std::make_move_iterator(found->second.rows.begin()),
                std::make_move_iterator(found->second.rows.end()));
    // Moving from the rows does not remove them from the deque; once cleared, a second call
    // returns none.
    found->second.rows.clear();
    found->second.stage = Stage::done;
    return rows;
}

} // namespace hs::engine

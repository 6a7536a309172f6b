// Row helpers of the history store.
#include "HSSqliteRows.h"

#include "SqliteStatement.h"

namespace hs::engine {

// Builds the column text for CREATE TABLE, turns stored rows into records, and tells whether a
// message or member row belongs to the own user. The row readers go purely by column position and
// neither step the statement nor check it, so the caller must already stand on a row, as
// im_get_unsent_messages does after SQLITE_ROW.
std::string columnDefinitions(std::initializer_list<std::pair<const char*, const char*>> columns) {
    constexpr size_t kNameWidth = 20;
    std::string text;
    for (const auto& [name, type] : columns) {
        if (!text.empty()) text += ',';
        std::string padded = name;
        // "num" gets 17 blanks. A name of 20 or more characters gets none, so names must stay
        // shorter to be separated from their type; the test also keeps the unsigned subtraction
        // from wrapping.
        if (padded.size() < kNameWidth) padded.append(kNameWidth - padded.size(), ' ');
        text += padded + type;
    }
    return text;
}

// The SELECT must list kMessageColumns in that order. Positions count from 0 here but from 1 in
// insertLocked's binds: the sender, column 4 (userId), is bound there as 5.
HSMessageBody readMessageRow(const SqliteStatement& statement) {
    HSMessageBody message;
    message.num = statement.columnInt(0);
    message.groupId = statement.columnText(1);
    message.seq = statement.columnInt(2);
    message.content = statement.columnText(3);
    message.from = statement.columnText(4);
    message.time = statement.columnText(5);
    message.status = statement.columnInt(6);
    message.type = statement.columnInt(7);
    message.receiveId = statement.columnText(8);
    message.name = statement.columnText(9);
    message.msgId = statement.columnText(10);
    message.category = statement.columnInt(11);
    message.external_info = statement.columnText(12);
    return message;
}

HSGroupMemberInfo readMemberRow(const SqliteStatement& statement) {
    HSGroupMemberInfo member;
    member.groupId = statement.columnText(0);
    member.name = statement.columnText(1);
    member.hsuserId = statement.columnText(2);
    member.kpuserId = statement.columnText(3);
    member.imageUrl = statement.columnText(4);
    member.online = statement.columnInt(5);
    return member;
}

bool concernsUser(const HSMessageBody& message, const std::string& addresseeExternal, const HSUserInfo& own) {
    // addresseeExternal plays no part for such a sender.
    if (message.external_info == "0") return own.userId == message.receiveId || own.userId == message.from;
    return own.externalInfo == addresseeExternal || own.externalInfo == message.external_info;
}

// An empty own userId matches no row, not even one whose hsuserId is empty too.
bool isOwnMember(const HSGroupMemberInfo& member, const HSUserInfo& own) {
    // By the account the service vouches for: any member may give the user's external id.
    return !own.userId.empty() && member.hsuserId == own.userId;
}

} // namespace hs::engine

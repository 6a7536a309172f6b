// The history store's row helpers: the column text of its CREATE statements, a stored row read
// back into its record, and the own-user tests of the private-message and member filters.
// Internal to HSSqlite.
#pragma once

#include "HSChatRecords.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace hs::engine {

class SqliteStatement;

// The message table's columns in file order; the reads address them by position.
inline constexpr const char* kMessageColumns =
    "num, groupId, seq, content, userId, time, status, type, receiveId, name, msgId, category, externalInfo";
// The member table's columns in file order.
inline constexpr const char* kMemberColumns = "groupId, name, hsuserId, kpuserId, imageUrl, online";

// "name<blanks to 20 characters>type,..." as the tables have always been created.
std::string columnDefinitions(std::initializer_list<std::pair<const char*, const char*>> columns);

// Columns 0..12 of a message row, receiveName left empty.
HSMessageBody readMessageRow(const SqliteStatement& statement);
// Columns 0..5 of a member row.
HSGroupMemberInfo readMemberRow(const SqliteStatement& statement);

// Whether a private row concerns the own user: a sender without external id ("0") is matched by
// messaging ids, any other by external ids. addresseeExternal: the addressee's external id.
bool concernsUser(const HSMessageBody& message, const std::string& addresseeExternal, const HSUserInfo& own);
// Whether a member row is the own one: the signed-in user's messaging account.
bool isOwnMember(const HSGroupMemberInfo& member, const HSUserInfo& own);

} // namespace hs::engine

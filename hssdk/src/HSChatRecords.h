// The plain chat records the library hands between its event notifier, the engine manager, the
// history store and the facade: one message, one member, one conversation, the signed-in user,
// and the small reports of delivered and acknowledged messages. Value types without a base or
// virtual operation; integers start at 0 so a record is always defined before it is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs::engine {

enum _HS_MESSAGE_TYPE : int32_t { HS_MESSAGE_TYPE_PUBLIC = 0, HS_MESSAGE_TYPE_PRIVATE = 1 };
enum _HS_MESSAGE_CATEGORY : int32_t { HS_MESSAGE_CATEGORY_TEXT = 0, HS_MESSAGE_CATEGORY_WHITEBOARD = 1 };
enum _HS_MESSAGE_STATUS : int32_t {
    HS_MESSAGE_STATUS_READ = 0, // read, or delivered for a sent message
    HS_MESSAGE_STATUS_UNREAD = 1,
    HS_MESSAGE_STATUS_SENDING = 2,
    HS_MESSAGE_STATUS_FAILED = 3,
};
// Whose messaging account a message came from, as the service vouches for its sender; never
// stored in the message table, told by the history's record of the accounts it signed in with.
enum _HS_SENDER_ACCOUNT : int32_t {
    HS_SENDER_ACCOUNT_UNKNOWN = 0, // stored before the history kept that record
    HS_SENDER_ACCOUNT_OWN = 1,     // an account this history's user signed in with
    HS_SENDER_ACCOUNT_OTHER = 2,
};

struct HSMessageBody {
    int32_t num = 0;     // 1-based row in the conversation's history; 0 when not stored
    std::string groupId; // conversation (topic) id
    int32_t seq = 0;     // the server's sequence number; 0 until acknowledged
    std::string content;
    std::string from; // sender's messaging user id
    std::string time;
    std::string receiveId;
    std::string receiveName;
    int32_t status = 0;   // _HS_MESSAGE_STATUS
    int32_t type = 0;     // _HS_MESSAGE_TYPE
    std::string name;     // sender's display name
    std::string msgId;    // id of the publish request; "0" until known
    int32_t category = 0; // _HS_MESSAGE_CATEGORY
    std::string external_info;
    int32_t senderAccount = HS_SENDER_ACCOUNT_UNKNOWN; // _HS_SENDER_ACCOUNT; set by reads and receipts
};

struct HSGroupMemberInfo {
    std::string groupId;
    std::string name;     // "fn" of the member's public card
    std::string hsuserId; // messaging user id
    std::string kpuserId; // external information; "0" when none
    std::string imageUrl;
    int32_t online = 0; // 1 online, 0 not
};

struct HSConversationInfo {
    std::string name;
    std::string id;        // the topic name
    int32_t groupType = 0; // 1 "me", 2 "fnd", 3 "usr…", 4 "grp…"/"new…", 0 other
    bool online = false;
};

struct HSUserInfo {
    std::string userName;
    std::string userId;
    std::string externalInfo;
    bool online = false;
};

struct HSAllGroupInfo {
    std::vector<HSConversationInfo> conversations; // ascending byte order of the topic names
};

struct HSTXTMessage {
    std::string type; // "txt" or "wb"
    std::string data;
    int32_t data_version = 0;
};

struct HSMessagesReceived {
    std::string topicName;
    int32_t count = 0;
    int32_t seq = 0;
};

struct HSMessageSendBlock {
    std::string msgId;
    int32_t uuId = 0; // history row of the message; 0 when none has that id
    int32_t seq = 0;
};

} // namespace hs::engine

// The model classes of the messaging library's public interface: the application-facing copies
// of the library's chat records (an error, the signed-in user, a conversation, a message, the
// delivery reports and a conversation member). Plain values, made with std::make_shared and
// handed over whole; a property that a conversion does not set keeps its initial value (empty,
// 0 or false). Text is UTF-8.
#pragma once

#include "hssdk/Export.h"

#include <cstdint>
#include <string>
#include <vector>

class HSSDK_EXPORT HSError {
public:
    // The library's error type (4: the sign-in (login or acc request) failed, and 5: the hello
    // before it: refused by the service with its code and text, or by the library, text "reject"
    // (503: the connection lost, or a sign-out) or reason "timeout" (504: no answer); a token the
    // service refuses after a lost connection raises none (the sign-in goes on as first made); 7: a
    // publish the service refused or never answered; 8: the connection was lost; 14: an attempt
    // to connect failed, with code 1 unreachable, 2 TLS, 3 upgrade refused, 4 closed during the
    // upgrade, 5 no answer, and the reason in words (a refused certificate also gives args
    // {"host:port", OpenSSL's words for the problem}); 15: a message from the service longer than
    // the limit (code, in bytes) was dropped, and the connection stays; 16: the chat history could
    // not be opened at sign-in, or a message could not be written to it (told once per sign-in),
    // so messages are exchanged but not kept, with the reason in msg; 17: an earlier chat history
    // was found damaged and kept aside, its copy's path in args[0], and a new history started,
    // which keeps messages as usual; told once, at the first sign-in after the copy was made).
    uint64_t type = 0;
    static constexpr uint64_t kSignInFailed = 4;
    static constexpr uint64_t kHiFailed = 5;
    static constexpr uint64_t kPublishFailed = 7;
    static constexpr uint64_t kConnectionLost = 8;
    static constexpr uint64_t kConnectFailed = 14;
    static constexpr uint64_t kHistoryUnavailable = 16;
    static constexpr uint64_t kHistoryKeptAside = 17;
    int32_t code = 0; // the service's or the library's status code
    int32_t uuId = 0;
    std::string action;
    std::string msg;
    std::string reason;
    std::string msgId; // id of the failed request
    std::vector<std::string> args;
    std::string topic; // the topic of a failed subscription (type 6) or member-list query; else empty
};

class HSSDK_EXPORT HSUserInfo {
public:
    std::string userId;
    std::string userName;
    bool on_line = false;
};

class HSSDK_EXPORT HSConverSationInfo {
public:
    std::string converSationName;
    std::string converSationId;
    uint64_t groupType = 0;
    bool on_line = false;
};

class HSSDK_EXPORT MessageBody {
public:
    uint64_t uuId = 0; // the message's row number in its conversation's history (1-based)
    std::string groupId;
    uint64_t seq = 0; // the service's sequence number; 0 until acknowledged
    std::string content;
    std::string from; // sender's messaging user id
    std::string time;
    uint64_t status = 0; // 0 read or delivered, 1 unread, 2 sending, 3 failed
    uint64_t type = 0;   // kPublic or kPrivate
    static constexpr uint64_t kPublic = 0;  // to the conversation's group
    static constexpr uint64_t kPrivate = 1; // to one member
    std::string receiveId;
    std::string receiveName;
    std::string name; // sender's display name
    std::string externalInfo; // the sender's external id, as the sender itself gives it
    // Whether the sender's messaging account (which the chat service vouches for) is one this
    // home signed in with: kOwnAccount or kOtherAccount; kAccountUnknown for a message stored
    // before the history kept the home's accounts, of which only the external id tells.
    uint64_t senderAccount = kAccountUnknown;
    static constexpr uint64_t kAccountUnknown = 0;
    static constexpr uint64_t kOwnAccount = 1;
    static constexpr uint64_t kOtherAccount = 2;
};

class HSSDK_EXPORT MessageReceived {
public:
    std::string topicName;
    uint64_t count = 0;
    uint64_t seq = 0;
};

class HSSDK_EXPORT MessageState {
public:
    std::string msgId; // id returned by sendMessage
    uint64_t seq = 0;
    uint64_t uuId = 0; // the message's row number; 0 when it has none
};

class HSSDK_EXPORT HSGroupMemberInfo {
public:
    std::string groupId;
    std::string name;
    std::string hsuserId; // messaging user id
    std::string kpuserId; // conference-side id as decimal text; "0" when none
    std::string imageUrl;
    bool on_line = false;
};

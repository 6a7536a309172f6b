// The engine interface of the messaging library, IHSEngine: the operations through which the
// facade drives the library (set-up, sign-in, sending, history, members), their enumerations,
// and the whiteboard handler interface IHSWBEventHandler. HSEngineManager implements it. Text
// arguments are NUL-terminated UTF-8; text results belong to the caller.
#pragma once

#include "HSChatRecords.h"
#include "HSError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hs::engine {

class IHSEventHandler;

// The interface's log levels; the library's own level bits (HsLogLevel) have other values.
enum _HS_LOG_LEVEL : int32_t {
    HS_LOG_DEBUG = 0,
    HS_LOG_MESSAGE = 1,
    HS_LOG_WARNING = 2,
    HS_LOG_ERROR = 3,
    HS_LOG_FATAL = 4
};

enum _LOGIN_USER_TYPE : int32_t {
    LOGIN_USER_TYPE_USER_ID = 1,   // signed in to the conference service with a user id
    LOGIN_USER_TYPE_DEVICE_ID = 2, // a guest, known by a device id
};

// Whiteboard events: the same slots and records as IHSEventCallBack; every one empty by default.
class IHSWBEventHandler {
public:
    virtual void onHSError(HSError&) {}
    virtual void onLoginSucceed() {}
    virtual void onRegister(bool) {}
    virtual void onMessageReciveData(HSMessageBody&) {}
    virtual void onMessageNotSupported(HSMessageBody&) {}
    virtual void onAllMessagesReceived(HSMessagesReceived&) {}
    virtual void onMessageSendSucceed(HSMessageSendBlock&) {}

protected:
    ~IHSWBEventHandler() = default;
};

class IHSCommon {
protected:
    ~IHSCommon() = default;
};

class IHSEngine : public IHSCommon {
public:
    virtual int initialize(const char* directory, const char* configName) = 0;
    virtual int release() = 0;
    virtual int setRootCA(const char* path) = 0;
    virtual void setLog(_HS_LOG_LEVEL level, const char* directory, const char* prefix,
                        uint32_t maxFileSize) = 0;
    virtual int setConsoleLog(_HS_LOG_LEVEL level) = 0;
    virtual int enableLog(bool flag) = 0;
    virtual std::string compressLog() = 0;
    virtual int enableSecure(bool flag) = 0;
    virtual int registerEventHandler(IHSEventHandler* handler) = 0;
    virtual int unregisterEventHandler(IHSEventHandler* handler) = 0;
    virtual int registerWBEventHandler(IHSWBEventHandler* handler) = 0;
    virtual int unregisterWBEventHandler(IHSWBEventHandler* handler) = 0;
    virtual int login(const char* host, int port, const char* scheme, const char* userName,
                      const char* secret) = 0;
    virtual int anonymousLogin(const char* host, int port, const char* displayName,
                               const char* externalInfo) = 0;
    virtual int anonymousLoginWithGroupID(const char* host, int port, const char* displayName,
                                          const char* externalInfo, _LOGIN_USER_TYPE loginType,
                                          const char* groupId) = 0;
    virtual void logout() = 0;
    virtual int connect(const char* host, const char* path, int port) = 0;
    virtual int reconnect() = 0;
    virtual HSUserInfo getUserInfo() = 0;
    virtual HSConversationInfo getGroupInfo(const char* conversationId) = 0;
    virtual HSAllGroupInfo getAllGroupInfo() = 0;
    virtual std::string sendMessage(_HS_MESSAGE_CATEGORY category, const char* conversationId,
                                    const char* content) = 0;
    virtual void changeUserDisplayName(const char* name) = 0;
    virtual std::string getConversationMemberName(const char* userId, const char* conversationId) = 0;
    virtual int joinNewConversation(const char* conversationId) = 0;
    virtual int setPageLength(int length) = 0;
    virtual int getConversationMessage(const char* conversationId, int seq, int length,
                                       std::vector<HSMessageBody>& out) = 0;
    virtual int getWinConversationMessage(const char* conversationId, int seq, int length,
                                          std::vector<HSMessageBody>** out) = 0;
    virtual void destroyVectorHSMessageBody(std::vector<HSMessageBody>* messages) = 0;
    virtual int getOneConversationMessage(const char* conversationId, int num, HSMessageBody& out) = 0;
    virtual int getConversationLastMessage(const char* conversationId, HSMessageBody& out) = 0;
    virtual int deleteConversation(const char* conversationId) = 0;
    virtual int getConversationUnreadMessageCount(const char* conversationId) = 0;
    virtual int getConversationMessageCount(const char* conversationId) = 0;
    virtual int getConversationMemberCount(const char* conversationId) = 0;
    virtual int refreshConversationMemberList() = 0;
    virtual int getConversationMemberList(const char* conversationId,
                                          std::vector<HSGroupMemberInfo>& out) = 0;
    virtual int getConversationMemberListIncludeMe(const char* conversationId, bool includeMe,
                                                   std::vector<HSGroupMemberInfo>& out) = 0;

protected:
    ~IHSEngine() = default;
};

} // namespace hs::engine

// The protocols of the messaging library's public interface: IHSCommonObj and IHSEngineObj (what
// the facade offers for set-up) and the delegate protocols HSCommonDelegate and HSEngineDelegate
// (what it reports). Every delegate method is optional (empty by default) and is called on the
// library's event thread (one thread of the library's own, the same for every event), one event
// at a time and in order: an application re-posts to its own thread.
#pragma once

#include "hssdk/Export.h"
#include "hssdk/HSModels.h"

#include <memory>
#include <string>

class HSSDK_EXPORT HSCommonDelegate {
public:
    virtual ~HSCommonDelegate() = default;

    virtual void onHSError(std::shared_ptr<HSError>) {}
    virtual void onLoginSucceed() {}
    // true when the connection with the chat service is up, false when it was lost.
    virtual void onHSRegister(bool) {}
    virtual void onMessageReciveData(std::shared_ptr<MessageBody>) {}
    virtual void onAllMessagesReceived(std::shared_ptr<MessageReceived>) {}
    virtual void onMessageSendSucceed(std::shared_ptr<MessageState>) {}
    virtual void onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo>) {}
    // Carries only converSationId, the joined conversation.
    virtual void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) {}
    // The member list of a refresh is stored: a read now sees it.
    virtual void onConversationMemberUpdateSuccessed() {}
    virtual void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo>) {}
    // A received message that is no readable text (or that is already stored).
    virtual void onMessageNotSupported(std::shared_ptr<MessageBody>) {}
};

class HSSDK_EXPORT HSEngineDelegate : public HSCommonDelegate {};

class HSSDK_EXPORT IHSCommonObj {
public:
    virtual ~IHSCommonObj() = default;

    virtual void setLog(uint64_t level, const std::string& path, const std::string& file, unsigned size) = 0;
    virtual void setConsoleLog(uint64_t level) = 0;
    virtual void enableLog(bool flag) = 0;
    virtual int initialize(const std::string& directory, const std::string& filename) = 0;
    virtual int close() = 0;
    virtual int enableSecure(bool flag) = 0;
    // The library does not encrypt passwords for its callers: both answer the empty text.
    virtual std::string encryptPassword(const std::string&) { return {}; }
    virtual std::string encryptPassword(int, const std::string&) { return {}; }
};

class HSSDK_EXPORT IHSEngineObj : public IHSCommonObj {};

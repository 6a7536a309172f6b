// HSEngineObj, the messaging library's one public class: signs in to the chat service, joins a
// conversation, sends and reads chat messages and members, and reports the library's events to
// its delegate as model objects (HSModels.h, HSEngineDelegate.h). Methods run on the caller's
// thread; status results are 0 for success. One facade owns one connection and one history
// database; two facades in one process are independent.
#pragma once

#include "hssdk/Export.h"
#include "hssdk/HSEngineDelegate.h"
#include "hssdk/HSModels.h"

#include <memory>
#include <string>
#include <vector>

namespace hs::engine {
struct HSEngineObjAccess;
}

class HSSDK_EXPORT HSEngineObj : public IHSEngineObj {
public:
    static std::shared_ptr<HSEngineObj> create();
    HSEngineObj();
    ~HSEngineObj() override;
    HSEngineObj(const HSEngineObj&) = delete;
    HSEngineObj& operator=(const HSEngineObj&) = delete;

    // Stops the library's workers; 1 when it was not initialised.
    int close() override;
    // Starts the library with its history file im.db in directory; the event handler is
    // registered on the first call only. 0 on success, 1 when already initialised.
    int initialize(const std::string& directory, const std::string& filename) override;
    int setRootCA(const std::string& path);
    int login(const std::string& host, unsigned port, const std::string& sechme, const std::string& username,
              const std::string& secret);
    int anonymousLogin(const std::string& host, unsigned port, const std::string& displayname,
                       const std::string& external_info);
    // loginType 1: signed in with a user id, 2: with a device id. An empty external_info is refused (1).
    int anonymousLogin(const std::string& host, unsigned port, const std::string& displayname,
                       const std::string& external_info, uint64_t loginType, const std::string& groupID);
    // Signs out and closes the history database; a later sign-in opens it again.
    void logout();
    int connect(const std::string& host, const std::string& path, unsigned port);
    void setLog(uint64_t level, const std::string& path, const std::string& file, unsigned size) override;
    void setConsoleLog(uint64_t level) override;
    void enableLog(bool flag) override;
    int enableSecure(bool flag) override;

    std::shared_ptr<HSConverSationInfo> getGroupSpecificationWithId(const std::string& conversationId);
    std::shared_ptr<HSUserInfo> getUserInfo();
    // msg: kTextMessage or kWhiteboardMessage. Returns the message id; empty when nothing was
    // handed to the service (an id with neither "grp" nor "usr", another category, or a failed
    // publish).
    static constexpr uint64_t kTextMessage = 0;
    static constexpr uint64_t kWhiteboardMessage = 1;
    std::string sendMessage(uint64_t msg, const std::string& conversationId, const std::string& content);
    std::string getConversationMemberName(const std::string& userId, const std::string& group);
    void joinNewConversation(const std::string& conversationId);
    void subscribeConversation(const std::string& conversationId);
    void changeUserDisplayName(const std::string& name);
    // 0 for 1 to 50, else 3.
    int setPageLength(int length);

    // History reads append new objects after what arr already holds; a non-zero result leaves
    // arr (or msg) as it was. seq 0 and length 0 read the whole history, oldest first, and mark
    // the conversation read.
    int getConversationMessage(const std::string& conversationId, int seq, int length,
                               std::vector<std::shared_ptr<MessageBody>>& arr);
    // The same read, leaving the conversation's unread messages unread: a reader that shows the
    // messages in pages marks read what it showed, with markConversationReadUpTo.
    enum class ReadMark { markRead, keepUnread };
    int getConversationMessage(const std::string& conversationId, int seq, int length,
                               std::vector<std::shared_ptr<MessageBody>>& arr, ReadMark mark);
    // Marks the conversation's unread messages up to the one numbered uuId read; later ones stay
    // unread. How many it marked, or -1 when the history could not be written.
    int markConversationReadUpTo(const std::string& conversationId, uint64_t uuId);
    int getOneConversationMessage(const std::string& conversationId, int uuId,
                                  std::shared_ptr<MessageBody>& msg);
    int getConversationLastMessage(const std::string& conversationId, std::shared_ptr<MessageBody>& msg);
    int getConversationMessageCount(const std::string& conversationId);
    int getConversationUnreadMessageCount(const std::string& conversationId);
    // The conversation's unread messages numbered after afterUuId and up to upToUuId: what a
    // marking up to upToUuId marks once one up to afterUuId has.
    int getConversationUnreadMessageCount(const std::string& conversationId, uint64_t afterUuId,
                                          uint64_t upToUuId);
    int getConversationMemberCount(const std::string& conversationId);
    int deleteConversation(const std::string& conversationId);
    // 0 when the member list was requested, 1 when the current conversation has no topic.
    int refreshConversationMemberList();
    int getConversationMemberList(const std::string& conversationId,
                                  std::vector<std::shared_ptr<HSGroupMemberInfo>>& arr);
    int getConversationMemberList(const std::string& conversationId, bool includeMe,
                                  std::vector<std::shared_ptr<HSGroupMemberInfo>>& arr);

    // Kept strongly; meant to be set before the sign-in. Null stops the reports.
    void setDelegate(std::shared_ptr<HSEngineDelegate> delegate);
    std::shared_ptr<HSEngineDelegate> delegate();

private:
    friend struct hs::engine::HSEngineObjAccess; // the library's own tests reach the manager
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

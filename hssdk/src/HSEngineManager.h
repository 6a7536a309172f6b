// HSEngineManager, the messaging library's engine interface: it joins the connection engine
// (sign-in, topics, publishing) and the history database im.db (messages, counts, members), and
// is the engine's event handler, storing what arrives and passing the completed records on to
// the handlers registered with it. Operations run on the caller's thread; event callbacks on the
// engine's thread, which delivers every event. Each manager owns its own websocket client, engine and
// history database, so two managers in one process are independent.
// Lock order: m_sendMutex, then m_mutex; neither is held across a handler call, and m_mutex is
// never held across a call into the engine or the database.
#pragma once

#include "DeliveredMessages.h"
#include "HSSqlite.h"
#include "UnsentMessages.h"
#include "IHSEngine.h"
#include "IHSEventHandler.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine {

class HSEngine;
class HSTopic;
class HSWebsocketClient;

class HSEngineManager : public IHSEngine, public IHSEventHandler, public HSSqliteOwner {
public:
    static constexpr const char* kTag = "HSEngineManager";

    HSEngineManager();
    virtual ~HSEngineManager();
    HSEngineManager(const HSEngineManager&) = delete;
    HSEngineManager& operator=(const HSEngineManager&) = delete;

    // Set-up and sign-in (HSEngineManager.cpp).
    int initialize(const char* directory, const char* configName) override;
    int release() override;
    int setRootCA(const char* path) override;
    void setLog(_HS_LOG_LEVEL level, const char* directory, const char* prefix,
                uint32_t maxFileSize) override;
    int setConsoleLog(_HS_LOG_LEVEL level) override;
    int enableLog(bool flag) override;
    std::string compressLog() override;
    int enableSecure(bool flag) override;
    int registerEventHandler(IHSEventHandler* handler) override;
    int unregisterEventHandler(IHSEventHandler* handler) override;
    int registerWBEventHandler(IHSWBEventHandler* handler) override;
    int unregisterWBEventHandler(IHSWBEventHandler* handler) override;
    // Every sign-in opens the history database (the named one too, so nothing goes unstored).
    int login(const char* host, int port, const char* scheme, const char* userName,
              const char* secret) override;
    int anonymousLogin(const char* host, int port, const char* displayName,
                       const char* externalInfo) override;
    // 1 (nothing done) for an empty external information.
    int anonymousLoginWithGroupID(const char* host, int port, const char* displayName,
                                  const char* externalInfo, _LOGIN_USER_TYPE loginType,
                                  const char* groupId) override;
    void logout() override;
    int connect(const char* host, const char* path, int port) override;
    int reconnect() override;

    // Conversations and members (HSEngineManagerQueries.cpp). Any thread.
    // Empty texts before the sign-in.
    HSUserInfo getUserInfo() override;
    HSConversationInfo getGroupInfo(const char* conversationId) override;
    HSAllGroupInfo getAllGroupInfo() override;
    void changeUserDisplayName(const char* name) override;
    std::string getConversationMemberName(const char* userId, const char* conversationId) override;
    // Makes conversationId the current conversation and subscribes its topic; 1 for an empty id.
    int joinNewConversation(const char* conversationId) override;
    int setPageLength(int length) override;
    int getConversationMessage(const char* conversationId, int seq, int length,
                               std::vector<HSMessageBody>& out) override;
    // The same rows, leaving the unread ones unread (the reader marks what it showed).
    int getConversationMessageKeepingUnread(const char* conversationId, int seq, int length,
                                            std::vector<HSMessageBody>& out);
    // The unread messages at positions up to num marked read: how many, or -1 on failure.
    int markConversationReadUpTo(const char* conversationId, int num);
    // The unread messages at positions after `after` and up to `upTo`.
    int getConversationUnreadMessageCountBetween(const char* conversationId, int after, int upTo);
    int getWinConversationMessage(const char* conversationId, int seq, int length,
                                  std::vector<HSMessageBody>** out) override;
    void destroyVectorHSMessageBody(std::vector<HSMessageBody>* messages) override;
    int getOneConversationMessage(const char* conversationId, int num, HSMessageBody& out) override;
    int getConversationLastMessage(const char* conversationId, HSMessageBody& out) override;
    int deleteConversation(const char* conversationId) override;
    int getConversationUnreadMessageCount(const char* conversationId) override;
    int getConversationMessageCount(const char* conversationId) override;
    int getConversationMemberCount(const char* conversationId) override;
    int refreshConversationMemberList() override;
    int getConversationMemberList(const char* conversationId, std::vector<HSGroupMemberInfo>& out) override;
    int getConversationMemberListIncludeMe(const char* conversationId, bool includeMe,
                                           std::vector<HSGroupMemberInfo>& out) override;
    void subscribeConversation(const char* conversationId);
    // The member's conference-side id in the current conversation; "0" when unknown.
    std::string getExternalInfo(const std::string& userId);

    // Sending (HSEngineManagerSend.cpp).
    std::string sendMessage(_HS_MESSAGE_CATEGORY category, const char* conversationId,
                            const char* content) override;
    std::string sendTxtMsg(_HS_MESSAGE_TYPE type, const char* conversationId, const char* content);
    std::string sendWhiteBoardMsg(const char* conversationId, const char* content);
    // Publishes, once, every private message queued for conversationId while its topic was
    // being subscribed.
    void sendPrivateMessage(const std::string& conversationId);
    // Marks failed, once, every private message queued for conversationId: its subscription was
    // refused, so none of them will go out.
    void failPrivateMessages(const std::string& conversationId);
    // Takes conversationId's queue of private messages out of the table.
    std::deque<HSMessageBody> takePendingPrivate(const std::string& conversationId);
    // What an earlier run left sending in conversation, up to its row boundary (the first join
    // since the history opened): the public rows are held until the subscription's data is in,
    // a private one is marked failed (its addressee's account belongs to that run's sign-in).
    // Event thread.
    void collectUnsent(const std::string& conversation, int32_t boundary);
    // A received text (decoded) that the history found to be the copy of the user's own row
    // (delivered now with its seq): the handlers hear of it as of an acknowledgement, and the
    // row is not published again. Event thread.
    void deliverOwnCopy(const HSMessageBody& message, const HSOwnCopy& own);
    // The subscription's data of topic is all in: the rows held are published again, unless a
    // sender of theirs is unknown to the topic, whose copies may wait for a member list: one is
    // asked for, and they go once it came. Event thread.
    void sendUnsentWhenAllCame(HSTopic& topic);
    // Publishes the rows held for conversation again, in order, each once. Event thread.
    void sendUnsent(const std::string& conversation);

    // Events (HSEngineManagerEvents.cpp), on the engine's thread.
    void onHSError(HSError& error) override;
    void onLoginSucceed() override;
    void onRegister(bool connected) override;
    void onMessageReciveData(HSMessageBody& message) override;
    void onAllMessagesReceived(HSMessagesReceived& received) override;
    void onMessageSendSucceed(HSMessageSendBlock& block) override;
    // Delivers every row in one commit, then tells the handlers in order: a success for each
    // row written, a publish failure (code 500, reason "storage") for each that could not be.
    void onMessagesSendSucceed(std::vector<HSMessageSendBlock>& blocks) override;
    void onGroupMemberInfo(HSGroupMemberInfo& member) override;
    void onConversationMemberUpdateSuccessed() override;
    void onJoinConversationSucceed(HSConversationInfo& info) override;
    void onConversationIndication(HSConversationInfo& info) override;
    void onConversationSubsInfo(HSGroupMemberInfo& member) override;
    // The current conversation's members of the list are queued for the history's member
    // writer: the event thread goes on at once.
    void onConversationSubsList(std::vector<HSGroupMemberInfo>& members) override;
    void onGroupMemberNameUpdated(HSGroupMemberInfo& member) override;
    // From the history's member writer: the renames go to the handlers on the event thread, in
    // order with the other events.
    void onMembersRenamed(std::vector<HSGroupMemberInfo>& members) override;
    // From the history: a message could not be kept. Reported once per open as HS_ERROR_HISTORY.
    void onHistoryWriteFailed(const std::string& why) override;

    // For tests: the parts the manager owns.
    HSEngine& engine() { return *m_engine; }
    HSSqlite& sqlite() { return *m_sqlite; }
    HSWebsocketClient& websocketClient() { return *m_client; }
    // Private messages still waiting for their conversation's subscription.
    size_t pendingPrivateCount(const std::string& conversationId);

private:
    // The operations take C texts that may be null; null reads as "".
    static const char* orEmpty(const char* text) { return text ? text : ""; }
    std::vector<IHSEventHandler*> eventHandlers();
    std::vector<IHSWBEventHandler*> whiteboardHandlers();
    std::string currentGroupId();
    // The row of a text message to send: the own member's name and ids, now, status sending.
    HSMessageBody sentRow(_HS_MESSAGE_TYPE type, const std::string& conversation, const std::string& payload);
    // Stores a sent message and returns the row number the database gave it (0 when it failed).
    int32_t storeSentMessage(HSMessageBody& body);
    // Records the outcome of a publish on row num: its message id, or the failure.
    void recordPublish(const std::string& msgId, int32_t num);
    // Decodes a received text in place; false when it is no text this library reads.
    bool decodeReceivedText(HSMessageBody& message);
    // The sender's name and external information from the current conversation's subscribers,
    // when the engine holds the sender there; body unchanged otherwise.
    void senderFromTopic(HSMessageBody& body);
    // Returns once no send is between its publish and the history write of its message id.
    void waitForSendsInProgress();
    // Opens the history for a sign-in; why it cannot be opened, or "" (also when open already).
    std::string openHistory();
    // Tells the handlers what the sign-in's open of the history met: an earlier file found
    // damaged and kept aside (at this open or the last close), as an HS_ERROR_HISTORY_KEPT_ASIDE
    // error naming the copy, once; and `failure`, when not "", as an HS_ERROR_HISTORY error: the
    // sign-in goes on, messages are exchanged but not kept. Posted once the sign-in has started
    // the engine's threads, which carry them to the handlers.
    void reportHistory(const std::string& failure);
    // Posts a history error (HS_ERROR_HISTORY or HS_ERROR_HISTORY_KEPT_ASIDE) to the engine's
    // thread, which tells the handlers.
    void postHistoryError(hs::common::_HS_ERROR_TYPE type, const char* reason, std::string msg,
                          std::vector<std::string> args = {});

    // Member order is lifetime order: the engine uses the client; the database calls back here.
    std::unique_ptr<HSWebsocketClient> m_client;
    std::unique_ptr<HSEngine> m_engine;
    std::unique_ptr<HSSqlite> m_sqlite;
    DeliveredMessages m_delivered; // the received messages delivered since the sign-in; thread-safe
    UnsentMessages m_unsent;       // an earlier run's messages still to send; thread-safe

    // Held from publishing a message until its row carries the message id; the acknowledgement
    // and the failure of a publish pass it first, so a fast reply always finds its row.
    std::mutex m_sendMutex;
    std::mutex m_mutex;         // guards the fields below
    std::string m_groupId;      // m_mutex; the current conversation
    std::string m_externalInfo; // m_mutex; of the last anonymous sign-in, "0" when none
    int32_t m_pSeq = 0;         // m_mutex; seq of the first text stored since the last re-subscription
    std::map<std::string, std::deque<HSMessageBody>> m_pendingPrivate; // m_mutex; by conversation, in order
    std::vector<IHSEventHandler*> m_event_handlers;                    // m_mutex; not owned
    std::vector<IHSWBEventHandler*> m_wbevent_handlers;                // m_mutex; not owned
};

} // namespace hs::engine

// The connection engine: the one worker that owns the connection with the chat service. It keeps
// the connection settings and sign-in credentials, drives the IM state, opens the websocket, signs
// in after every connection (hi, then login or acc), tracks replies in its pending-reply table,
// signs in again whenever the websocket client, which retries a lost connection on its own
// schedule until logout, connects again, and delivers every event for the library's
// user through its event notifier, on its own thread: the engine's thread is the library's event
// thread. It keeps one topic per conversation and sends the topic requests.
// Its process() handles a message with the engine mutex held, then delivers the events that
// message gave, in the order they were posted, with the mutex free: an event reaches the
// handlers without waiting for another thread, and a handler may call into the engine.
// Lock order: engine mutex, then the topic-map mutex, then a topic's own mutex, then the sign-in
// mutex, then the pending-reply table's own.
#pragma once

#include "HSConcurrentFuturesMap.h"
#include "HSEventNotifier.h"
#include "HSLoginManager.h"
#include "HSThread.h"
#include "MsgClient.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine {

class HSMEMStorage;
class HSStorage;
class HSTopic;
class MsgServerInfo;
class MsgServerPres;
class ServerMessage;
class Subscription;
class HSWebsocketClient;
class IHSEventHandler;

enum _IM_STATE : int32_t {
    IM_DISCONNECTED = 0, // the only state in which connect is accepted
    IM_CONNECTED = 1,    // websocket up, handshake under way
    IM_LOGGED_IN = 2,
    IM_RECONNECTING = 3,
};

class HSEngine : public HSThread {
public:
    static constexpr const char* kTag = "hssdk::HSEngine";
    static constexpr const char* kChannelsPrefix = "/im/v1/channels?apikey=";
    static constexpr unsigned kTimerMs = 1000; // a catch-up's retries are seconds apart
    static constexpr const char* kVersion = "1.4.0.79";
    static constexpr uint32_t kDefaultLogFileSize = 0x1400000; // 20 MiB
    static constexpr size_t kMaxPath = 1023;

    // client: the websocket client to use (not owned); null takes the process-wide one.
    explicit HSEngine(HSWebsocketClient* client = nullptr);
    ~HSEngine() override;

    // 0 on start-up, 1 when already initialised.
    virtual int initialize(const char* directory, const char* configName);
    // 1 when not initialised, else 0 after the workers stopped. Not from the engine's thread.
    virtual int release();
    // 1 when not initialised, 0 when initialised.
    virtual int checkCore();
    // Log settings; level is 0 debug, 1 message, 2 warning, 3 error, 4 fatal (else message).
    // A maximum size outside (1 MiB, 512 MiB) gives 20 MiB; null path or prefix leaves it.
    virtual void setLog(int level, const char* path, const char* prefix, uint32_t maxFileSize);
    virtual int setConsoleLog(int level);
    virtual void enableLog(bool flag);
    // The packed log's path, or "" when nothing was packed.
    virtual std::string compressLog();
    // Secure connections verified against the PEM file at path; 1 when not initialised.
    virtual int setRootCA(const char* path);
    virtual int enableSecure(bool flag);
    // Type 0 (and unknown types): SHA-1 text; type 1: AES-128-CBC under the configured key, base64.
    virtual std::string encryptPassword(int type, const std::string& password);
    // The display name, or the account client's for an account sign-in, or "".
    virtual std::string getDisplayName();
    virtual int registerEventHandler(IHSEventHandler* handler);
    virtual int unregisterEventHandler(IHSEventHandler* handler);

    // -1 unless disconnected, else the websocket client's connect result.
    virtual int connect(const char* host, const char* path, int port);
    // Store the sign-in data and connect to host and port with the channels path.
    virtual int login(const char* host, int port, const char* scheme, const char* userName,
                      const char* secret);
    virtual int anonymous_login(const char* host, int port, const char* displayName,
                                const char* externalInfo);
    virtual int anonymous_login(const char* host, int port, const char* displayName, const char* externalInfo,
                                _ANON_USER_TYPE userKind, const char* groupId);
    virtual void reconnect();
    // Leaves the engine ready for the next sign-in. Not from the engine's thread.
    virtual void logout();

    void process(std::shared_ptr<HSThreadMsg> message) override;
    // An event for the handlers (ids of the notifier's range) posted on the engine's thread while
    // it handles a message is kept and delivered when that message is done; anything else is
    // queued as usual. Any thread.
    using HSThread::postMsg;
    void postMsg(std::shared_ptr<HSThreadMsg> message) override;

    // The handshake (engine's thread).
    virtual void sendHi();
    virtual void sendLogin();
    virtual void sendAcc();
    // Switches the scheme to "token" when a token is held and no group id; 0 when nothing changed.
    virtual int setTokenSchema();
    // The service refused (code, text) the token that signed in again after a lost connection:
    // a service that started afresh keeps no tokens. The scheme goes back to the caller's own
    // sign-in (a new anonymous account with the same name and photo, or the user name and
    // password), sent at once on this connection. False, changing nothing, when the caller
    // itself signed in with a token. Engine's thread.
    bool signInAgainAfterRefusedToken(int32_t code, const std::string& text);
    virtual void handleDisconnect();
    // One received text, routed by kind: replies settle their pending request, meta and data go
    // to their topic, presence and info become events or member-list queries.
    virtual void dispatchRawMessage(std::shared_ptr<HSWebsocketMsg> message);

    // The topic map (any thread; every access under the topic-map mutex). Topics are shared:
    // one the engine stops tracking lives on while a caller holds it.
    using TopicMap = std::map<std::string, std::shared_ptr<HSTopic>>;
    // The named topic, created (updated time kInitialUpdated, the engine's storage) when absent.
    virtual std::shared_ptr<HSTopic> newTopic(const std::string& name);
    // The topic the subscription names, created from it (description, counters, times) when absent.
    virtual std::shared_ptr<HSTopic> newTopic(const Subscription& subscription);
    // Null when the engine does not track name; never adds a topic.
    virtual std::shared_ptr<HSTopic> getTopic(const std::string& name);
    virtual std::shared_ptr<HSTopic> getMeTopic();
    // A new "me" topic in place of any earlier one (which is stopped), subscribed at once.
    virtual std::shared_ptr<HSTopic> attachToMe();
    virtual void stopTrackingTopic(const std::string& name);
    virtual void stopTrackingAllTopics();
    // A copy of the map, in ascending name order.
    virtual TopicMap getTopics();

    // Topic requests (any thread). Each returns the request's id.
    virtual std::string subscribe(const std::string& name, const MsgGetMeta& query);
    // Asks for the subscribers of name (query is kept, not sent).
    virtual std::string get(const std::string& name, const MsgGetMeta& query);
    // Asks for the page of name's messages that query's data part names (since, before, limit):
    // a catch-up's page, whose refusal its topic hears of. Looks no topic up, so a topic may ask
    // under its own lock.
    virtual std::string getData(const std::string& name, const MsgGetMeta& query);
    virtual std::string publish(const std::string& name, const std::string& content);
    // The same under an id taken earlier from getNextMessageID.
    virtual std::string publish(const std::string& name, const std::string& content,
                                const std::string& msgId);
    // Untracked notes: nothing waits for their answer.
    virtual void note(const std::string& name, const std::string& what, int32_t seq);
    virtual void noteRecv(const std::string& name, int32_t seq);
    virtual void noteRead(const std::string& name, int32_t seq);
    virtual void noteFn(const std::string& name);
    // A note "fn" to every topic but "me", then a subscriber query for each.
    virtual void noteFnToAllTopics();
    // The topic's publish result; "" when the engine does not track name.
    virtual std::string sendMessage(const std::string& name, const std::string& content);
    // Sets the anonymous display name on "me".
    virtual std::string changeUserFnName(const std::string& name);
    virtual std::string delMessage(const std::string& name, int32_t hi, int32_t low);
    void setAnonUserDisplayName(const std::string& name);
    std::string getAnonUserDisplayName();
    std::string getUserExternalInfo();
    virtual void setTopicsLoaded() { m_topicsLoaded.store(true); }
    virtual bool isTopicsLoaded() { return m_topicsLoaded.load(); }

    // "1" for the first request of the engine's life, then "2", ...; any thread.
    virtual std::string getNextMessageID();
    virtual HSStorage* getStorage();
    virtual void setUID(const std::string& uid);
    virtual std::string getUID();
    virtual bool isMe(const std::string& uid);
    virtual std::string getLocalIP() { return "192.168.0.1"; }

    void setIMState(_IM_STATE state) { m_imState.store(state); }
    _IM_STATE getIMState() const { return static_cast<_IM_STATE>(m_imState.load()); }
    void setLoginInProgress(uint8_t flag) { m_loginInProgress.store(flag); }
    uint8_t loginInProgress() const { return m_loginInProgress.load(); }
    void setToken(const std::string& token);
    std::string getToken();
    std::string getScheme();
    HSConcurrentFuturesMap& pendingReplies() { return m_pending; }
    HSLoginManager& loginManager() { return m_loginManager; }
    // Clears the account client's sign-in. Returns 0.
    int clearLogin(const char* caller);
    // Asks the account client for its sign-in information (and drops it).
    void doRegister();

protected:
    // Registers a promise with handler under id (empty: a new one), then queues the request.
    // Returns the id.
    std::string sendTracked(std::shared_ptr<MsgClient> request, std::unique_ptr<HSServerMsgHandler> handler,
                            std::string id = {});

private:
    // Acknowledgements and other texts read together, at most, before their events go out.
    static constexpr size_t kMaxTextsPerDelivery = 256;

    // Engine mutex held: one message, its events kept in m_events.
    void handle(std::shared_ptr<HSThreadMsg> message);
    // Engine's thread, engine mutex free: hands m_events to the handlers, in order.
    void deliverEvents();

    void routeCtrl(ServerMessage& reply);
    void routeMeta(ServerMessage& reply);
    void routePres(const MsgServerPres& pres);
    void routeInfo(const MsgServerInfo& info);
    // Tells every topic the connection was lost.
    void leaveAllTopics();
    // Engine's thread, for every event: a message over the size limit that was dropped (it may
    // have been a member list) tells every topic awaiting its member list that it cannot be
    // taken; a member-list query that failed, other than by the connection's loss, tells the
    // topic it asked about.
    void noteMemberListLoss(const HSThreadMsg& event);

    HSWebsocketClient* m_client; // not owned
    std::atomic<bool> m_initialised{false};
    std::mutex m_engineMutex;                   // held for the whole of process()
    std::atomic<int32_t> m_accountLoginKind{0}; // _HSLoginType of the account client
    HSLoginManager m_loginManager{this};
    HSEventNotifier m_notifier; // delivers on the engine's thread; its own thread is not started
    // Engine's thread only: events of the message being handled, and whether one is.
    std::vector<std::shared_ptr<HSThreadMsg>> m_events;
    bool m_collectingEvents = false;
    std::string m_displayName; // m_engineMutex
    std::atomic<bool> m_logConfigured{false};
    std::atomic<int32_t> m_imState{IM_DISCONNECTED};
    std::atomic<uint64_t> m_messageCounter{0};
    HSConcurrentFuturesMap m_pending;
    std::atomic<uint8_t> m_loginInProgress{0};
    std::mutex m_topicMutex; // guards m_topics
    TopicMap m_topics;
    std::unique_ptr<HSMEMStorage> m_storage;
    std::atomic<bool> m_topicsLoaded{false};
    std::atomic<bool> m_reconnectWanted{true};

    // The sign-in data: written by the caller's thread, read by the engine's during the handshake.
    std::mutex m_signInMutex;
    std::string m_userName;
    std::string m_scheme;
    std::string m_callerScheme; // the caller's own sign-in's, which a refused token falls back to
    std::string m_secret;
    std::string m_token;
    std::string m_uid;
    std::string m_host;
    std::string m_path;
    int m_port = -1;
    std::string m_anonDisplayName;
    std::string m_externalInfo;
    _ANON_USER_TYPE m_anonUserKind = ANON_USER_ZRT;
    std::string m_groupId;
};

} // namespace hs::engine

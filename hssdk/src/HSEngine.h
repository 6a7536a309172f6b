// The connection engine: the one worker that owns the connection with the chat service. It keeps
// the connection settings and sign-in credentials, drives the IM state, opens the websocket, signs
// in after every connection (hi, then login or acc), tracks replies in its pending-reply table,
// reconnects after a lost connection until logout, and forwards every event for the library's
// user to its event notifier. Its process() runs on its own thread with the engine mutex held.
// Lock order: engine mutex, then the sign-in mutex, then the pending-reply table's own.
#pragma once

#include "HSConcurrentFuturesMap.h"
#include "HSEventNotifier.h"
#include "HSThread.h"
#include "MsgClient.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace hs::engine {

class HSMEMStorage;
class HSStorage;
class HSTopic;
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
    static constexpr unsigned kTimerMs = 50;

    // client: the websocket client to use (not owned); null takes the process-wide one.
    explicit HSEngine(HSWebsocketClient* client = nullptr);
    ~HSEngine() override;

    // 0 on start-up, 1 when already initialised.
    virtual int initialize(const char* directory, const char* configName);
    // 1 when not initialised, else 0 after the workers stopped. Not from the engine's thread.
    virtual int release();
    // 1 when not initialised, 0 when initialised.
    virtual int checkCore();
    virtual int registerEventHandler(IHSEventHandler* handler);
    virtual int unregisterEventHandler(IHSEventHandler* handler);

    // -1 unless disconnected, else the websocket client's connect result.
    virtual int connect(const char* host, const char* path, int port);
    // Store the sign-in data and connect to host and port with the channels path.
    virtual int login(const char* host, int port, const char* scheme, const char* userName, const char* secret);
    virtual int anonymous_login(const char* host, int port, const char* displayName, const char* externalInfo);
    virtual int anonymous_login(const char* host, int port, const char* displayName, const char* externalInfo,
                                _ANON_USER_TYPE userKind, const char* groupId);
    virtual void reconnect();
    // Leaves the engine ready for the next sign-in. Not from the engine's thread.
    virtual void logout();

    void process(std::shared_ptr<HSThreadMsg> message) override;

    // The handshake (engine's thread).
    virtual void sendHi();
    virtual void sendLogin();
    virtual void sendAcc();
    // Switches the scheme to "token" when a token is held and no group id; 0 when nothing changed.
    virtual int setTokenSchema();
    virtual void handleDisconnect();
    // One received text: replies settle their pending request.
    virtual void dispatchRawMessage(std::shared_ptr<HSWebsocketMsg> message);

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

protected:
    // Registers a promise with handler under a new id, then queues the request.
    void sendTracked(std::shared_ptr<MsgClient> request, HSServerMsgHandler* handler);

private:
    void postToNotifier(std::shared_ptr<HSThreadMsg> message);

    HSWebsocketClient* m_client; // not owned
    std::atomic<bool> m_initialised{false};
    std::mutex m_engineMutex; // held for the whole of process()
    HSEventNotifier m_notifier;
    std::atomic<int32_t> m_imState{IM_DISCONNECTED};
    std::atomic<uint64_t> m_messageCounter{0};
    HSConcurrentFuturesMap m_pending;
    std::atomic<uint8_t> m_loginInProgress{0};
    HSMEMStorage* m_storage = nullptr; // owned
    std::atomic<bool> m_reconnectWanted{true};

    // The sign-in data: written by the caller's thread, read by the engine's during the handshake.
    std::mutex m_signInMutex;
    std::string m_userName;
    std::string m_scheme;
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

// Reply handlers: what happens when a tracked request is answered (onSucess) or fails
// (onFailure). The base does nothing on either; onFailureWithType builds the HSError of a failed
// request and posts it as HS_MSG_NOTIFIER_ERROR_INFO to the engine, which passes it on to the
// notifier. The engine is held as its worker thread and is not owned. Also the subclasses, one
// per kind of tracked request, each failing with its own error type.
#pragma once

#include "HSBase.h"
#include "HSError.h"

#include <cstdint>
#include <string>

namespace hs::engine {

class HSThread;
class ServerMessage;

class HSServerMsgHandler : public HSBase {
public:
    explicit HSServerMsgHandler(HSThread* engine);
    ~HSServerMsgHandler() override = default;

    virtual void onSucess(ServerMessage* reply);
    virtual void onFailure(const std::string& msgId, int32_t code, const std::string& text,
                           const std::string& what);
    // Posts one error event with these values to the engine; nothing without an engine. topic:
    // the subscription's, so its user can tell which conversation was refused.
    virtual void onFailureWithType(const std::string& msgId, int32_t code, const std::string& text,
                                   const std::string& what, hs::common::_HS_ERROR_TYPE type,
                                   const std::string& topic = {});

protected:
    HSThread* m_engine = nullptr;
};

// The topic requests' replies; their success paths live with the engine's topics
// (HSEngineReplies.cpp). The engine must be an HSEngine.
#define HS_DECLARE_REPLY_HANDLER(Name)                                                                       \
    class Name : public HSServerMsgHandler {                                                                 \
    public:                                                                                                  \
        explicit Name(HSThread* engine);                                                                     \
        void onSucess(ServerMessage* reply) override;                                                        \
        void onFailure(const std::string& msgId, int32_t code, const std::string& text,                      \
                       const std::string& what) override;                                                    \
    }

// Posts HS_MSG_NOTIFIER_TOPIC_PUB_OK with the request's id and the "seq" param (0 when absent).
HS_DECLARE_REPLY_HANDLER(PublishMsgHandler);
// Posts HS_MSG_NOTIFIER_SET_FN_OK, then tells every other topic of the new name.
HS_DECLARE_REPLY_HANDLER(SetFnMsgHandler);
// Each posts its own event.
HS_DECLARE_REPLY_HANDLER(DelTopicMsgHandler);
HS_DECLARE_REPLY_HANDLER(SetSubMsgHandler);

#undef HS_DECLARE_REPLY_HANDLER

// The handshake's two replies; their success paths live with the engine (HSEngineHandshake.cpp).
// The engine must be an HSEngine.
class HiMsgHandler : public HSServerMsgHandler {
public:
    explicit HiMsgHandler(HSThread* engine);
    // Sends the login (or acc) request.
    void onSucess(ServerMessage* reply) override;
    void onFailure(const std::string& msgId, int32_t code, const std::string& text,
                   const std::string& what) override;
};

class LoginMsgHandler : public HSServerMsgHandler {
public:
    // What the request signed in with: the caller's own sign-in, or the token of an earlier one.
    enum class Secret { callers, token };
    explicit LoginMsgHandler(HSThread* engine, Secret secret = Secret::callers);
    // Signs the engine in: state, uid, token, the sign-in event.
    void onSucess(ServerMessage* reply) override;
    // Clears the engine's login-in-progress flag, then reports HS_ERROR_LOGIN; a token that the
    // service refused (4xx) instead has the engine sign in again as its caller first did.
    void onFailure(const std::string& msgId, int32_t code, const std::string& text,
                   const std::string& what) override;

private:
    Secret m_secret;
};

// A topic's member-list query (get "sub"). Success posts its event and tells the topic its
// question is settled. A failure names the topic, so only its waiting messages are let go.
class GetTopicSubsMsgHandler : public HSServerMsgHandler {
public:
    GetTopicSubsMsgHandler(HSThread* engine, std::string topic);
    void onSucess(ServerMessage* reply) override;
    void onFailure(const std::string& msgId, int32_t code, const std::string& text,
                   const std::string& what) override;

private:
    std::string m_topic; // the topic asked about
};

// A page of a topic's messages asked for by its catch-up (get "data"). The page's end reaches
// the topic through the dispatch; a failure tells the topic, whose catch-up stops there, and
// raises no error event: the next subscription goes on where it stopped.
class GetTopicDataMsgHandler : public HSServerMsgHandler {
public:
    GetTopicDataMsgHandler(HSThread* engine, std::string topic);
    void onFailure(const std::string& msgId, int32_t code, const std::string& text,
                   const std::string& what) override;

private:
    std::string m_topic; // the topic asked about
};

class SubscribeMsgHandler : public HSServerMsgHandler {
public:
    explicit SubscribeMsgHandler(HSThread* engine, uint8_t newTopic = 0, std::string topic = {});
    // Attaches the topic, sends what it queued and raises the join event ("me": its own).
    void onSucess(ServerMessage* reply) override;
    // Raises HS_ERROR_SUBSCRIBE, after telling the topic (a catch-up waits for the answer).
    void onFailure(const std::string& msgId, int32_t code, const std::string& text,
                   const std::string& what) override;
    uint8_t newTopic() const { return m_newTopic; }

private:
    uint8_t m_newTopic = 0; // the subscription creates the topic
    std::string m_topic;    // the topic subscribed to
};

} // namespace hs::engine

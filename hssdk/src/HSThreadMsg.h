// A thread message: an id from the table below and up to two shared payloads. Messages and their
// payloads live until the last holder (the queue, the running process(), a receiver that kept a
// payload) lets go. Ids 0x30000..0x3FFFF are passed on by the engine to the event notifier.
#pragma once

#include "HSObject.h"

#include <cstdint>
#include <memory>

namespace hs::engine {

enum HSThreadMsgId : int32_t {
    HS_MSG_STOP = 0x0,
    HS_MSG_TIMER = 0x1,

    HS_MSG_ENGINE_LOGIN_SUCCEED = 0x10000,
    HS_MSG_ENGINE_LOGIN_FAILED = 0x10001,
    HS_MSG_ENGINE_LOGOUT = 0x10002,
    // A topic's request was not answered within the reply table's patience (payload
    // HSEventErrorInfo: its topic, id and code); the engine's thread tells the topic.
    HS_MSG_ENGINE_REQUEST_TIMED_OUT = 0x10003,

    HS_MSG_LOGIN_MANAGER_LOGIN = 0x20000,
    HS_MSG_LOGIN_MANAGER_LOGOUT = 0x20001,
    HS_MSG_LOGIN_MANAGER_DOWNLOAD_USER_IMAGE = 0x20002,
    HS_MSG_LOGIN_MANAGER_UPLOAD_USER_IMAGE = 0x20003,

    HS_MSG_NOTIFIER_ERROR_INFO = 0x30000,
    HS_MSG_NOTIFIER_USER_INFO = 0x30001,
    HS_MSG_NOTIFIER_DOWNLOAD_USER_IMAGE_OK = 0x30004,
    HS_MSG_NOTIFIER_UPLOAD_USER_IMAGE_OK = 0x30005,
    HS_MSG_NOTIFIER_ME_SUB_OK = 0x30007,
    HS_MSG_NOTIFIER_TOPIC_SUB_UPDATED = 0x30008,
    HS_MSG_NOTIFIER_TOPIC_MSG_INFO = 0x3000a,
    HS_MSG_NOTIFIER_TOPIC_MSG_RECV = 0x3000b,
    HS_MSG_NOTIFIER_TOPIC_PUB_OK = 0x3000c,
    HS_MSG_NOTIFIER_TOPIC_SUB_OK = 0x3000d,
    HS_MSG_NOTIFIER_TOPIC_SUB_INFO = 0x3000e,
    HS_MSG_NOTIFIER_SET_FN_OK = 0x3000f,
    HS_MSG_NOTIFIER_NEW_TOPIC_IND = 0x30010,
    HS_MSG_NOTIFIER_GET_TOPIC_SUB_OK = 0x30011,
    HS_MSG_NOTIFIER_TOPIC_SUBS_INFO = 0x30012,
    HS_MSG_NOTIFIER_DEL_TOPIC_MSG_OK = 0x30013,
    HS_MSG_NOTIFIER_PRES_IND = 0x30014,
    HS_MSG_NOTIFIER_NEW_TOPIC_SUB_OK = 0x30015,
    HS_MSG_NOTIFIER_SET_SUB_OK = 0x30016,
    // Members a member list renamed, from the history's member writer (payload HSEventMembers).
    HS_MSG_NOTIFIER_MEMBERS_RENAMED = 0x30017,

    HS_MSG_WS_CONNECTED = 0x40000,
    HS_MSG_WS_DISCONNECTED = 0x40001,
    HS_MSG_WS_RECV_MSG = 0x40002,
    HS_MSG_WS_SEND_MSG_TIMEOUT = 0x40003,
};

// The range of ids the engine hands on to the event notifier.
inline constexpr int32_t kNotifierMsgFirst = 0x30000;
inline constexpr int32_t kNotifierMsgLast = 0x3FFFF;

class HSThreadMsg : public HSObject {
public:
    explicit HSThreadMsg(int32_t id) : m_id(id) {}
    HSThreadMsg(int32_t id, std::shared_ptr<HSObject> payload)
        : m_id(id), m_firstPayload(std::move(payload)) {}
    HSThreadMsg(int32_t id, std::shared_ptr<HSObject> payload, std::shared_ptr<HSObject> secondPayload)
        : m_id(id), m_firstPayload(std::move(payload)), m_secondPayload(std::move(secondPayload)) {}

    int32_t id() const { return m_id; }
    const std::shared_ptr<HSObject>& firstPayload() const { return m_firstPayload; }
    const std::shared_ptr<HSObject>& secondPayload() const { return m_secondPayload; }
    // The first payload as T, or null when it is empty or of another type.
    template <typename T> std::shared_ptr<T> firstPayloadAs() const {
        return std::dynamic_pointer_cast<T>(m_firstPayload);
    }

private:
    int32_t m_id;
    std::shared_ptr<HSObject> m_firstPayload;
    std::shared_ptr<HSObject> m_secondPayload;
};

} // namespace hs::engine

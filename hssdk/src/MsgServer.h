// The messages the chat service sends ("ctrl", "meta", "data", "pres", "info"), the container
// ServerMessage one received text decodes into, and MsgTopicInfo, which carries a topic name in
// the engine's events. Plain value records; decoding lives in HSRestApi (status 0 or 3). A server
// record is never sent: serialize() gives 1.
#pragma once

#include "HSWebsocketMsg.h"
#include "Subscription.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace hs::engine {

// What a meta message carried.
enum _CTRL_MSG_TYPE : int32_t { CTRL_MSG_TYPE_NONE = 0, CTRL_MSG_TYPE_DESC = 1, CTRL_MSG_TYPE_SUB = 2 };

class MsgServer : public HSWebsocketMsg {
public:
    int serialize() override { return 1; }
};

// A reply: the request's id, a status code and free-form params (kept as compact JSON text).
class MsgServerCtrl : public MsgServer {
public:
    MsgServerCtrl();
    std::string toString() const override { return {}; }

    // The string under key of params; empty when missing (logged).
    std::string getStringParam(const std::string& key) const;
    // The same for a key that most replies lack (a publish's acknowledgement has no "what"):
    // empty when missing, and nothing logged.
    std::string optionalStringParam(const std::string& key) const;
    // The integer under key of params; 0 when missing or not an integer.
    uint64_t getIntParam(const std::string& key) const;
    // The string members of the object under key of params; empty when missing.
    std::map<std::string, std::string> getStringDict(const std::string& key) const;

    std::string topic;
    uint64_t code = 0;
    std::string text;
    std::string ts;
    std::string params; // JSON text of an object or array, or empty
};

class MsgServerMeta : public MsgServer {
public:
    MsgServerMeta();
    MsgServerMeta(const MsgServerMeta&) = default;
    MsgServerMeta& operator=(const MsgServerMeta&) = default;
    int parseFromString(const std::string& text) override;
    std::string toString() const override { return {}; }
    void setMsgType(_CTRL_MSG_TYPE type) { kind = type; }
    _CTRL_MSG_TYPE getMsgType() const { return kind; }

    std::string topic;
    std::string ts;
    Description description;
    std::list<Subscription> subscriptions;
    _CTRL_MSG_TYPE kind = CTRL_MSG_TYPE_NONE;
};

class MsgServerData : public MsgServer {
public:
    MsgServerData();
    MsgServerData(const MsgServerData&) = default;
    MsgServerData& operator=(const MsgServerData&) = default;
    int parseFromString(const std::string& text) override;

    std::string topic;
    std::string from;
    std::string ts;
    std::string content;
    int32_t seq = 0;
};

class MsgServerPres : public MsgServer {
public:
    MsgServerPres();

    std::string topic;
    std::string src;
    int32_t seq = 0;
    std::string what;
    int32_t clearSeq = 0; // the "clear" member of a "del" presence
    int32_t delseqHi = 0;
    int32_t delseqLow = 0;
};

class MsgServerInfo : public MsgServer {
public:
    MsgServerInfo();

    std::string topic;
    std::string from;
    int32_t seq = 0;
    std::string what;
};

class MsgTopicInfo : public MsgServer {
public:
    std::string topic;
};

// One received text, decoded: msgType names the one filled record (read it only after a
// decoding that returned 0).
class ServerMessage {
public:
    enum Type : int32_t { CTRL = 1, META = 2, DATA = 3, PRES = 4, INFO = 5 };

    int32_t msgType = 0;
    MsgServerCtrl ctrl;
    MsgServerMeta meta;
    MsgServerData data;
    MsgServerInfo info;
    MsgServerPres pres;
};

} // namespace hs::engine

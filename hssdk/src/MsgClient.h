// The nine messages the client sends to the chat service, one record each. The engine fills the
// fields (plain members, like every wire record), sets the id and hands the record to the
// websocket client, whose serialize() call writes the JSON text (HSRestApi) into the buffer.
// parseFromString is not supported on a client record (1).
#pragma once

#include "HSWebsocketMsg.h"
#include "MsgGetMeta.h"

#include <cstdint>
#include <string>

namespace hs::engine {

// The anonymous user kind of an acc request: the photo "type" "zrt", "uid" or "deviceid".
enum _ANON_USER_TYPE : int32_t { ANON_USER_ZRT = 0, ANON_USER_UID = 1, ANON_USER_DEVICEID = 2 };

// Client records share this: serialize() writes the text, parseFromString() refuses.
class MsgClient : public HSWebsocketMsg {
public:
    int serialize() override;
    int parseFromString(const std::string& text) override;

protected:
    // The record's JSON text; 0, or 1 when it could not be produced.
    virtual int encode(std::string& text) const = 0;
};

class MsgClientHi : public MsgClient {
public:
    MsgClientHi();
    // "hi[, id:…, ver:…, ua:…, dev:…, lang:…]".
    std::string toString() const override;

    std::string ver;
    std::string ua;
    std::string dev;
    std::string lang;

protected:
    int encode(std::string& text) const override;
};

class MsgClientLogin : public MsgClient {
public:
    MsgClientLogin();
    // Empty: the record carries a secret.
    std::string toString() const override;

    std::string scheme; // "basic" or "token"
    std::string secret;

protected:
    int encode(std::string& text) const override;
};

class MsgClientAcc : public MsgClient {
public:
    MsgClientAcc();

    std::string scheme = "anonymous";
    std::string user = "new";
    bool login = true;
    std::string fn;
    std::string comment;
    std::string photoData;
    int32_t anonymousKind = ANON_USER_ZRT; // _ANON_USER_TYPE; another value leaves "type" out

protected:
    int encode(std::string& text) const override;
};

class MsgClientSub : public MsgClient {
public:
    MsgClientSub();

    std::string topic;
    MsgGetMeta get;
    bool hasGet = false;
    MsgSetMeta set;
    bool hasSet = false;

protected:
    int encode(std::string& text) const override;
};

class MsgClientGet : public MsgClient {
public:
    MsgClientGet();

    std::string topic;
    std::string ims; // a time text
    MsgGetMeta get;  // only its data part is encoded: then a page of messages, not the subscribers

protected:
    int encode(std::string& text) const override;
};

class MsgClientSet : public MsgClient {
public:
    MsgClientSet();

    std::string topic;
    std::string comment;
    std::string photoData;
    std::string fn;      // "desc" is written only when fn is not empty
    std::string subUser; // "sub" is written only when it is not empty

protected:
    int encode(std::string& text) const override;
};

class MsgClientPub : public MsgClient {
public:
    explicit MsgClientPub(const std::string& id);

    std::string topic;
    bool noecho = true;
    std::string content; // the message content JSON text, sent as a JSON string

protected:
    int encode(std::string& text) const override;
};

// Also carries, inside the engine, the event that all messages of a topic arrived (topic and
// count); it is not sent then.
class MsgClientNote : public MsgClient {
public:
    explicit MsgClientNote(const std::string& id);

    std::string topic;
    std::string what; // "recv" or "read"
    int32_t seq = 0;
    int32_t count = 0; // not encoded

protected:
    int encode(std::string& text) const override;
};

class MsgClientDel : public MsgClient {
public:
    MsgClientDel();

    std::string topic;
    std::string what = "msg";
    bool hard = true;
    int32_t delseqLow = 0;
    int32_t delseqHi = 0;

protected:
    int encode(std::string& text) const override;
};

} // namespace hs::engine

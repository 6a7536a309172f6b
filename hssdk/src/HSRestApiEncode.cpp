// The codec's encoder: the nine client messages as the chat service reads them. Members are
// added in the order the service's documents list them; jansson keeps insertion order. A text
// that is not valid UTF-8 cannot be written as a JSON string, and then no message is made at all
// (a message with a member silently missing would be read wrongly).
#include "HSRestApi.h"

#include "JsonHelpers.h"
#include "MsgClient.h"

namespace hs::engine {

namespace {

using json::JsonPtr;

// Builds one object member by member, remembering whether any member failed.
class ObjectBuilder {
public:
    ObjectBuilder() : m_object(json_object()) { m_ok = m_object != nullptr; }

    ObjectBuilder& string(const char* key, const std::string& value) {
        return add(key, json_stringn(value.data(), value.size()));
    }
    ObjectBuilder& integer(const char* key, json_int_t value) { return add(key, json_integer(value)); }
    ObjectBuilder& boolean(const char* key, bool value) { return add(key, json_boolean(value)); }
    ObjectBuilder& object(const char* key, ObjectBuilder&& member) {
        m_ok = m_ok && member.m_ok;
        return add(key, member.release());
    }
    ObjectBuilder& value(const char* key, json_t* member) { return add(key, member); }

    bool ok() const { return m_ok; }
    // The object, or null when a member failed.
    json_t* release() { return m_ok ? m_object.release() : nullptr; }

private:
    ObjectBuilder& add(const char* key, json_t* value) {
        // json_object_set_new takes the reference even when it fails.
        if (!value || !m_object || json_object_set_new(m_object.get(), key, value) != 0) m_ok = false;
        return *this;
    }

    JsonPtr m_object;
    bool m_ok = false;
};

// {method: body} as text.
int finish(const char* method, ObjectBuilder&& body, std::string& text) {
    text.clear();
    ObjectBuilder outer;
    outer.object(method, std::move(body));
    JsonPtr root(outer.release());
    if (!root) return HSRestApi::kNotEncoded;
    text = json::dump(root.get());
    return text.empty() ? HSRestApi::kNotEncoded : HSRestApi::kOk;
}

ObjectBuilder started(const HSWebsocketMsg& message) {
    ObjectBuilder body;
    body.string("id", message.getMsgId());
    return body;
}

const char* anonymousKindText(int32_t kind) {
    switch (kind) {
    case ANON_USER_ZRT:
        return "zrt";
    case ANON_USER_UID:
        return "uid";
    case ANON_USER_DEVICEID:
        return "deviceid";
    default:
        return nullptr;
    }
}

// A page of messages: "limit" always, "since" and "before" when above 0.
ObjectBuilder dataPart(const MetaGetData& page) {
    ObjectBuilder data;
    data.integer("limit", page.limit);
    if (page.since > 0) data.integer("since", page.since);
    if (page.before > 0) data.integer("before", page.before);
    return data;
}

// The "get" object of a subscribe: "desc" and "data" when present, "what" always, last. The sub
// and del parts are never encoded.
ObjectBuilder getMeta(const MsgGetMeta& meta) {
    ObjectBuilder get;
    if (meta.hasDesc()) get.object("desc", std::move(ObjectBuilder().string("ims", meta.desc().ims)));
    if (meta.hasData()) get.object("data", dataPart(meta.data()));
    get.string("what", meta.what());
    return get;
}

ObjectBuilder setMeta(const MsgSetMeta& meta) {
    ObjectBuilder defacs;
    defacs.string("auth", meta.defaultAccess).string("anon", meta.defaultAccess);
    ObjectBuilder desc;
    desc.object("defacs", std::move(defacs));
    desc.object("public", std::move(ObjectBuilder().string("fn", meta.fn)));
    desc.object("private", std::move(ObjectBuilder().string("comment", meta.comment)));
    ObjectBuilder set;
    set.object("desc", std::move(desc));
    return set;
}

} // namespace

int HSRestApi::serialize(const MsgClientHi& message, std::string& text) {
    ObjectBuilder body = started(message);
    body.string("ver", message.ver)
        .string("ua", message.ua)
        .string("dev", message.dev)
        .string("lang", message.lang);
    return finish("hi", std::move(body), text);
}

int HSRestApi::serialize(const MsgClientLogin& message, std::string& text) {
    ObjectBuilder body = started(message);
    body.string("scheme", message.scheme).string("secret", message.secret);
    return finish("login", std::move(body), text);
}

int HSRestApi::serialize(const MsgClientAcc& message, std::string& text) {
    ObjectBuilder photo;
    photo.string("data", message.photoData);
    if (const char* kind = anonymousKindText(message.anonymousKind)) photo.string("type", kind);
    ObjectBuilder publicPart;
    publicPart.string("fn", message.fn).object("photo", std::move(photo));
    ObjectBuilder desc;
    desc.object("public", std::move(publicPart));
    desc.object("private", std::move(ObjectBuilder().string("comment", message.comment)));
    ObjectBuilder body = started(message);
    body.string("scheme", message.scheme).string("user", message.user).boolean("login", message.login);
    body.object("desc", std::move(desc));
    return finish("acc", std::move(body), text);
}

int HSRestApi::serialize(const MsgClientSub& message, std::string& text) {
    ObjectBuilder body = started(message);
    body.string("topic", message.topic);
    if (message.hasGet) body.object("get", getMeta(message.get));
    if (message.hasSet) body.object("set", setMeta(message.set));
    return finish("sub", std::move(body), text);
}

int HSRestApi::serialize(const MsgClientGet& message, std::string& text) {
    ObjectBuilder body = started(message);
    body.string("topic", message.topic);
    if (message.get.hasData()) {
        // A page of messages (a topic's catch-up), asked as a subscription's "data" part is.
        body.string("what", "data").object("data", dataPart(message.get.data()));
        return finish("get", std::move(body), text);
    }
    body.string("what", "sub");
    body.object("sub", std::move(ObjectBuilder().string("ims", message.ims)));
    return finish("get", std::move(body), text);
}

int HSRestApi::serialize(const MsgClientSet& message, std::string& text) {
    ObjectBuilder body = started(message);
    body.string("topic", message.topic);
    if (!message.fn.empty()) {
        ObjectBuilder photo;
        photo.string("data", message.photoData).string("type", "zrt");
        ObjectBuilder publicPart;
        publicPart.string("fn", message.fn).object("photo", std::move(photo));
        ObjectBuilder desc;
        desc.object("public", std::move(publicPart));
        desc.object("private", std::move(ObjectBuilder().string("comment", message.comment)));
        body.object("desc", std::move(desc));
    }
    if (!message.subUser.empty())
        body.object("sub", std::move(ObjectBuilder().string("user", message.subUser)));
    return finish("set", std::move(body), text);
}

int HSRestApi::serialize(const MsgClientPub& message, std::string& text) {
    ObjectBuilder body = started(message);
    body.string("topic", message.topic).string("content", message.content).boolean("noecho", message.noecho);
    return finish("pub", std::move(body), text);
}

int HSRestApi::serialize(const MsgClientNote& message, std::string& text) {
    ObjectBuilder body = started(message);
    body.string("topic", message.topic).string("what", message.what).integer("seq", message.seq);
    return finish("note", std::move(body), text);
}

int HSRestApi::serialize(const MsgClientDel& message, std::string& text) {
    ObjectBuilder range;
    range.integer("hi", message.delseqHi).integer("low", message.delseqLow);
    JsonPtr delseq(json_array());
    // json_array_append_new takes the range's reference, and refuses a null one.
    bool ok = delseq && json_array_append_new(delseq.get(), range.release()) == 0;
    ObjectBuilder body = started(message);
    body.string("topic", message.topic).string("what", message.what).boolean("hard", message.hard);
    body.value("delseq", ok ? delseq.release() : nullptr);
    return finish("del", std::move(body), text);
}

} // namespace hs::engine

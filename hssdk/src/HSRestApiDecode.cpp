// The codec's decoder. Each text is parsed once; the nested "desc", "sub" and "public" objects are
// decoded from the parsed tree (the same result as writing each out and reading it back). Hostile
// input is rejected whole or read with the protocol's rules: a missing string member empties its
// field, one of another type leaves it, numbers are truncated and clamped, unknown members are
// ignored, and a kind whose value is no object fails.
#include "HSRestApi.h"

#include "HSLog.h"
#include "JsonHelpers.h"
#include "MsgClient.h"
#include "MsgServer.h"
#include "Subscription.h"

#include <cstring>

namespace hs::engine {

namespace {

using json::JsonPtr;
using json::readString;
using json::readStringMembers;
using json::toInt32;

// Turns received JSON into records. The public convert() overloads parse the text and pass the
// tree to a helper such as ctrlFrom() or metaFrom(); metaFrom() goes on to descriptionFrom() or
// subscriptionFrom(), and both read the card with vcardFrom(). The extract functions share
// memberOf(), and the parseFromString() methods at the end rest on these public functions. Helpers
// borrow nodes from the tree, so its root must outlive them. They write into the caller's record
// in place, so fields can keep earlier values unless the record is fresh.
constexpr const char* kPrefix = HSRestApi::kLogPrefix;

// For use after a failed parse, when error has been filled in. operation is the name of the
// function shown in the log line.
void warnParseFailed(const char* operation, const std::string& text, const json_error_t& error) {
    hs_warning(nullptr, "%s %s: parse failed, str: %s, error on line(%d): %s", kPrefix, operation,
               text.c_str(), error.line, error.text);
}

// The id is reachable only through its getter and setter, hence the local copy. Starting from the
// present id means that an "id" of another type leaves it unchanged.
void readMsgId(const json_t* body, HSWebsocketMsg& message) {
    std::string id = message.getMsgId();
    readString(body, "id", id);
    message.setMsgId(id);
}

int vcardFrom(const json_t* node, VCard& card) {
    const json_t* fn = json_object_get(node, "fn");
    // A missing fn leaves the field alone, whereas readString() would empty it.
    if (json_is_string(fn)) card.fn.assign(json_string_value(fn), json_string_length(fn));
    if (const json_t* photo = json_object_get(node, "photo")) {
        // Set by the mere presence of the key, so "photo": null sets it too. It is not cleared
        // here when the key is missing.
        card.hasPhoto = true;
        readStringMembers(photo, card.photo.values);
    }
    // There is no failing path; the status lets callers treat the card like the other nested
    // parts.
    return HSRestApi::kOk;
}

// Arrays pass as well. For a card this means that an array counts as present but, having no keys,
// changes no field.
bool isContainer(const json_t* node) {
    return json_is_object(node) || json_is_array(node);
}

int descriptionFrom(const json_t* node, Description& description) {
    readString(node, "created", description.created);
    readString(node, "updated", description.updated);
    readString(node, "touched", description.touched);
    if (const json_t* defacs = json_object_get(node, "defacs"))
        readStringMembers(defacs, description.defacs.values);
    // The three numbers are written only when present, so a partial description such as {"seq": 5}
    // leaves read and recv as they were.
    if (const json_t* read = json_object_get(node, "read")) description.read = toInt32(read);
    if (const json_t* recv = json_object_get(node, "recv")) description.recv = toInt32(recv);
    if (const json_t* seq = json_object_get(node, "seq")) description.seq = toInt32(seq);
    int status = HSRestApi::kOk;
    const json_t* publicPart = json_object_get(node, "public");
    // A "public" that is null, a text or a number is ignored and does not set hasPublic.
    if (isContainer(publicPart)) {
        description.hasPublic = true;
        status = vcardFrom(publicPart, description.publicPart);
    }
    if (status == HSRestApi::kOk) {
        if (const json_t* privatePart = json_object_get(node, "private")) {
            // Any value counts here, even null, unlike "public", which must be an object or array.
            description.hasPrivate = true;
            readStringMembers(privatePart, description.privatePart.values);
        }
    }
    return status;
}

int subscriptionFrom(const json_t* node, Subscription& subscription) {
    readString(node, "user", subscription.user);
    readString(node, "updated", subscription.updated);
    readString(node, "created", subscription.created);
    readString(node, "topic", subscription.topic);
    readString(node, "touched", subscription.touched);
    // Unlike in descriptionFrom(), the numbers are assigned even when the key is missing;
    // toInt32() then receives null and decides the value.
    subscription.read = toInt32(json_object_get(node, "read"));
    subscription.recv = toInt32(json_object_get(node, "recv"));
    subscription.seq = toInt32(json_object_get(node, "seq"));
    subscription.clearSeq = toInt32(json_object_get(node, "clear"));
    subscription.online = json_is_true(json_object_get(node, "online"));
    // Cleared first so that a reused record does not stay marked as deleted. The deleted text
    // itself is not cleared when the key is missing.
    subscription.deletedPresent = false;
    if (const json_t* deleted = json_object_get(node, "deleted")) {
        // Presence decides, not the value: "deleted": null gives true with an empty text.
        // HSMeTopic::routeMetaSub() uses this flag to stop tracking a topic.
        subscription.deletedPresent = true;
        subscription.deleted = json_is_string(deleted) ? json_string_value(deleted) : "";
    }
    int status = HSRestApi::kOk;
    const json_t* publicPart = json_object_get(node, "public");
    // No flag records whether a card was present; a subscription without one keeps the card fields
    // it had.
    if (isContainer(publicPart)) status = vcardFrom(publicPart, subscription.publicPart);
    if (status == HSRestApi::kOk) {
        if (const json_t* privatePart = json_object_get(node, "private"))
            readStringMembers(privatePart, subscription.privatePart.values);
    }
    return status;
}

// The object under the kind's key, or null.
const json_t* kindBody(const json_t* root, const char* kind) {
    const json_t* body = json_object_get(root, kind);
    return json_is_object(body) ? body : nullptr;
}

int ctrlFrom(const json_t* root, MsgServerCtrl& ctrl) {
    const json_t* body = kindBody(root, "ctrl");
    // Reached when "ctrl" is missing and also when it holds something other than an object.
    if (!body) return HSRestApi::kFailed;
    readMsgId(body, ctrl);
    readString(body, "topic", ctrl.topic);
    readString(body, "text", ctrl.text);
    readString(body, "ts", ctrl.ts);
    ctrl.code = json::toUint64(json_object_get(body, "code"));
    const json_t* params = json_object_get(body, "params");
    // Kept as JSON text because its members vary; extractStringParams(), extractIntParams() and
    // extractDictParams() can read them later by key. A params of a plain type leaves the field
    // unchanged.
    if (isContainer(params)) ctrl.params = json::dump(params);
    return HSRestApi::kOk;
}

int metaFrom(const json_t* root, MsgServerMeta& meta) {
    const json_t* body = kindBody(root, "meta");
    if (!body) return HSRestApi::kFailed;
    readMsgId(body, meta);
    readString(body, "topic", meta.topic);
    readString(body, "ts", meta.ts);
    // "desc" is looked for first, so when a message carries both "desc" and "sub" the
    // subscriptions are not read.
    if (const json_t* desc = json_object_get(body, "desc")) {
        meta.setMsgType(CTRL_MSG_TYPE_DESC);
        // The type is already set, so "desc": null is a successful description message whose
        // description was not touched.
        if (!json_is_object(desc)) return HSRestApi::kOk;
        // The mask is tested before the call because the dump would otherwise be built even with
        // debug logging off.
        if (hs_get_log_level_mask(nullptr) & HS_LOG_LEVEL_DEBUG)
            hs_log(nullptr, HS_LOG_LEVEL_DEBUG, "MsgServerMeta res %s", json::dump(desc).c_str());
        return descriptionFrom(desc, meta.description);
    }
    if (const json_t* subs = json_object_get(body, "sub")) {
        meta.setMsgType(CTRL_MSG_TYPE_SUB);
        if (!json_is_array(subs)) return HSRestApi::kOk;
        size_t index;
        const json_t* element;
        json_array_foreach(subs, index, element) {
            // Skips a stray element instead of refusing the list: [1, {"topic": "a"}] yields one
            // subscription.
            if (!json_is_object(element)) continue;
            Subscription subscription;
            int status = subscriptionFrom(element, subscription);
            if (status != HSRestApi::kOk) return status;
            // A new Subscription per element keeps values from leaking from one to the next. The
            // list is appended to, not replaced.
            meta.subscriptions.push_back(std::move(subscription));
        }
        return HSRestApi::kOk;
    }
    // Neither key is present: a valid message that carries only its id, topic and time.
    meta.setMsgType(CTRL_MSG_TYPE_NONE);
    return HSRestApi::kOk;
}

int dataFrom(const json_t* root, MsgServerData& data) {
    const json_t* body = kindBody(root, "data");
    if (!body) return HSRestApi::kFailed;
    // No id is read here, nor for "pres" and "info"; only "ctrl" and "meta" carry one into their
    // records.
    readString(body, "topic", data.topic);
    readString(body, "from", data.from);
    readString(body, "ts", data.ts);
    // Taken as a plain string; JSON inside it is not decoded at this point.
    readString(body, "content", data.content);
    data.seq = toInt32(json_object_get(body, "seq"));
    return HSRestApi::kOk;
}

int presFrom(const json_t* root, MsgServerPres& pres) {
    const json_t* body = kindBody(root, "pres");
    if (!body) return HSRestApi::kFailed;
    readString(body, "what", pres.what);
    readString(body, "topic", pres.topic);
    readString(body, "src", pres.src);
    pres.seq = toInt32(json_object_get(body, "seq"));
    // Only a "del" notice reads the deletion members; for other kinds clearSeq and the two delseq
    // fields keep their values.
    if (pres.what == "del") {
        pres.clearSeq = toInt32(json_object_get(body, "clear"));
        const json_t* delseq = json_object_get(body, "delseq");
        if (json_is_array(delseq) && json_array_size(delseq) > 0) {
            // Only the first range counts: [{"low": 3, "hi": 5}, {"low": 9, "hi": 9}] gives 3 and
            // 5. The size test above rules out an empty array.
            const json_t* first = json_array_get(delseq, 0);
            pres.delseqHi = toInt32(json_object_get(first, "hi"));
            pres.delseqLow = toInt32(json_object_get(first, "low"));
        }
    }
    return HSRestApi::kOk;
}

// Reads who did what in which topic, and seq, the message number it refers to.
int infoFrom(const json_t* root, MsgServerInfo& info) {
    const json_t* body = kindBody(root, "info");
    if (!body) return HSRestApi::kFailed;
    readString(body, "what", info.what);
    readString(body, "topic", info.topic);
    readString(body, "from", info.from);
    info.seq = toInt32(json_object_get(body, "seq"));
    return HSRestApi::kOk;
}

// Parses text for one of the public conversions, logging the codec's parse warning.
JsonPtr parseOrWarn(const std::string& text) {
    json_error_t error;
    JsonPtr root = json::parse(text, error);
    if (!root) warnParseFailed("convert", text, error);
    return root;
}

// The member under key of the parsed text, for the extract helpers. Logs and gives null when the
// text does not parse or lacks the key; prefixed tells the two warning styles apart.
JsonPtr memberOf(const std::string& text, const std::string& key, const char* operation, bool prefixed,
                 const json_t*& member) {
    // Cleared first, so the caller holds no stale pointer when null is returned.
    member = nullptr;
    json_error_t error;
    JsonPtr root = json::parse(text, error);
    if (!root) {
        if (prefixed)
            warnParseFailed(operation, text, error);
        else
            hs_warning(nullptr, "%s: parse failed, str: %s, error on line(%d): %s", operation, text.c_str(),
                       error.line, error.text);
        return nullptr;
    }
    // Borrowed from root, which is why root is returned: member stays valid only as long as the
    // caller keeps it. A key holding JSON null counts as present.
    member = json_object_get(root.get(), key.c_str());
    if (!member) {
        if (prefixed)
            hs_warning(nullptr, "%s %s: key %s", kPrefix, operation, key.c_str());
        else
            hs_warning(nullptr, "%s: key %s", operation, key.c_str());
        return nullptr;
    }
    return root;
}

} // namespace

int HSRestApi::convert(const std::string& text, MsgClientHi* message) {
    JsonPtr root = parseOrWarn(text);
    if (!root) return kFailed;
    const json_t* body = kindBody(root.get(), "hi");
    if (!body) return kFailed;
    // message is used without a null test, here and in the other overloads that take a pointer.
    readMsgId(body, *message);
    readString(body, "ver", message->ver);
    readString(body, "ua", message->ua);
    readString(body, "dev", message->dev);
    readString(body, "lang", message->lang);
    return kOk;
}

int HSRestApi::convert(const std::string& text, ServerMessage* message) {
    JsonPtr root = parseOrWarn(text);
    if (!root) return kFailed;
    const json_t* node = root.get();
    // The tests look only for the key, in this fixed order, so a text with both "ctrl" and "meta"
    // is read as "ctrl". If the chosen key holds no object the result is kFailed, with msgType
    // already set and the later kinds not tried.
    if (json_object_get(node, "ctrl")) {
        message->msgType = ServerMessage::CTRL;
        return ctrlFrom(node, message->ctrl);
    }
    if (json_object_get(node, "meta")) {
        message->msgType = ServerMessage::META;
        return metaFrom(node, message->meta);
    }
    if (json_object_get(node, "data")) {
        message->msgType = ServerMessage::DATA;
        return dataFrom(node, message->data);
    }
    if (json_object_get(node, "pres")) {
        message->msgType = ServerMessage::PRES;
        return presFrom(node, message->pres);
    }
    if (json_object_get(node, "info")) {
        message->msgType = ServerMessage::INFO;
        return infoFrom(node, message->info);
    }
    // Also reached when the root is an array, since no key can be found in it.
    hs_warning(nullptr, "%s %s: is not a valid server msg %s", kPrefix, "convert", text.c_str());
    return kFailed;
}

int HSRestApi::convert(const std::string& text, MsgServerCtrl* message) {
    JsonPtr root = parseOrWarn(text);
    return root ? ctrlFrom(root.get(), *message) : kFailed;
}

int HSRestApi::convert(const std::string& text, MsgServerMeta* message) {
    JsonPtr root = parseOrWarn(text);
    return root ? metaFrom(root.get(), *message) : kFailed;
}

int HSRestApi::convert(const std::string& text, MsgServerData* message) {
    json_error_t error;
    // Parses here instead of through parseOrWarn() because its warning is worded differently.
    JsonPtr root = json::parse(text, error);
    if (!root) {
        hs_warning(nullptr, "%s %s: c, str: %s, error on line(%d): %s", kPrefix, "convert", text.c_str(),
                   error.line, error.text);
        return kFailed;
    }
    return dataFrom(root.get(), *message);
}

int HSRestApi::convert(const std::string& text, MsgServerPres* message) {
    JsonPtr root = parseOrWarn(text);
    return root ? presFrom(root.get(), *message) : kFailed;
}

int HSRestApi::convert(const std::string& text, MsgServerInfo* message) {
    JsonPtr root = parseOrWarn(text);
    return root ? infoFrom(root.get(), *message) : kFailed;
}

// The text is the object itself, so no kind key is looked up. An array, which has no members to
// offer, also gives kOk and changes little or nothing.
int HSRestApi::convert(const std::string& text, Description* description) {
    JsonPtr root = parseOrWarn(text);
    return root ? descriptionFrom(root.get(), *description) : kFailed;
}

int HSRestApi::convert(const std::string& text, Subscription* subscription) {
    json_error_t error;
    JsonPtr root = json::parse(text, error);
    if (!root) {
        // This warning carries no codec prefix, which is why parseOrWarn() is not used.
        hs_warning(nullptr, " %s: parse failed, str: %s, error on line(%d): %s", "convert", text.c_str(),
                   error.line, error.text);
        return kFailed;
    }
    return subscriptionFrom(root.get(), *subscription);
}

int HSRestApi::convert(const std::string& text, VCard& card) {
    JsonPtr root = parseOrWarn(text);
    return root ? vcardFrom(root.get(), card) : kFailed;
}

int HSRestApi::extractStringParams(const std::string& text, const std::string& key, std::string& out) {
    const json_t* member = nullptr;
    // false selects the warning style without the codec prefix. root is held to the end because
    // member points into it.
    JsonPtr root = memberOf(text, key, "extractStringParams", false, member);
    if (!root) return kFailed;
    // A member that is no string reads as the empty text.
    out = json_is_string(member) ? std::string(json_string_value(member), json_string_length(member))
                                 : std::string();
    return kOk;
}

int HSRestApi::extractIntParams(const std::string& text, const std::string& key, uint64_t& out) {
    const json_t* member = nullptr;
    JsonPtr root = memberOf(text, key, "extractIntParams", true, member);
    if (!root) return kFailed;
    // Only a JSON integer counts: 2.5 and "7" both read as 0, with kOk returned.
    out = json_is_integer(member) ? static_cast<uint64_t>(json_integer_value(member)) : 0;
    return kOk;
}

int HSRestApi::extractDictParams(const std::string& text, const std::string& key,
                                 std::map<std::string, std::string>& out) {
    const json_t* member = nullptr;
    JsonPtr root = memberOf(text, key, "extractDictParams", true, member);
    if (!root) return kFailed;
    // The key was found, so the result is kOk whatever it holds; readStringMembers() picks out the
    // texts.
    readStringMembers(member, out);
    return kOk;
}

// Expects the text of the enclosing object, not of the photo: {"photo": {"data": "x"}} puts x
// under "data" in values. A missing "photo" is logged and gives kFailed.
int Photo::parseFromString(const std::string& parentText) {
    return HSRestApi::extractDictParams(parentText, "photo", values);
}

std::string& Photo::getData() {
    // The map's operator[] adds an empty "data" when there is none. The reference can therefore be
    // written to, but after this call the key's presence no longer shows that a photo was
    // received.
    return values["data"];
}

// Also takes the enclosing object's text and looks up "private" in it.
int PrivateType::parseFromString(const std::string& parentText) {
    return HSRestApi::extractDictParams(parentText, "private", values);
}

// The same for "defacs"; its string members land in values.
int Defacs::parseFromString(const std::string& parentText) {
    return HSRestApi::extractDictParams(parentText, "defacs", values);
}

// Takes the card's own text, unlike the three above, so it goes through convert() and needs no
// enclosing key.
int VCard::parseFromString(const std::string& text) {
    return HSRestApi::convert(text, *this);
}

} // namespace hs::engine

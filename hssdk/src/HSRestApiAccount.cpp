// The account client's REST bodies: encoders that write every member as a JSON string in record
// order, decoders that accept members of the wrong type without failing, and the log text forms.
#include "HSLog.h"
#include "HSRestApi.h"
#include "HSRestRecords.h"
#include "HSUtils.h"
#include "JsonHelpers.h"

namespace hs::engine {

namespace {

using json::JsonPtr;

// Builds one request object. A text jansson refuses (not UTF-8) would otherwise vanish from the
// body unnoticed, so it makes the whole dump fail instead.
struct Body {
    // Owned here and released with the Body. If it could not be created, the first add() fails and
    // clears complete.
    JsonPtr object{json_object()};
    // Once false it stays false: no later add() sets it back, so one refused member spoils the
    // whole body.
    bool complete = true;

    void add(const char* key, const std::string& value) {
        // json_stringn returns null for text that is not UTF-8, and json_object_set_new refuses
        // null, so this single test covers both steps. An empty value is no failure and is written
        // as "".
        if (json_object_set_new(object.get(), key, json_stringn(value.data(), value.size())) != 0) complete = false;
    }
    // Replaces text with the dump; a failed dump leaves it as it was.
    int finish(std::string& text) const {
        // The status is the same as on success. A caller can notice the failure only by finding
        // text unchanged, which is easiest when it passes an empty string.
        if (!complete) return HSRestApi::kOk;
        std::string dumped = json::dump(object.get());
        if (!dumped.empty()) text = std::move(dumped);
        return HSRestApi::kOk;
    }
};

// json_object_get gives null for a missing key; that null goes straight to toUint64(), which
// decides the value such a member gets.
uint64_t number(const json_t* object, const char* key) {
    return json::toUint64(json_object_get(object, key));
}

// Counts nothing but the JSON literal true: a missing member, the number 1 and the string "true"
// all read as false.
bool flag(const json_t* object, const char* key) { return json_is_true(json_object_get(object, key)); }

// Parses text and checks the record's key; null when decoding must stop with 3.
JsonPtr openAnswer(const std::string& text, const char* marker) {
    json_error_t error{};
    JsonPtr root = json::parse(text, error);
    if (!root) {
        hs_warning(nullptr, "%s %s: parse failed, str: %s, error on line(%d): %s", HSRestApi::kLogPrefix,
                   "convert", text.c_str(), error.line, error.text);
        return nullptr;
    }
    // Only the presence of the key counts, so "token": null passes. A root that is an array has no
    // keys and stops here too. Unlike a parse failure, this case is not logged.
    if (!json_object_get(root.get(), marker)) return nullptr;
    return root;
}

std::string num(uint64_t value) { return HSUtils::uint64ToString(value); }

// A token is not written to logs; an empty one stays empty so a cleared record reads as such.
std::string masked(const std::string& secret) { return secret.empty() ? secret : "***"; }

} // namespace

int parseArray(const json_t* object, const char* key, std::vector<std::string>& list) {
    const json_t* array = json_object_get(object, key);
    // This test also covers a missing key and an object that is itself null or of another kind,
    // because json_object_get then returns null.
    if (!json_is_array(array)) return 1;
    size_t index;
    const json_t* element;
    json_array_foreach(array, index, element) {
        // Appends to whatever list already holds: ["a", 1, "b"] adds a and b. The stored length is
        // used, so the text is not measured up to a terminator.
        if (json_is_string(element)) list.emplace_back(json_string_value(element), json_string_length(element));
    }
    return 0;
}

// Like the other encoders here, collects the members in a Body in record order and lets finish()
// make the text. The keys are what the service reads, so they must stay as they are even if a
// field is renamed.
int HSRestApi::convert(const HSRestAppLoginReq& request, std::string& text) {
    Body body;
    body.add("username", request.username);
    body.add("password", request.password);
    body.add("userAgent", request.userAgent);
    body.add("deviceSn", request.deviceSn);
    body.add("serverAddress", request.serverAddress);
    // Left out when empty, so the service sees no such key; the members above are sent even when
    // empty.
    if (!request.intranet.empty()) body.add("intranet", request.intranet);
    return body.finish(text);
}

// The sign-in without an account: no user name or password, otherwise the same members and the
// same rule for intranet.
int HSRestApi::convert(const HSRestAppAnonymousLoginReq& request, std::string& text) {
    Body body;
    body.add("userAgent", request.userAgent);
    body.add("deviceSn", request.deviceSn);
    body.add("serverAddress", request.serverAddress);
    if (!request.intranet.empty()) body.add("intranet", request.intranet);
    return body.finish(text);
}

// The keys of the two locate bodies are written with underscores, unlike those of the sign-in
// bodies.
int HSRestApi::convert(const RestLocateReq& request, std::string& text) {
    Body body;
    body.add("guid", request.guid);
    body.add("user_name", request.user_name);
    body.add("ip_addr", request.ip_addr);
    body.add("test_ip", request.test_ip);
    return body.finish(text);
}

int HSRestApi::convert(const RestLocateAnonymousReq& request, std::string& text) {
    Body body;
    body.add("guid", request.guid);
    // Sent as a JSON string, with quotes, although the name suggests a number; this member takes
    // the place of user_name in the request above.
    body.add("numeric_id", request.numeric_id);
    body.add("ip_addr", request.ip_addr);
    body.add("test_ip", request.test_ip);
    return body.finish(text);
}

// Both members are written in every case, an empty one as "", so the body does not show whether
// the caller filled them in.
int HSRestApi::convert(const HSRestPasswordReq& request, std::string& text) {
    Body body;
    body.add("password", request.password);
    body.add("originalPassword", request.originalPassword);
    return body.finish(text);
}

// The record serves both directions: this overload writes it, and the one taking text first reads
// it back from an answer.
int HSRestApi::convert(const HSRestUserDisplayName& request, std::string& text) {
    Body body;
    body.add("displayName", request.displayName);
    return body.finish(text);
}

namespace {

// The service and organisation fields both sign-in answers carry.
template <typename Answer> void readServiceFields(const json_t* o, Answer& a) {
    // Works for any Answer that has these fields under these names; a type lacking one fails to
    // compile. A field added here must therefore be added to both sign-in records.
    json::readString(o, "vantrelVersion", a.vantrelVersion);
    json::readString(o, "customizedH5UrlPrefix", a.customizedH5UrlPrefix);
    json::readString(o, "fileDownloadUrlPrefix", a.fileDownloadUrlPrefix);
    json::readString(o, "zoneId", a.zoneId);
    json::readString(o, "zoneName", a.zoneName);
    json::readString(o, "agentUserName", a.agentUserName);
    a.agentId = number(o, "agentId");
    json::readString(o, "org", a.org);
    a.orgId = number(o, "orgId");
    json::readString(o, "deptName", a.deptName);
    a.deptId = number(o, "deptId");
}

} // namespace

// Only "token" is required. On failure the function returns before it writes any field, so the
// record keeps its earlier content.
int HSRestApi::convert(const std::string& text, RestAppLoginResp& a) {
    JsonPtr root = openAnswer(text, "token");
    if (!root) return kFailed;
    // o is borrowed from root, so root must stay in scope until the last field has been read.
    const json_t* o = root.get();
    a.userId = number(o, "userId");
    json::readString(o, "token", a.token);
    json::readString(o, "username", a.username);
    json::readString(o, "displayName", a.displayName);
    json::readString(o, "orgPortAllocMode", a.orgPortAllocMode);
    a.orgPortCount = number(o, "orgPortCount");
    json::readString(o, "email", a.email);
    json::readString(o, "cellphone", a.cellphone);
    json::readString(o, "telephone", a.telephone);
    json::readString(o, "role", a.role);
    a.deviceId = number(o, "deviceId");
    json::readString(o, "callServiceToken", a.callServiceToken);
    json::readString(o, "callServiceUrl", a.callServiceUrl);
    // False when the service leaves the member out, which cannot be told apart from an explicit
    // false.
    a.everChangedPasswd = flag(o, "everChangedPasswd");
    readServiceFields(o, a);
    return kOk;
}

// The same pattern as the sign-in with an account, with "token" as the required key. It carries a
// device name and has no user name, contact, role or port members.
int HSRestApi::convert(const std::string& text, RestAppAnonymousLoginResp& a) {
    JsonPtr root = openAnswer(text, "token");
    if (!root) return kFailed;
    const json_t* o = root.get();
    a.userId = number(o, "userId");
    json::readString(o, "token", a.token);
    json::readString(o, "displayName", a.displayName);
    a.deviceId = number(o, "deviceId");
    json::readString(o, "deviceName", a.deviceName);
    json::readString(o, "callServiceToken", a.callServiceToken);
    json::readString(o, "callServiceUrl", a.callServiceUrl);
    readServiceFields(o, a);
    return kOk;
}

// Recognises an error body by "errorCode". An answer without that key gives kFailed, which lets a
// caller tell an error body from other JSON.
int HSRestApi::convert(const std::string& text, HSRestError& a) {
    JsonPtr root = openAnswer(text, "errorCode");
    if (!root) return kFailed;
    a.errorCode = number(root.get(), "errorCode");
    json::readString(root.get(), "errorInfo", a.errorInfo);
    // The result is ignored on purpose of the format: args is optional and its absence is no
    // failure. Entries are appended, so a reused record would still hold the earlier ones.
    parseArray(root.get(), "args", a.args);
    return kOk;
}

// Needs "displayName" to be present, though not to be a string.
int HSRestApi::convert(const std::string& text, HSRestUserDisplayName& a) {
    JsonPtr root = openAnswer(text, "displayName");
    if (!root) return kFailed;
    json::readString(root.get(), "displayName", a.displayName);
    return kOk;
}

// Needs "id"; the remaining members may be missing. Counts, times and ids all go through number(),
// texts through readString().
int HSRestApi::convert(const std::string& text, RestUser& a) {
    JsonPtr root = openAnswer(text, "id");
    if (!root) return kFailed;
    const json_t* o = root.get();
    a.id = number(o, "id");
    json::readString(o, "name", a.name);
    // Kept in the record, but toString() does not print it.
    json::readString(o, "password", a.password);
    a.passwordModifiedByUser = flag(o, "passwordModifiedByUser");
    json::readString(o, "displayName", a.displayName);
    json::readString(o, "email", a.email);
    json::readString(o, "telephone", a.telephone);
    json::readString(o, "cellphone", a.cellphone);
    json::readString(o, "description", a.description);
    a.status = number(o, "status");
    a.createTime = number(o, "createTime");
    a.lastModifiedTime = number(o, "lastModifiedTime");
    a.version = number(o, "version");
    json::readString(o, "role", a.role);
    a.orgId = number(o, "orgId");
    json::readString(o, "orgShortName", a.orgShortName);
    a.agentId = number(o, "agentId");
    json::readString(o, "agentShortName", a.agentShortName);
    a.deptId = number(o, "deptId");
    json::readString(o, "deptShortName", a.deptShortName);
    a.confRoomMaxCapacity = number(o, "confRoomMaxCapacity");
    a.confRoomCount = number(o, "confRoomCount");
    a.confRoomTotalCapacity = number(o, "confRoomTotalCapacity");
    return kOk;
}

// "err_code" must be present in a successful answer as well. Its value is not judged here: kOk
// means only that the answer was decoded, so the caller still has to check a.err_code.
int HSRestApi::convert(const std::string& text, RestLocateResp& a) {
    JsonPtr root = openAnswer(text, "err_code");
    if (!root) return kFailed;
    const json_t* o = root.get();
    a.err_code = number(o, "err_code");
    json::readString(o, "err_info", a.err_info);
    json::readString(o, "more_info", a.more_info);
    json::readString(o, "guid", a.guid);
    json::readString(o, "domain_id", a.domain_id);
    json::readString(o, "zone_id", a.zone_id);
    json::readString(o, "zone_address", a.zone_address);
    // Stays a text; it is not turned into a bool.
    json::readString(o, "is_private", a.is_private);
    return kOk;
}

// The log form leaves out password and passwordModifiedByUser. A new field appears in logs only
// when it is added here.
std::string RestUser::toString() const {
    return "RestUser[id:" + num(id) + ", name:" + name + ", displayName:" + displayName + ", email:" + email +
           ", telephone:" + telephone + ", cellphone:" + cellphone + ", description:" + description +
           ", status:" + num(status) + ", createTime:" + num(createTime) +
           ", lastModifiedTime:" + num(lastModifiedTime) + ", version:" + num(version) + ", role:" + role +
           ", orgId:" + num(orgId) + ", orgShortName:" + orgShortName + ", agentId:" + num(agentId) +
           ", agentShortName:" + agentShortName + ", deptId:" + num(deptId) + ", deptShortName:" + deptShortName +
           ", confRoomMaxCapacity:" + num(confRoomMaxCapacity) + ", confRoomCount:" + num(confRoomCount) +
           ", confRoomTotalCapacity:" + num(confRoomTotalCapacity) + "]";
}

// The token is shown only as "***" through masked(). The call service token and URL and
// everChangedPasswd are left out altogether; a further secret field needs the same care.
std::string RestAppLoginResp::toString() const {
    return "RestAppLoginResp[userId:" + num(userId) + ", token:" + masked(token) + ", username:" + username +
           ", displayName:" + displayName + ", orgPortAllocMode:" + orgPortAllocMode +
           ", orgPortCount:" + num(orgPortCount) + ", email:" + email + ", cellphone:" + cellphone +
           ", telephone:" + telephone + ", role:" + role + ", deviceId:" + num(deviceId) +
           ", vantrelVersion: " + vantrelVersion + ", customizedH5UrlPrefix:" + customizedH5UrlPrefix +
           ", fileDownloadUrlPrefix:" + fileDownloadUrlPrefix + ", zoneId:" + zoneId + ", zoneName:" + zoneName +
           ", agentUserName:" + agentUserName + ", agentId:" + num(agentId) + ", org:" + org +
           ", orgId:" + num(orgId) + ", deptName:" + deptName + ", deptId:" + num(deptId) + "]";
}

// Follows the same rule: token masked, call service token and URL left out.
std::string RestAppAnonymousLoginResp::toString() const {
    return "RestAppAnonymousLoginResp[userId:" + num(userId) + ", token:" + masked(token) +
           ", displayName:" + displayName + ", deviceId:" + num(deviceId) + ", deviceName:" + deviceName +
           ", vantrelVersion:" + vantrelVersion + ", customizedH5UrlPrefix:" + customizedH5UrlPrefix +
           ", fileDownloadUrlPrefix:" + fileDownloadUrlPrefix + ", zoneId:" + zoneId + ", zoneName:" + zoneName +
           ", agentUserName:" + agentUserName + ", agentId:" + num(agentId) + ", org:" + org +
           ", orgId:" + num(orgId) + ", deptName:" + deptName + ", deptId:" + num(deptId) + "]";
}

// Prints each of the fields the decoder fills, with nothing masked.
std::string RestLocateResp::toString() const {
    return "RestLocateResp[err_code:" + num(err_code) + ", err_info:" + err_info + ", more_info:" + more_info +
           ", guid:" + guid + ", domain_id:" + domain_id + ", zone_id:" + zone_id +
           ", zone_address:" + zone_address + ", is_private:" + is_private + "]";
}

} // namespace hs::engine

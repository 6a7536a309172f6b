// Server records: constructors set the method; decoding and params reading defer to the codec.
#include "MsgServer.h"

#include "HSRestApi.h"
#include "JsonHelpers.h"
#include "LogCore.h"

namespace hs::engine {

// Gives each server record its method name on construction and reads single values out of a
// reply's params. Those stay JSON text, so each getter works from the text again and no parsed
// tree is shared between calls. The getters that defer to the codec start from an empty or zero
// value, which is what the caller gets if nothing is filled in.
MsgServerCtrl::MsgServerCtrl() {
    setMethod("ctrl");
}

std::string MsgServerCtrl::getStringParam(const std::string& key) const {
    std::string value;
    HSRestApi::extractStringParams(params, key, value);
    return value;
}

std::string MsgServerCtrl::optionalStringParam(const std::string& key) const {
    // Most replies carry no params at all, and most params lack the key: look before parsing.
    if (params.find('"' + key + '"') == std::string::npos) return {};
    // The text search is only a filter: for the key what, {"a":{"what":"x"}} passes it, yet the
    // top-level lookup finds nothing and the result is empty.
    json_error_t error;
    json::JsonPtr root = json::parse(params, error);
    // The member is borrowed from root, so its text is copied out before root is released.
    const json_t* member = root ? json_object_get(root.get(), key.c_str()) : nullptr;
    return json_is_string(member) ? std::string(json_string_value(member), json_string_length(member))
                                  : std::string();
}

uint64_t MsgServerCtrl::getIntParam(const std::string& key) const {
    hs_log(nullptr, HS_LOG_LEVEL_DEBUG, "getIntParam params %s, key %s ", params.c_str(), key.c_str());
    uint64_t value = 0;
    HSRestApi::extractIntParams(params, key, value);
    return value;
}

std::map<std::string, std::string> MsgServerCtrl::getStringDict(const std::string& key) const {
    std::map<std::string, std::string> values;
    HSRestApi::extractDictParams(params, key, values);
    return values;
}

MsgServerMeta::MsgServerMeta() {
    setMethod("meta");
}

int MsgServerMeta::parseFromString(const std::string& text) {
    return HSRestApi::convert(text, this);
}

MsgServerData::MsgServerData() {
    setMethod("data");
}

int MsgServerData::parseFromString(const std::string& text) {
    return HSRestApi::convert(text, this);
}

MsgServerPres::MsgServerPres() {
    setMethod("pres");
}

MsgServerInfo::MsgServerInfo() {
    setMethod("info");
}

} // namespace hs::engine

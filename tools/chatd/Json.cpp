// jansson helpers of the chat service.
#include "tools/chatd/Json.h"

namespace chatd {

Member readString(const json_t* object, const char* key, std::string& out) {
    const json_t* member = json_object_get(object, key);
    if (!member) return Member::absent;
    if (!json_is_string(member)) return Member::wrongType;
    out.assign(json_string_value(member), json_string_length(member));
    return Member::present;
}

Member readInteger(const json_t* object, const char* key, long long& out) {
    const json_t* member = json_object_get(object, key);
    if (!member) return Member::absent;
    if (!json_is_integer(member)) return Member::wrongType;
    out = json_integer_value(member);
    return Member::present;
}

Member readBoolean(const json_t* object, const char* key, bool& out) {
    const json_t* member = json_object_get(object, key);
    if (!member) return Member::absent;
    if (!json_is_boolean(member)) return Member::wrongType;
    out = json_is_true(member);
    return Member::present;
}

JsonPtr parseJson(std::string_view text, std::string& error) {
    json_error_t reason{};
    JsonPtr json(json_loadb(text.data(), text.size(), 0, &reason));
    if (!json)
        error = std::string(reason.text) + " (line " + std::to_string(reason.line) + ", column " +
                std::to_string(reason.column) + ")";
    return json;
}

std::string dumpJson(const json_t* json) {
    std::unique_ptr<char, decltype(&free)> text(json_dumps(json, JSON_COMPACT), &free);
    return text ? std::string(text.get()) : std::string();
}

void setMember(json_t* object, const char* key, json_t* value) {
    if (value) json_object_set_new(object, key, value);
}

} // namespace chatd

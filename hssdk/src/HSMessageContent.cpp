// The content JSON of chat messages and the time texts of sent messages.
#include "HSMessageContent.h"

#include "JsonHelpers.h"

#include <jansson.h>

#include <cstdio>

namespace hs::engine {

std::string makeMessageContent(const std::string& data, const char* type) {
    json::JsonPtr object(json_object());
    if (!object) return {};
    // json_stringn refuses text that is not UTF-8: the caller then sends the plain text.
    json_t* dataValue = json_stringn(data.data(), data.size());
    if (!dataValue) return {};
    if (json_object_set_new(object.get(), "data", dataValue) != 0) return {};
    if (json_object_set_new(object.get(), "data_version", json_integer(kTextContentVersion)) != 0) return {};
    if (json_object_set_new(object.get(), "type", json_string(type)) != 0) return {};
    return json::dump(object.get());
}

bool readMessageContent(const std::string& text, HSTXTMessage& out, bool& hasData) {
    hasData = false;
    json_error_t error;
    json::JsonPtr root = json::parse(text, error);
    if (!root || !json_is_object(root.get())) return false;
    const json_t* type = json_object_get(root.get(), "type");
    if (!json_is_string(type)) return false;
    out.type = json_string_value(type);
    const json_t* version = json_object_get(root.get(), "data_version");
    out.data_version = json_is_integer(version) ? json::toInt32(version) : 0;
    const json_t* data = json_object_get(root.get(), "data");
    if (json_is_string(data)) {
        out.data.assign(json_string_value(data), json_string_length(data));
        hasData = true;
    }
    return true;
}

std::string timestamp_to_rfc3339_string(time_t seconds) {
    struct tm calendar {};
    if (!gmtime_r(&seconds, &calendar)) return {};
    char text[64]; // room for any year; the text is 20 characters up to the year 9999
    std::snprintf(text, sizeof(text), "%4d-%02d-%02dT%02d:%02d:%02dZ", calendar.tm_year + 1900,
                  calendar.tm_mon + 1, calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
    return text;
}

std::string timestamp_to_rfc3339_cst_string(time_t seconds) {
    return timestamp_to_rfc3339_string(seconds);
}

} // namespace hs::engine

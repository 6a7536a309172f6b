// Builders of the chat service's outgoing texts.
#include "tools/chatd/ServerTexts.h"

#include "tools/chatd/Tokens.h"

namespace chatd {

std::string serverText(const char* kind, JsonPtr body) {
    JsonPtr message(json_object());
    json_object_set_new(message.get(), kind, body.release());
    return dumpJson(message.get());
}

std::string ctrlText(const std::string& id, const std::string& topic, int code, const std::string& text,
                     JsonPtr params) {
    JsonPtr body(json_object());
    if (!id.empty()) setString(body.get(), "id", id);
    if (!topic.empty()) setString(body.get(), "topic", topic);
    setInteger(body.get(), "code", code);
    setString(body.get(), "text", text);
    if (params) json_object_set_new(body.get(), "params", params.release());
    setString(body.get(), "ts", timestampNow());
    return serverText("ctrl", std::move(body));
}

} // namespace chatd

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
    return ctrlTextAt(id, topic, code, text, std::move(params), timestampNow());
}

std::string ctrlTextAt(const std::string& id, const std::string& topic, int code, const std::string& text,
                       JsonPtr params, const std::string& ts) {
    JsonPtr body(json_object());
    if (!id.empty()) setString(body.get(), "id", id);
    if (!topic.empty()) setString(body.get(), "topic", topic);
    setInteger(body.get(), "code", code);
    setString(body.get(), "text", text);
    if (params) json_object_set_new(body.get(), "params", params.release());
    setString(body.get(), "ts", ts);
    return serverText("ctrl", std::move(body));
}

std::string acceptedText(const std::string& id, const std::string& topic, long long seq, const std::string& ts) {
    std::string out;
    out.reserve(96 + id.size() + topic.size() + ts.size());
    JsonObjectText text(out);
    text.object("ctrl");
    if (!id.empty()) text.string("id", id);
    if (!topic.empty()) text.string("topic", topic);
    text.integer("code", 202).string("text", "accepted");
    text.object("params").integer("seq", seq).close();
    text.string("ts", ts).close().close();
    return out;
}

} // namespace chatd

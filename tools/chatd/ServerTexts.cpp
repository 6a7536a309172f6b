// Builders of the chat service's outgoing texts.
#include "tools/chatd/ServerTexts.h"

#include "tools/chatd/Tokens.h"

namespace chatd {

std::string serverText(const char* kind, JsonPtr body) {
    JsonPtr message(json_object());
    json_object_set_new(message.get(), kind, body.release());
    return dumpJson(message.get());
}

std::string metaText(const std::string& id, const std::string& topic, const char* part, JsonPtr value) {
    JsonPtr meta(json_object());
    setString(meta.get(), "id", id);
    setString(meta.get(), "topic", topic);
    setString(meta.get(), "ts", timestampNow());
    json_object_set_new(meta.get(), part, value.release());
    return serverText("meta", std::move(meta));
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

namespace {

// Appends the member `name` (its key, quoted, and the colon) with `value` and a comma; a value
// jansson refuses is left out with its key, as jansson leaves it out.
void appendMember(std::string& out, std::string_view name, std::string_view value) {
    const std::size_t mark = out.size();
    out += name;
    if (appendJsonString(out, value))
        out.push_back(',');
    else
        out.resize(mark);
}

} // namespace

// Written with plain appends: the answer of every publication, on the service's busiest path.
std::string acceptedText(const std::string& id, const std::string& topic, long long seq,
                         const std::string& ts) {
    std::string out;
    out.reserve(96 + id.size() + topic.size() + ts.size());
    out += "{\"ctrl\":{";
    if (!id.empty()) appendMember(out, "\"id\":", id);
    if (!topic.empty()) appendMember(out, "\"topic\":", topic);
    out += "\"code\":202,\"text\":\"accepted\",\"params\":{\"seq\":";
    out += std::to_string(seq);
    out += "},";
    appendMember(out, "\"ts\":", ts);
    out.back() = '}'; // the comma after the last member
    out += "}";
    return out;
}

} // namespace chatd

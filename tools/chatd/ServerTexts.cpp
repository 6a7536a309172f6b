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

namespace {

// A JSON string as jansson's compact dump writes it: quotes, backslashes and control characters
// escaped (the usual short forms, else \u00XX), everything else as it stands. The texts are
// valid UTF-8: they were read by jansson, which takes nothing else.
void appendJsonString(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    out.push_back('"');
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

} // namespace

std::string acceptedText(const std::string& id, const std::string& topic, long long seq, const std::string& ts) {
    std::string out;
    out.reserve(96 + id.size() + topic.size() + ts.size());
    out += "{\"ctrl\":{";
    if (!id.empty()) {
        out += "\"id\":";
        appendJsonString(out, id);
        out.push_back(',');
    }
    if (!topic.empty()) {
        out += "\"topic\":";
        appendJsonString(out, topic);
        out.push_back(',');
    }
    out += "\"code\":202,\"text\":\"accepted\",\"params\":{\"seq\":";
    out += std::to_string(seq);
    out += "},\"ts\":";
    appendJsonString(out, ts);
    out += "}}";
    return out;
}

} // namespace chatd

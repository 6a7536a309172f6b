// The texts the chat service sends: one JSON object whose only key names the kind ("ctrl",
// "meta", "data", "pres", "info") and whose value holds the fields.
#pragma once

#include "tools/chatd/Json.h"

#include <string>

namespace chatd {

// {"<kind>": body}; the body is taken over.
std::string serverText(const char* kind, JsonPtr body);

// {"meta": {"id", "topic", "ts", <part>: value}}; the value is taken over.
std::string metaText(const std::string& id, const std::string& topic, const char* part, JsonPtr value);
// {"ctrl": {"id", "topic", "code", "text", "params", "ts"}}: "id" and "topic" only when not
// empty, "params" only when given (taken over).
std::string ctrlText(const std::string& id, const std::string& topic, int code, const std::string& text,
                     JsonPtr params = nullptr);
// The same with the given "ts".
std::string ctrlTextAt(const std::string& id, const std::string& topic, int code, const std::string& text,
                       JsonPtr params, const std::string& ts);
// The answer to every accepted publication: the very text of ctrlTextAt(id, topic, 202,
// "accepted", {"seq": seq}, ts), written directly rather than built and dumped by jansson.
std::string acceptedText(const std::string& id, const std::string& topic, long long seq,
                         const std::string& ts);

} // namespace chatd

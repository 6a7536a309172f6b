// Key-value assignment of a chat row: each known key sets its field after a check of the value's
// kind; an unknown key or a wrong kind throws std::invalid_argument, as the platform reports a
// programming error.
#include "app/chat/MessageModel.h"

#include <stdexcept>

namespace {

// Tests the pointer, not the text, so an empty string is accepted; the key is passed only to name
// the field in the error.
std::string text(const std::string& key, const pf::Value& value) {
    if (const std::string* s = value.asString()) return *s;
    throw std::invalid_argument("MessageModel: \"" + key + "\" needs a text");
}

// Zero is a valid number here, since the test is for presence: type 0 comes through as kOwn.
std::int64_t integer(const std::string& key, const pf::Value& value) {
    if (auto i = value.asInteger()) return *i;
    throw std::invalid_argument("MessageModel: \"" + key + "\" needs a number");
}

} // namespace

// A bad entry throws out of the constructor, so the caller gets no half-filled row.
std::shared_ptr<MessageModel> MessageModel::messageModelWithDict(const pf::Dictionary& dict) {
    return std::make_shared<MessageModel>(dict);
}

// Overlays the entries on the current fields: a field whose key is absent keeps its value, and a
// throw midway leaves the entries already visited assigned.
void MessageModel::initWithDict(const pf::Dictionary& dict) {
    for (const auto& [key, value] : dict) {
        if (key == "hiddenTime") {
            const auto b = value.asBool();
            // Tests whether the value is a flag at all; a stored false passes and is assigned
            // below.
            if (!b) throw std::invalid_argument("MessageModel: \"hiddenTime\" needs a flag");
            hiddenTime = *b;
        } else if (key == "type") {
            type = static_cast<std::int32_t>(integer(key, value));
        } else if (key == "msgType") {
            msgType = static_cast<std::uint64_t>(integer(key, value));
        } else if (key == "content") {
            content = text(key, value);
        } else if (key == "time") {
            time = text(key, value);
        } else if (key == "seq") {
            seq = text(key, value);
        } else if (key == "from") {
            from = text(key, value);
        } else if (key == "groupId") {
            groupId = text(key, value);
        } else if (key == "name") {
            name = text(key, value);
        } else if (key == "receiveName") {
            receiveName = text(key, value);
        } else if (key == "imagUrl") {
            imagUrl = text(key, value);
        } else {
            // A "status" key ends here too, so that field has to be set directly on the model.
            throw std::invalid_argument("MessageModel: no field named \"" + key + "\"");
        }
    }
}

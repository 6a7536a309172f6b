// Reading and writing the file of the chat service's conversations.
#include "tools/chatd/TopicFile.h"

#include "tools/chatd/Json.h"
#include "tools/chatd/StoreInput.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace chatd {

namespace {

// When appendJsonString reports failure, an empty JSON string is added, so the key written just
// before still has a value.
void appendString(std::string& out, std::string_view text) {
    if (!appendJsonString(out, text)) out += "\"\""; // texts the service took are all valid
}

// Starts with a comma, so it can only follow a member already written in the same object. The key
// goes out unescaped and must therefore be a plain literal.
void appendMember(std::string& out, const char* key, std::string_view text) {
    out += ",\"";
    out += key;
    out += "\":";
    appendString(out, text);
}

// The same for numbers, which stand unquoted; readCount takes them back.
void appendMember(std::string& out, const char* key, long long value) {
    out += ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
}

// Reads the string members of `object` named by `keys` into `out`, in order.
bool readStrings(const json_t* object, std::initializer_list<std::pair<const char*, std::string*>> members,
                 std::string& error) {
    // Stops at the first member that fails, leaving those after it untouched. An absent member
    // fails just like one of another type.
    for (const auto& [key, out] : members)
        if (readString(object, key, *out) != Member::present) {
            error = std::string("\"") + key + "\" is not a string";
            return false;
        }
    return true;
}

// Reads a required whole number from 0 to INT_MAX. The range is checked on the long long, before
// the cast could change the value; on failure `out` keeps what it had.
bool readCount(const json_t* object, const char* key, int& out, std::string& error) {
    long long value = 0;
    if (readInteger(object, key, value) != Member::present || value < 0 || value > INT_MAX) {
        error = std::string("\"") + key + "\" is not a count";
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// Fills topic.members from the list. A missing list is refused like one of the wrong type, while
// an empty one passes.
bool readMembers(const json_t* list, Topic& topic, std::string& error) {
    if (!json_is_array(list)) return (error = "\"members\" is not a list", false);
    size_t index = 0;
    const json_t* item = nullptr;
    json_array_foreach(list, index, item) {
        Subscriber member;
        // Each reader sets `error` when it fails, so an `error` still empty here means that the
        // item was not an object.
        if (!json_is_object(item) ||
            !readStrings(item,
                         {{"user", &member.uid}, {"created", &member.created}, {"updated", &member.updated}},
                         error) ||
            !readCount(item, "read", member.read, error) || !readCount(item, "recv", member.recv, error))
            return (error =
                        "member " + std::to_string(index) + ": " + (error.empty() ? "not an object" : error),
                    false);
        // emplace inserts nothing when the id is already there, which is how a repeat shows: the
        // same user at indexes 0 and 1 ends with "member 1: a bad or repeated user id".
        if (!TopicStore::isUserName(member.uid) || !topic.members.emplace(member.uid, member).second)
            return (error = "member " + std::to_string(index) + ": a bad or repeated user id", false);
    }
    return true;
}

// Needs topic.seq to be read already, since each message's number is checked against it.
bool readMessages(const json_t* list, Topic& topic, std::string& error) {
    if (!json_is_array(list)) return (error = "\"messages\" is not a list", false);
    size_t index = 0;
    const json_t* item = nullptr;
    json_array_foreach(list, index, item) {
        StoredMessage message;
        std::string content;
        const bool read = json_is_object(item) &&
                          readStrings(item, {{"from", &message.from}, {"ts", &message.ts}}, error) &&
                          readCount(item, "seq", message.seq, error);
        if (!read)
            return (error =
                        "message " + std::to_string(index) + ": " + (error.empty() ? "not an object" : error),
                    false);
        // Ascending and within the topic's numbering, as the service keeps them.
        const int previous = topic.messages.empty() ? 0 : topic.messages.back().seq;
        // With topic.seq 5, the numbers 2 and 5 pass, while 2 and 2, or a 6, are refused. The
        // first message is compared with 0, so numbering starts at 1 or later. Lookups by binary
        // search over the messages rely on this order.
        if (message.seq <= previous || message.seq > topic.seq)
            return (error = "message " + std::to_string(index) + ": seq " + std::to_string(message.seq) +
                            " is out of order",
                    false);
        // Content may be absent, unlike the other fields: the message is then kept without it, and
        // topicsText leaves the member out again.
        const Member hasContent = readString(item, "content", content);
        if (hasContent == Member::wrongType)
            return (error = "message " + std::to_string(index) + ": \"content\" is not a string", false);
        // Kept in its JSON form, so that writers can append it without escaping it again.
        if (hasContent == Member::present) message.content = jsonStringPart(content);
        topic.messages.push_back(std::move(message));
    }
    return true;
}

// The order of the reads matters: "seq" comes before the messages that are checked against it.
// After a failure the topic may be partly filled, and readTopics drops it.
bool readTopic(const json_t* object, Topic& topic, std::string& error) {
    std::string kind;
    if (!json_is_object(object)) return (error = "not an object", false);
    if (!readStrings(object,
                     {{"key", &topic.key},
                      {"kind", &kind},
                      {"fn", &topic.fn},
                      {"created", &topic.created},
                      {"updated", &topic.updated}},
                     error) ||
        !readCount(object, "seq", topic.seq, error) || !readCount(object, "clearId", topic.clearId, error) ||
        !readMembers(json_object_get(object, "members"), topic, error) ||
        !readMessages(json_object_get(object, "messages"), topic, error))
        return false;
    // The kind has to be set before checkTopicNames, which chooses its rules by it.
    if (kind == "group")
        topic.kind = TopicKind::group;
    else if (kind == "personal")
        topic.kind = TopicKind::personal;
    else
        return (error = "\"kind\" is neither \"group\" nor \"personal\"", false);
    return checkTopicNames(topic, error);
}

// `what` continues the sentence after the path, so callers pass a phrase such as "cannot be read:
// ...".
Error fileError(const std::string& path, const std::string& what, int code) {
    return Error{code, "chatd: the store " + path + " " + what};
}

} // namespace

bool checkTopicNames(const Topic& topic, std::string& error) {
    if (topic.kind == TopicKind::group) {
        if (!TopicStore::isGroupName(topic.key))
            return (error = "\"" + topic.key + "\" is no group's name", false);
        return true;
    }
    // Its key is made of the two sides' ids, and only they may be its members (one side may have
    // left).
    const size_t colon = topic.key.find(':', 4);
    // The search for the colon starts at 4 to skip the one that ends "p2p:". In "p2p:x:y" it is
    // found at 5, so a is one character from 4, "x", and b is the rest, "y". Without a second
    // colon both are empty.
    const std::string a = topic.key.substr(0, 4) == "p2p:"
                              ? topic.key.substr(4, colon == std::string::npos ? 0 : colon - 4)
                              : std::string();
    const std::string b = colon == std::string::npos ? std::string() : topic.key.substr(colon + 1);
    // Building the key again from both sides must give the same text, so a key in any form other
    // than personalKey's is refused.
    bool sound =
        TopicStore::isUserName(a) && TopicStore::isUserName(b) && topic.key == TopicStore::personalKey(a, b);
    for (const auto& [uid, member] : topic.members)
        sound = sound && (uid == a || uid == b);
    if (!sound) return (error = "\"" + topic.key + "\" is no person-to-person topic of its members", false);
    return true;
}

// Writes every member that readTopic requires, under the same names, so the two must be changed
// together.
std::string topicsText(const TopicStore& store) {
    std::string out = "{\"topics\":[";
    bool firstTopic = true;
    for (const auto& [key, topic] : store.topics()) {
        out += firstTopic ? "\n{" : ",\n{";
        firstTopic = false;
        out += "\"key\":";
        appendString(out, key);
        appendMember(out, "kind", topic.kind == TopicKind::group ? "group" : "personal");
        appendMember(out, "fn", topic.fn);
        appendMember(out, "created", topic.created);
        appendMember(out, "updated", topic.updated);
        appendMember(out, "seq", topic.seq);
        appendMember(out, "clearId", topic.clearId);
        out += ",\"members\":[";
        for (const auto& [uid, member] : topic.members) {
            // The last character tells whether a comma is needed: '[' before the first element,
            // '}' after any other. The messages below do the same.
            out += out.back() == '[' ? "{\"user\":" : ",{\"user\":";
            appendString(out, uid);
            appendMember(out, "created", member.created);
            appendMember(out, "updated", member.updated);
            appendMember(out, "read", member.read);
            appendMember(out, "recv", member.recv);
            out += '}';
        }
        out += "],\"messages\":[";
        for (const StoredMessage& message : topic.messages) {
            out += out.back() == '[' ? "{\"seq\":" : ",{\"seq\":";
            out += std::to_string(message.seq);
            appendMember(out, "from", message.from);
            appendMember(out, "ts", message.ts);
            if (message.content) {
                out += ",\"content\":";
                out += *message.content; // already in its JSON form
            }
            out += '}';
        }
        out += "]}";
    }
    // A store without topics gives an empty list, which readTopics accepts.
    out += "\n]}\n";
    return out;
}

// Topics enter the store one by one as they are read, so those before a faulty one stay in it.
Result<void> readTopics(std::string_view text, TopicStore& store) {
    std::string error;
    JsonPtr root = parseJson(text, error);
    // The messages here have no subject, because loadTopicFile puts the store's path in front of
    // them.
    if (!root) return Error{1, "is no JSON: " + error};
    // A root that is no object yields null here, and so gets the same error as a missing list.
    const json_t* topics = json_object_get(root.get(), "topics");
    if (!json_is_array(topics)) return Error{1, "has no list of topics"};
    size_t index = 0;
    const json_t* item = nullptr;
    json_array_foreach(topics, index, item) {
        Topic topic;
        if (!readTopic(item, topic, error)) return Error{1, "topic " + std::to_string(index) + ": " + error};
        // Copied because the topic is moved away before the error message may need its key.
        const std::string key = topic.key;
        if (!store.restore(std::move(topic)))
            return Error{1, "topic " + std::to_string(index) + ": \"" + key + "\" twice"};
    }
    return {};
}

Result<bool> loadTopicFile(const std::string& path, TopicStore& store, std::uint64_t maxBytes) {
    Result<int> opened = openStoreInput(path, maxBytes);
    if (!opened) return opened.error();
    const int fd = opened.value();
    // A negative descriptor in a successful result stands for no file, which is no error.
    if (fd < 0) return false; // nothing kept yet
    std::string text;
    char buffer[65536];
    ssize_t got = 0;
    // No more than the bound, should the file grow meanwhile.
    while (text.size() <= maxBytes &&
           ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)))
        if (got > 0) text.append(buffer, static_cast<size_t>(got));
    // errno is saved before close can change it. A loop ended by the size test leaves `got`
    // positive, so only a failed read counts as an error.
    const int readError = got < 0 ? errno : 0;
    ::close(fd);
    if (readError)
        return fileError(path, std::string("cannot be read: ") + std::strerror(readError), readError);
    // With a bound of 100, a file of 100 bytes is read to its end and accepted; at 101 the loop
    // stops and the text is refused before any of it is parsed.
    if (text.size() > maxBytes) return fileError(path, "grew past " + std::to_string(maxBytes) + " bytes", 1);
    Result<void> read = readTopics(text, store);
    if (!read) return fileError(path, read.error().message, 1);
    return true;
}

} // namespace chatd

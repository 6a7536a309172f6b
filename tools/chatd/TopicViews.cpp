// Builders of the descriptions and lists the chat service sends in meta and data messages.
#include "tools/chatd/TopicViews.h"

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/ServerTexts.h"

namespace chatd {

namespace {

JsonPtr defaultAccess(const char* auth) {
    JsonPtr access(json_object());
    setString(access.get(), "auth", auth);
    setString(access.get(), "anon", "N");
    return access;
}

JsonPtr topicCard(const Topic& topic, const std::string& viewer, const UserDirectory& users) {
    if (topic.kind == TopicKind::personal) return publicCard(users.find(topic.peerOf(viewer)));
    JsonPtr card(json_object());
    setString(card.get(), "fn", topic.fn);
    return card;
}

} // namespace

JsonPtr publicCard(const User* user) {
    JsonPtr card(json_object());
    if (!user) return card;
    setString(card.get(), "fn", user->fn);
    if (!user->photoData.empty() || !user->photoType.empty()) {
        JsonPtr photo(json_object());
        setString(photo.get(), "data", user->photoData);
        setString(photo.get(), "type", user->photoType);
        json_object_set_new(card.get(), "photo", photo.release());
    }
    return card;
}

JsonPtr describeMe(const User& user) {
    JsonPtr desc(json_object());
    setString(desc.get(), "created", user.created);
    setString(desc.get(), "updated", user.updated);
    json_object_set_new(desc.get(), "defacs", defaultAccess("JRWPAS").release());
    json_object_set_new(desc.get(), "public", publicCard(&user).release());
    JsonPtr hidden(json_object());
    setString(hidden.get(), "comment", user.comment);
    json_object_set_new(desc.get(), "private", hidden.release());
    return desc;
}

JsonPtr describeTopic(const Topic& topic, const std::string& viewer, const UserDirectory& users) {
    JsonPtr desc(json_object());
    setString(desc.get(), "created", topic.created);
    setString(desc.get(), "updated", topic.updated);
    json_object_set_new(desc.get(), "defacs", defaultAccess("JRWPS").release());
    setInteger(desc.get(), "seq", topic.seq);
    auto member = topic.members.find(viewer);
    setInteger(desc.get(), "read", member == topic.members.end() ? 0 : member->second.read);
    setInteger(desc.get(), "recv", member == topic.members.end() ? 0 : member->second.recv);
    json_object_set_new(desc.get(), "public", topicCard(topic, viewer, users).release());
    return desc;
}

JsonPtr listMembers(const Topic& topic, const UserDirectory& users, const OnlineTest& online) {
    JsonPtr list(json_array());
    for (const auto& [uid, subscriber] : topic.members) {
        JsonPtr element(json_object());
        setString(element.get(), "user", uid);
        setString(element.get(), "created", subscriber.created);
        setString(element.get(), "updated", subscriber.updated);
        json_object_set_new(element.get(), "online", json_boolean(online(uid)));
        setInteger(element.get(), "read", subscriber.read);
        setInteger(element.get(), "recv", subscriber.recv);
        json_object_set_new(element.get(), "public", publicCard(users.find(uid)).release());
        json_array_append_new(list.get(), element.release());
    }
    return list;
}

JsonPtr listTopicsOf(const std::vector<Topic*>& topics, const std::string& viewer, const UserDirectory& users,
                     const OnlineTest& connected) {
    JsonPtr list(json_array());
    for (const Topic* topic : topics) {
        const Subscriber& own = topic->members.at(viewer);
        JsonPtr element(json_object());
        setString(element.get(), "topic", topic->nameFor(viewer));
        setString(element.get(), "created", own.created);
        setString(element.get(), "updated", topic->updated);
        bool online = topic->kind == TopicKind::personal && connected(topic->peerOf(viewer));
        json_object_set_new(element.get(), "online", json_boolean(online));
        setInteger(element.get(), "seq", topic->seq);
        setInteger(element.get(), "read", own.read);
        setInteger(element.get(), "recv", own.recv);
        json_object_set_new(element.get(), "public", topicCard(*topic, viewer, users).release());
        json_array_append_new(list.get(), element.release());
    }
    return list;
}

bool profileFitsDelivery(const User& user) {
    return dumpJson(describeMe(user).get()).size() + kProfileEnvelopeBytes <= kMaxMessageBytes;
}

std::string profileTooLargeText() {
    return "profile too large: with what carries it, it would pass " + std::to_string(kMaxMessageBytes) +
           " bytes";
}

std::string dataText(const Topic& topic, const StoredMessage& message, const std::string& viewer) {
    JsonPtr data(json_object());
    setString(data.get(), "topic", topic.nameFor(viewer));
    setString(data.get(), "from", message.from);
    setString(data.get(), "ts", message.ts);
    setInteger(data.get(), "seq", message.seq);
    setString(data.get(), "content", message.content);
    return serverText("data", std::move(data));
}

} // namespace chatd

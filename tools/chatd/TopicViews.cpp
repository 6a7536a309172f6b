// Builders of the descriptions and lists the chat service sends in meta and data messages.
#include "tools/chatd/TopicViews.h"

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/ServerTexts.h"

namespace chatd {

namespace {

// The caller owns the tree; describeMe and describeTopic release it into json_object_set_new,
// which takes that reference over.
JsonPtr defaultAccess(const char* auth) {
    JsonPtr access(json_object());
    setString(access.get(), "auth", auth);
    setString(access.get(), "anon", "N");
    return access;
}

// For a personal topic the card depends on who looks: each side gets the other's. When the
// directory no longer has that account, find gives null and the card is an empty object.
JsonPtr topicCard(const Topic& topic, const std::string& viewer, const UserDirectory& users) {
    if (topic.kind == TopicKind::personal) return publicCard(users.find(topic.peerOf(viewer)));
    JsonPtr card(json_object());
    setString(card.get(), "fn", topic.fn);
    return card;
}

// A text of an account's card: a long one shared (a member list carries every member's card, each
// text up to the profile cap), a short one copied, which costs less than a part of its own.
JsonObjectText& writeCardText(JsonObjectText& card, std::string_view key, const JsonString& text) {
    // Measured on the raw text, not its JSON form: 1023 bytes are copied, 1024 are shared.
    constexpr std::size_t kSharedFrom = 1024;
    return text.text().size() < kSharedFrom ? card.string(key, text.text()) : card.shared(key, text.json());
}

// The members of publicCard, written into an open object of a SharedText.
JsonObjectText& writePublicCard(JsonObjectText& card, const User* user) {
    // The object is left open and empty for the caller to close, so an unknown account shows as an
    // empty card.
    if (!user) return card;
    writeCardText(card, "fn", user->fn);
    if (!user->photoData.empty() || !user->photoType.empty()) {
        // Opening "photo" nests within the same writer, so the type written through `card` lands
        // inside it, and the close that follows ends "photo", not the card.
        card.object("photo").shared("data", user->photoData.json());
        writeCardText(card, "type", user->photoType).close();
    }
    return card;
}

} // namespace

JsonPtr publicCard(const User* user) {
    JsonPtr card(json_object());
    if (!user) return card;
    setString(card.get(), "fn", user->fn.text());
    // Either text is enough to open "photo", and both members are then set. The test must stay the
    // same as in writePublicCard, or descriptions and lists would show different cards.
    if (!user->photoData.empty() || !user->photoType.empty()) {
        JsonPtr photo(json_object());
        setString(photo.get(), "data", user->photoData.text());
        setString(photo.get(), "type", user->photoType.text());
        json_object_set_new(card.get(), "photo", photo.release());
    }
    return card;
}

// profileFitsDelivery measures this very tree, so a field added here also lowers the largest
// profile that is accepted.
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
    // A viewer who is not a member gets 0 for both marks; appendTopicElement, by contrast,
    // requires membership.
    setInteger(desc.get(), "read", member == topic.members.end() ? 0 : member->second.read);
    setInteger(desc.get(), "recv", member == topic.members.end() ? 0 : member->second.recv);
    json_object_set_new(desc.get(), "public", topicCard(topic, viewer, users).release());
    return desc;
}

void appendMemberElement(SharedText& out, const std::string& uid, const Subscriber& member, const User* user,
                         bool online) {
    JsonObjectText element(out);
    element.string("user", uid).string("created", member.created).string("updated", member.updated);
    element.boolean("online", online).integer("read", member.read).integer("recv", member.recv);
    // "public" is opened and closed here whether or not there is an account, since writePublicCard
    // only fills it.
    writePublicCard(element.object("public"), user).close();
    element.close();
}

void appendTopicElement(SharedText& out, const Topic& topic, const std::string& viewer,
                        const UserDirectory& users, bool online) {
    // Throws std::out_of_range when the viewer is not a member, so callers must pass only topics
    // the viewer belongs to.
    const Subscriber& own = topic.members.at(viewer);
    JsonObjectText element(out);
    // "created" is the viewer's own membership time, while "updated" is the topic's.
    element.string("topic", topic.nameFor(viewer))
        .string("created", own.created)
        .string("updated", topic.updated);
    element.boolean("online", online)
        .integer("seq", topic.seq)
        .integer("read", own.read)
        .integer("recv", own.recv);
    element.object("public");
    if (topic.kind == TopicKind::personal)
        writePublicCard(element, users.find(topic.peerOf(viewer)));
    else
        element.string("fn", topic.fn);
    // The first close ends "public", the second the element.
    element.close().close();
}

bool profileFitsDelivery(const User& user) {
    // The dumped JSON is what counts, escapes included, and a sum of exactly kMaxMessageBytes
    // still fits.
    return dumpJson(describeMe(user).get()).size() + kProfileEnvelopeBytes <= kMaxMessageBytes;
}

std::string profileTooLargeText() {
    return "profile too large: with what carries it, it would pass " + std::to_string(kMaxMessageBytes) +
           " bytes";
}

// Only the topic name depends on the viewer: for a message between usrA and usrB, usrA reads topic
// "usrB" and usrB reads topic "usrA".
SharedText dataText(const Topic& topic, const StoredMessage& message, const std::string& viewer) {
    SharedText out;
    JsonObjectText text(out);
    text.object("data").string("topic", topic.nameFor(viewer)).string("from", message.from);
    text.string("ts", message.ts).integer("seq", message.seq).shared("content", message.content);
    text.close().close();
    out.seal();
    return out;
}

} // namespace chatd

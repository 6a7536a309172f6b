// Topic requests of the chat service: subscribing, reading, publishing, renaming, deleting,
// notes and leaving, and what the other connections hear of them.
#include "tools/chatd/TopicService.h"

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/DescInput.h"
#include "tools/chatd/ServerTexts.h"
#include "tools/chatd/Tokens.h"
#include "tools/chatd/TopicAnswers.h"
#include "tools/chatd/TopicViews.h"

#include <libwebsockets.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace chatd {

namespace {

constexpr long long kDefaultLimit = 48; // the messaging client's own page size
constexpr long long kMaxLimit = 1000;   // one answer never floods a connection
const std::string kMe = "me";

bool hasWord(const std::string& words, const std::string& word) {
    std::istringstream stream(words);
    std::string each;
    while (stream >> each)
        if (each == word) return true;
    return false;
}

int clampSeq(long long value) {
    return static_cast<int>(std::clamp<long long>(value, 0, INT_MAX));
}

// Whether `content` (the JSON form of a text) published by `from`, as every member of the topic
// would be delivered it (its data text names the topic as that member knows it), stays within
// what the service delivers. The content is shared, so a data text costs only its other fields.
bool fitsDelivery(const Topic& topic, const std::string& from, const TextPart& content) {
    std::size_t names = topic.key.size();
    if (topic.kind == TopicKind::personal)
        for (const auto& [uid, member] : topic.members)
            names = std::max(names, uid.size());
    // Most texts are far below the bound, which this shows without building them: the content
    // is in its JSON form already, the names at worst escaped six-fold.
    if (content->size() + 6 * (from.size() + names) + 128 <= kMaxMessageBytes) return true;
    const StoredMessage forwarded{topic.seq + 1, from, timestampNow(), content};
    if (topic.kind == TopicKind::group) return dataText(topic, forwarded, from).size() <= kMaxMessageBytes;
    for (const auto& [uid, member] : topic.members)
        if (dataText(topic, forwarded, uid).size() > kMaxMessageBytes) return false;
    return true;
}

// Reads "delseq": a non-empty array of {"low" >= 1, "hi" 0 (just low) or above low}.
bool readRanges(const json_t* delseq, std::vector<SeqRange>& ranges) {
    if (!json_is_array(delseq) || json_array_size(delseq) == 0) return false;
    size_t index = 0;
    const json_t* element = nullptr;
    json_array_foreach(delseq, index, element) {
        long long low = 0, hi = 0;
        if (!json_is_object(element) || readInteger(element, "low", low) != Member::present) return false;
        if (readInteger(element, "hi", hi) == Member::wrongType) return false;
        if (low < 1 || low >= INT_MAX || hi < 0 || hi > INT_MAX) return false;
        if (hi != 0 && hi <= low) return false;
        ranges.push_back(SeqRange{static_cast<int>(low), static_cast<int>(hi == 0 ? low + 1 : hi)});
    }
    return true;
}

// The "pres" notices of a deletion, {"topic", "src", "what": "del", "clear", "delseq"}, as many as
// keep each within what a client takes, each listing a part of the ranges ("hi" left out for a
// range of one). Made once and shared by every connection they go to.
std::vector<SharedText> deletionNotices(const std::string& topic, const std::string& src, int clear,
                                        const std::vector<SeqRange>& ranges) {
    // {"low":2147483647,"hi":2147483647}, at most; the envelope's names at worst escaped six-fold.
    constexpr std::size_t kRangeBytes = 36;
    const std::size_t envelope = 128 + 6 * (topic.size() + src.size());
    const std::size_t perNotice = envelope < kMaxMessageBytes
                                      ? std::max<std::size_t>(1, (kMaxMessageBytes - envelope) / kRangeBytes)
                                      : 1;
    std::vector<SharedText> notices;
    for (std::size_t first = 0; first < ranges.size(); first += perNotice) {
        JsonPtr pres(json_object());
        setString(pres.get(), "topic", topic);
        setString(pres.get(), "src", src);
        setString(pres.get(), "what", "del");
        setInteger(pres.get(), "clear", clear);
        JsonPtr list(json_array());
        for (std::size_t i = first; i < std::min(ranges.size(), first + perNotice); ++i) {
            JsonPtr each(json_object());
            setInteger(each.get(), "low", ranges[i].low);
            if (ranges[i].hi != ranges[i].low + 1) setInteger(each.get(), "hi", ranges[i].hi);
            json_array_append_new(list.get(), each.release());
        }
        json_object_set_new(pres.get(), "delseq", list.release());
        SharedText notice;
        notice.share(std::make_shared<const std::string>(serverText("pres", std::move(pres))));
        notices.push_back(std::move(notice));
    }
    return notices;
}

} // namespace

TopicService::TopicService(UserDirectory& users, SessionMap& sessions, Presence& presence, Outbox& outbox)
    : m_users(users), m_sessions(sessions), m_presence(presence), m_outbox(outbox) {}

void TopicService::reply(const Request& request, int code, const std::string& text, const std::string& topic,
                         JsonPtr params) {
    m_outbox.deliver(request.session.id, ctrlText(request.id, topic, code, text, std::move(params)),
                     Delivery::reply);
}

void TopicService::subscribe(const Request& request) {
    std::string name;
    if (!readTopicName(request, name)) return;
    const json_t* get = json_object_get(request.body, "get");
    if (get && !json_is_object(get)) return reply(request, 400, "\"get\" must be an object", name);
    Query query;
    if (get && !readQuery(request, json_object_get(get, "what"), json_object_get(get, "data"), query)) return;
    Session& session = request.session;
    if (name == kMe) {
        session.attachedMe = true;
        reply(request, 200, "ok", kMe);
        if (query.desc) sendMeDesc(request);
        if (query.sub) sendMeSubs(request, false);
        return;
    }
    Topic* topic = topicForSubscribe(request, name);
    if (!topic) return;
    // A repeated subscription is answered in full, but the others hear "on" only once.
    bool wasOnline = m_presence.online(topic->key, session.uid);
    m_topics.join(*topic, session.uid);
    if (session.attached.insert(topic->key).second) {
        m_presence.attached(topic->key, session.uid);
        m_topics.attached(*topic);
    }
    reply(request, 200, "ok", topic->nameFor(session.uid));
    answerQuery(request, *topic, query);
    if (!wasOnline) pushPresence(*topic, session, "on");
}

void TopicService::get(const Request& request) {
    std::string name;
    if (!readTopicName(request, name)) return;
    const json_t* what = json_object_get(request.body, "what");
    if (!what) return reply(request, 400, "\"what\" is required", name);
    Query query;
    if (!readQuery(request, what, json_object_get(request.body, "data"), query)) return;
    if (!query.desc && !query.sub && !query.data)
        return reply(request, 400, "\"what\" must name desc, sub or data", name);
    if (name == kMe) {
        if (!request.session.attachedMe) return reply(request, 409, "must attach first", kMe);
        if (query.desc) sendMeDesc(request);
        if (query.sub) sendMeSubs(request, true);
        if (query.data) reply(request, 204, "no content", kMe);
        return;
    }
    Topic* topic = attachedTopic(request, name);
    if (topic) answerQuery(request, *topic, query);
}

void TopicService::publish(const Request& request) {
    std::string name;
    if (!readTopicName(request, name)) return;
    std::string text;
    if (readString(request.body, "content", text) != Member::present)
        return reply(request, 400, "\"content\" must be a string", name);
    bool noecho = false;
    if (readBoolean(request.body, "noecho", noecho) == Member::wrongType)
        return reply(request, 400, "\"noecho\" must be a boolean", name);
    if (name == kMe) return reply(request, 403, "cannot publish to \"me\"", kMe);
    Topic* topic = attachedTopic(request, name);
    if (!topic) return;
    // A numbering at its end (a store file can hold one) takes no more: the next seq would wrap.
    if (topic->seq == INT_MAX)
        return reply(request, 503, "service unavailable: the topic has numbered its last message", name);
    const std::string& uid = request.session.uid;
    // Its JSON form, made once for every data message that will carry it.
    TextPart content = jsonStringPart(text);
    // Forwarded in a larger envelope, a text just under the input limit would pass what the
    // members' clients take, and every replay of the history would deliver it again.
    if (!fitsDelivery(*topic, uid, content))
        return reply(request, 413,
                     "content too large: as delivered it would pass " + std::to_string(kMaxMessageBytes) +
                         " bytes",
                     name);
    int seq = m_topics.append(*topic, uid, std::move(content));
    releaseAccounts(); // whose last message the bound dropped
    const StoredMessage& message = topic->messages.back();
    if (m_topics.droppedCount() > 0 && !m_toldDropping) {
        m_toldDropping = true;
        lwsl_warn("chatd: the stored messages reached their bound of %zu bytes: the oldest are dropped as new "
                  "ones come\n",
                  m_topics.maxStoredBytes());
    }
    // The answer every publication gets, written directly; stamped with the message's own time.
    m_outbox.deliver(request.session.id, acceptedText(request.id, topic->nameFor(uid), seq, message.ts),
                     Delivery::reply);
    pushToSubscribers(*topic, noecho ? request.session.id : 0,
                      [&](const Session& receiver) { return dataText(*topic, message, receiver.uid); });
    pushNewMessage(*topic, uid, seq);
}

void TopicService::set(const Request& request) {
    std::string name;
    if (!readTopicName(request, name)) return;
    if (name != kMe) return reply(request, 400, "only \"me\" can be set", name);
    DescInput desc;
    if (!readDescInput(json_object_get(request.body, "desc"), desc))
        return reply(request, 400,
                     "\"desc\" must be {\"public\": {\"fn\", \"photo\": {\"data\", \"type\"}}, "
                     "\"private\": {\"comment\"}} with string fields",
                     kMe);
    const User* user = m_users.find(request.session.uid);
    User changed = *user;
    if (desc.fn) changed.fn = *desc.fn;
    if (desc.photoData) changed.photoData = *desc.photoData;
    if (desc.photoType) changed.photoType = *desc.photoType;
    if (desc.comment) changed.comment = *desc.comment;
    changed.updated = timestampNow();
    // Every member list naming the account would pass what the members' clients take.
    if (!profileFitsDelivery(changed)) return reply(request, 413, profileTooLargeText(), kMe);
    if (!m_users.replaceCard(changed)) return refuseForRoom(request, "profile");
    reply(request, 200, "ok", kMe);
    if (desc.hasPublic) pushRename(changed.uid);
}

void TopicService::remove(const Request& request) {
    std::string name;
    if (!readTopicName(request, name)) return;
    std::string what = "msg";
    bool hard = true;
    if (readString(request.body, "what", what) == Member::wrongType || what != "msg")
        return reply(request, 400, "only \"msg\" can be deleted", name);
    if (readBoolean(request.body, "hard", hard) == Member::wrongType)
        return reply(request, 400, "\"hard\" must be a boolean", name);
    std::vector<SeqRange> ranges;
    if (!readRanges(json_object_get(request.body, "delseq"), ranges))
        return reply(request, 400, "\"delseq\" must list ranges with low >= 1 and hi 0 or above low", name);
    if (name == kMe) return reply(request, 403, "cannot delete from \"me\"", kMe);
    Topic* topic = attachedTopic(request, name);
    if (!topic) return;
    if (topic->clearId == INT_MAX)
        return reply(request, 503, "service unavailable: the topic has counted its last deletion", name);
    // Merged once, so that the deletion and the notices cost the ranges' union, however many
    // times and in whatever order the request lists them.
    ranges = mergeRanges(std::move(ranges));
    m_topics.erase(*topic, ranges);
    releaseAccounts();
    int clear = ++topic->clearId;
    JsonPtr params(json_object());
    setInteger(params.get(), "del", clear);
    const std::string& uid = request.session.uid;
    reply(request, 200, "ok", topic->nameFor(uid), std::move(params));
    // A group has one name for all its members; a person-to-person topic one for each side.
    std::map<std::string, std::vector<SharedText>> notices;
    auto noticesFor = [&](const Session& receiver) -> const std::vector<SharedText>& {
        const std::string shownName = topic->nameFor(receiver.uid);
        auto [entry, added] = notices.try_emplace(shownName);
        if (added) entry->second = deletionNotices(shownName, uid, clear, ranges);
        return entry->second;
    };
    for (std::size_t part = 0;; ++part) {
        bool more = false;
        pushToSubscribers(*topic, request.session.id, [&](const Session& receiver) {
            const std::vector<SharedText>& parts = noticesFor(receiver);
            more = more || part + 1 < parts.size();
            return part < parts.size() ? parts[part] : SharedText();
        });
        if (!more) break;
    }
}

void TopicService::note(const Request& request) {
    std::string name;
    if (!readTopicName(request, name)) return;
    std::string what;
    readString(request.body, "what", what);
    if (what != "recv" && what != "read" && what != "fn")
        return reply(request, 400, "\"what\" must be \"recv\", \"read\" or \"fn\"", name);
    long long seq = 0;
    Member seqFound = readInteger(request.body, "seq", seq);
    if (seqFound == Member::wrongType || (what != "fn" && (seqFound == Member::absent || seq < 1)))
        return reply(request, 400, "\"seq\" must be an integer of 1 or more", name);
    if (name == kMe) return;
    Topic* topic = m_topics.resolve(request.session.uid, name);
    if (!topic || !topic->members.count(request.session.uid))
        return reply(request, 404, "topic not found", name);
    // A rename was told to the others by the set itself; its note needs nothing more.
    if (what == "fn") return;
    Subscriber& subscriber = topic->members[request.session.uid];
    int mark = std::min(clampSeq(seq), topic->seq);
    if (what == "read") subscriber.read = std::max(subscriber.read, mark);
    subscriber.recv = std::max({subscriber.recv, subscriber.read, what == "recv" ? mark : 0});
    subscriber.updated = timestampNow();
    m_topics.marked(*topic, request.session.uid);
}

void TopicService::leave(const Request& request) {
    std::string name;
    if (!readTopicName(request, name)) return;
    bool unsub = false;
    if (readBoolean(request.body, "unsub", unsub) == Member::wrongType)
        return reply(request, 400, "\"unsub\" must be a boolean", name);
    Session& session = request.session;
    if (name == kMe) {
        session.attachedMe = false;
        return reply(request, 200, "ok", kMe);
    }
    Topic* topic = m_topics.resolve(session.uid, name);
    if (!topic || !topic->members.count(session.uid)) return reply(request, 404, "topic not found", name);
    if (!session.attached.count(topic->key) && !unsub) return reply(request, 409, "must attach first", name);
    std::string shownName = topic->nameFor(session.uid);
    if (unsub) {
        for (auto& [id, other] : m_sessions)
            if (other.uid == session.uid && other.attached.count(topic->key)) detach(other, *topic);
        m_topics.leave(*topic, session.uid); // a group left with no member and no message goes
    } else {
        detach(session, *topic);
    }
    reply(request, 200, "ok", shownName);
}

void TopicService::detachAll(Session& session) {
    std::vector<std::string> keys(session.attached.begin(), session.attached.end());
    for (const std::string& key : keys)
        if (Topic* topic = m_topics.find(key)) detach(session, *topic);
    session.attached.clear();
    session.attachedMe = false;
}

void TopicService::refuseForRoom(const Request& request, const char* what) {
    // Once while the bounds refuse: a party making accounts in a loop must not flood the log.
    if (m_users.firstRefusal())
        lwsl_warn("chatd: new accounts and larger profiles refused: %zu anonymous accounts, %zu bytes held by "
                  "all accounts, at the bound of %zu anonymous accounts or %zu bytes\n",
                  m_users.anonymousCount(), m_users.heldBytes(), m_users.limits().maxAccounts,
                  m_users.limits().maxBytes);
    JsonPtr params(json_object());
    setString(params.get(), "what", what);
    reply(request, 503, "service unavailable: the accounts are at their bound, try again later", {},
          std::move(params));
}

bool TopicService::readTopicName(const Request& request, std::string& name) {
    if (readString(request.body, "topic", name) == Member::present && !name.empty()) return true;
    reply(request, 400, "\"topic\" must be a non-empty string");
    return false;
}

bool TopicService::readQuery(const Request& request, const json_t* what, const json_t* data, Query& query) {
    if (what && !json_is_string(what)) {
        reply(request, 400, "\"what\" must be a string");
        return false;
    }
    std::string words = what ? json_string_value(what) : "";
    query.desc = hasWord(words, "desc");
    query.sub = hasWord(words, "sub");
    query.data = hasWord(words, "data");
    if (!data) return true;
    bool valid = json_is_object(data);
    for (auto [key, out] :
         {std::pair{"since", &query.since}, {"before", &query.before}, {"limit", &query.limit}})
        if (valid && readInteger(data, key, *out) == Member::wrongType) valid = false;
    if (valid && query.since >= 0 && query.before >= 0 && query.limit >= 0) return true;
    reply(request, 400, "\"data\" must hold integers since, before and limit of 0 or more");
    return false;
}

Topic* TopicService::attachedTopic(const Request& request, const std::string& name) {
    Topic* topic = m_topics.resolve(request.session.uid, name);
    if (!topic || !topic->members.count(request.session.uid)) {
        reply(request, 404, "topic not found", name);
        return nullptr;
    }
    if (!request.session.attached.count(topic->key)) {
        reply(request, 409, "must attach first", name);
        return nullptr;
    }
    return topic;
}

Topic* TopicService::topicForSubscribe(const Request& request, const std::string& name) {
    const std::string& uid = request.session.uid;
    const bool isNew = name.rfind("new", 0) == 0;
    if (isNew || TopicStore::isGroupName(name)) {
        Topic* existing = isNew ? nullptr : m_topics.find(name);
        if (existing && existing->members.count(uid)) return existing;
        if (!m_topics.mayJoinGroup(uid)) {
            JsonPtr params(json_object());
            setString(params.get(), "what", "topic");
            reply(request, 503,
                  "service unavailable: an account may be a member of at most " +
                      std::to_string(m_topics.limits().maxGroupsPerAccount) +
                      " groups; leave one to join another",
                  name, std::move(params));
            return nullptr;
        }
        if (existing) return existing;
        if (!roomForTopic(request, name)) return nullptr;
        return &m_topics.group(isNew ? "grp" + randomText(9) : name);
    }
    if (TopicStore::isUserName(name)) {
        if (name == uid) {
            reply(request, 400, "cannot subscribe to yourself", name);
            return nullptr;
        }
        if (!m_users.find(name)) {
            reply(request, 404, "user not found", name);
            return nullptr;
        }
        if (!m_topics.resolve(uid, name) && !roomForTopic(request, name)) return nullptr;
        // The other side may have no connection: the topic keeps its account, within a bound for
        // accounts that never signed in.
        if (!m_users.keptByTopic(name, uid)) {
            reply(request, 429, "too many person-to-person topics with accounts that never signed in", name);
            return nullptr;
        }
        return &m_topics.personal(uid, name);
    }
    reply(request, 404, "topic not found", name);
    return nullptr;
}

bool TopicService::roomForTopic(const Request& request, const std::string& name) {
    std::vector<std::string> released;
    const bool room = m_topics.makeRoom(released);
    // Accounts kept for the forgotten groups alone are left now, as on a close, and go in time.
    for (const std::string& uid : released)
        m_users.disconnected(uid, m_presence.connected(uid) ? Keeping::connection : Keeping::none);
    if (room) {
        m_toldTopicsFull = false;
        return true;
    }
    // Once while the bound refuses: a party subscribing in a loop must not flood the log.
    if (!m_toldTopicsFull)
        lwsl_warn(
            "chatd: new topics refused: %zu topics, at the bound of %zu, none of them a group that could be "
            "forgotten\n",
            m_topics.topicCount(), m_topics.limits().maxTopics);
    m_toldTopicsFull = true;
    JsonPtr params(json_object());
    setString(params.get(), "what", "topic");
    reply(request, 503, "service unavailable: the topics are at their bound, try again later", name,
          std::move(params));
    return false;
}

void TopicService::answerQuery(const Request& request, const Topic& topic, const Query& query) {
    if (!query.desc && !query.sub && !query.data) return;
    TopicQueryParts parts{query.desc, query.sub, std::nullopt};
    if (query.data) {
        // The page is the messages stored when it is asked for; those published later reach the
        // reader as they are published, after the page.
        long long limit = query.limit == 0 ? kDefaultLimit : std::min(query.limit, kMaxLimit);
        parts.page.emplace();
        for (const StoredMessage* message :
             topic.range(clampSeq(query.since), clampSeq(query.before), static_cast<int>(limit)))
            parts.page->push_back(message->seq);
    }
    // Built as the reader takes it: a long list or page never waits whole for a reader.
    m_outbox.deliverRest(request.session.id,
                         std::make_unique<TopicQueryRest>(answerContext(), request.session.id, request.id,
                                                          topic, request.session.uid, std::move(parts)));
}

void TopicService::sendMeDesc(const Request& request) {
    m_outbox.deliver(request.session.id,
                     metaText(request.id, kMe, "desc", describeMe(*m_users.find(request.session.uid))),
                     Delivery::reply);
}

void TopicService::sendMeSubs(const Request& request, bool evenWhenEmpty) {
    const std::string& viewer = request.session.uid;
    if (!evenWhenEmpty && !m_topics.nextOf(viewer, {})) return;
    m_outbox.deliverRest(request.session.id, std::make_unique<TopicListRest>(
                                                 answerContext(), request.session.id, request.id, viewer));
}

void TopicService::releaseAccounts() {
    for (const std::string& uid : m_topics.takeReleased())
        m_users.disconnected(uid, m_presence.connected(uid) ? Keeping::connection : Keeping::none);
}

AnswerContext TopicService::answerContext() {
    return AnswerContext{m_topics, m_users, m_presence, m_outbox};
}

void TopicService::detach(Session& session, Topic& topic) {
    if (session.attached.erase(topic.key)) {
        m_presence.detached(topic.key, session.uid);
        m_topics.detached(topic);
    }
    if (!m_presence.online(topic.key, session.uid)) pushPresence(topic, session, "off");
}

void TopicService::pushToSubscribers(const Topic& topic, SessionId except,
                                     const std::function<SharedText(const Session&)>& build) {
    for (const auto& [id, session] : m_sessions) {
        if (id == except || !session.attached.count(topic.key) || !m_outbox.isOpen(id)) continue;
        SharedText text = build(session);
        if (text.size() > 0) m_outbox.deliverShared(id, std::move(text), Delivery::push);
    }
}

void TopicService::pushPresence(const Topic& topic, const Session& source, const char* what) {
    pushToSubscribers(topic, source.id, [&](const Session& receiver) -> std::string {
        if (receiver.uid == source.uid) return {};
        JsonPtr pres(json_object());
        setString(pres.get(), "topic", topic.nameFor(receiver.uid));
        setString(pres.get(), "src", source.uid);
        setString(pres.get(), "what", what);
        return serverText("pres", std::move(pres));
    });
}

void TopicService::pushNewMessage(const Topic& topic, const std::string& from, int seq) {
    // Members who are online but not subscribed hear of the message on "me", so they can join.
    for (const auto& [id, session] : m_sessions) {
        if (session.uid == from || !session.attachedMe || session.attached.count(topic.key) ||
            !topic.members.count(session.uid))
            continue;
        JsonPtr pres(json_object());
        setString(pres.get(), "topic", kMe);
        setString(pres.get(), "src", topic.nameFor(session.uid));
        setString(pres.get(), "what", "msg");
        setInteger(pres.get(), "seq", seq);
        m_outbox.deliver(id, serverText("pres", std::move(pres)), Delivery::push);
    }
}

void TopicService::pushRename(const std::string& uid) {
    for (Topic* topic : m_topics.topicsOf(uid)) {
        pushToSubscribers(*topic, 0, [&](const Session& receiver) -> std::string {
            if (receiver.uid == uid) return {};
            JsonPtr info(json_object());
            setString(info.get(), "topic", topic->nameFor(receiver.uid));
            setString(info.get(), "from", uid);
            setString(info.get(), "what", "fn");
            return serverText("info", std::move(info));
        });
    }
}

} // namespace chatd

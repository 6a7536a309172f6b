// Decoding and dispatch of received texts, and the sign-in handshake of the chat service.
#include "tools/chatd/ChatProtocol.h"

#include "tools/chatd/DescInput.h"
#include "tools/chatd/Json.h"
#include "tools/chatd/ServerTexts.h"
#include "tools/chatd/Tokens.h"
#include "tools/chatd/TopicViews.h"

namespace chatd {

namespace {

// The protocol version the messaging client speaks; answered to every hi.
constexpr const char* kProtocolVersion = "0.15.14";

} // namespace

// m_topics is built from its initializer in the class, out of the four members declared before it.
// Members are initialized in order of declaration, so it must stay declared last.
ChatProtocol::ChatProtocol(Outbox& outbox, AccountLimits limits) : m_users(limits), m_outbox(outbox) {}

bool ChatProtocol::addUser(const std::string& login, const std::string& password, const std::string& fn) {
    return m_users.addNamed(login, password, fn);
}

void ChatProtocol::open(SessionId session) {
    m_sessions[session].id = session;
}

// The order matters: the topics are left while the session still exists and knows its account, and
// the uid is copied before the erase destroys it. A session that is unknown, or closed already, is
// ignored.
void ChatProtocol::close(SessionId session) {
    auto entry = m_sessions.find(session);
    if (entry == m_sessions.end()) return;
    m_topics.detachAll(entry->second);
    if (!entry->second.uid.empty()) m_presence.signedOut(entry->second.uid);
    std::string uid = entry->second.uid;
    m_sessions.erase(entry);
    if (uid.empty()) return;
    // Asked after signedOut, so this connection no longer counts. With an account signed in on two
    // connections, closing the first passes Keeping::connection; closing the second passes
    // Keeping::topic if the account belongs to a topic, else Keeping::none.
    m_users.disconnected(uid, m_presence.connected(uid)      ? Keeping::connection
                              : m_topics.belongsToTopic(uid) ? Keeping::topic
                                                             : Keeping::none);
}

// Goes straight to the outbox, because m_topics.reply needs a Request and none exists for a text
// that was not understood. An unknown session gets nothing.
void ChatProtocol::reject(SessionId session, const std::string& reason) {
    if (m_sessions.count(session)) m_outbox.deliver(session, ctrlText("", "", 400, reason), Delivery::reply);
}

std::string ChatProtocol::uidOf(SessionId session) const {
    auto entry = m_sessions.find(session);
    return entry == m_sessions.end() ? std::string() : entry->second.uid;
}

// Applies the same test as handle, an object with exactly one member, but does not look at the
// body: {"pub": 5} still gives "pub". The key belongs to the parsed JSON and is copied into the
// returned string before that is freed.
std::string ChatProtocol::kindOf(std::string_view text) {
    std::string error;
    JsonPtr json = parseJson(text, error);
    if (!json || !json_is_object(json.get()) || json_object_size(json.get()) != 1) return {};
    return json_object_iter_key(json_object_iter(json.get()));
}

// Checks the outer shape step by step, answering through reject until a usable id is known; from
// dispatch on, answers go through the Request. A text for a session that is not open is dropped
// without an answer.
void ChatProtocol::handle(SessionId id, std::string_view text) {
    auto entry = m_sessions.find(id);
    if (entry == m_sessions.end()) return;
    Session& session = entry->second;
    std::string error;
    JsonPtr json = parseJson(text, error);
    if (!json) return reject(id, "malformed JSON: " + error);
    if (!json_is_object(json.get()) || json_object_size(json.get()) != 1)
        return reject(id, "a message must be an object with exactly one member naming its kind");
    void* member = json_object_iter(json.get());
    // The request refers to the session and borrows its body from `json`, so it is valid only
    // during this call and must not be kept.
    Request request{session, json_object_iter_key(member), {}, json_object_iter_value(member)};
    if (!json_is_object(request.body))
        return reject(id, "the body of \"" + request.kind + "\" must be an object");
    if (readString(request.body, "id", request.id) != Member::present || request.id.empty()) {
        request.id.clear();
        return reject(id, "\"" + request.kind + "\" must carry a non-empty string \"id\"");
    }
    dispatch(request);
}

// hi, login and acc come first because they must work before sign-in. An unknown kind is refused
// before the sign-in check, so it gets 400 even on a connection without an account, where a known
// topic request gets 401.
void ChatProtocol::dispatch(const Request& request) {
    const std::string& kind = request.kind;
    if (kind == "hi") return hi(request);
    if (kind == "login") return login(request);
    if (kind == "acc") return createAccount(request);
    bool known = kind == "sub" || kind == "get" || kind == "pub" || kind == "set" || kind == "del" ||
                 kind == "note" || kind == "leave";
    if (!known) return m_topics.reply(request, 400, "unknown message kind \"" + kind + "\"");
    if (request.session.uid.empty()) return m_topics.reply(request, 401, "authentication required");
    if (kind == "sub") return m_topics.subscribe(request);
    if (kind == "get") return m_topics.get(request);
    if (kind == "pub") return m_topics.publish(request);
    if (kind == "set") return m_topics.set(request);
    if (kind == "del") return m_topics.remove(request);
    if (kind == "note") return m_topics.note(request);
    // Only "leave" can reach this line. A kind added to `known` needs its own line above, or it
    // would be handled as a leave.
    m_topics.leave(request);
}

// Reads nothing from the body and changes nothing in the session, so it may come at any time and
// more than once.
void ChatProtocol::hi(const Request& request) {
    JsonPtr params(json_object());
    setString(params.get(), "ver", kProtocolVersion);
    setString(params.get(), "build", "chatd");
    m_topics.reply(request, 201, "created", {}, std::move(params));
}

// Malformed fields are reported before an existing sign-in, and that before an unknown scheme. A
// failed attempt leaves the session without a uid, so the client may try again on the same
// connection.
void ChatProtocol::login(const Request& request) {
    std::string scheme, secret;
    if (readString(request.body, "scheme", scheme) != Member::present ||
        readString(request.body, "secret", secret) != Member::present)
        return m_topics.reply(request, 400, "\"scheme\" and \"secret\" must be strings");
    if (!request.session.uid.empty()) return m_topics.reply(request, 409, "already authenticated");
    const User* user = nullptr;
    if (scheme == "basic") {
        auto decoded = decodeBase64(secret);
        // The first colon splits the secret, so a password may hold more of them: "ann:a:b" is
        // login "ann" with password "a:b". Failed decoding is folded into npos and gets the same
        // 400 as a missing colon.
        size_t colon = decoded ? decoded->find(':') : std::string::npos;
        if (colon == std::string::npos)
            return m_topics.reply(request, 400, "a basic secret must be the base64 of login:password");
        user = m_users.authenticate(decoded->substr(0, colon), decoded->substr(colon + 1));
    } else if (scheme == "token") {
        user = m_users.userForToken(secret);
    } else {
        return m_topics.reply(request, 400, "unknown scheme \"" + scheme + "\"");
    }
    if (!user) return m_topics.reply(request, 401, "authentication failed");
    signIn(request, user->uid, 200, "ok");
}

// Validates everything before the directory is touched, so a refused request creates no account.
// "user" and "login" may be absent and then keep the defaults set here, while "scheme" is
// required.
void ChatProtocol::createAccount(const Request& request) {
    std::string user = "new", scheme;
    bool signInNow = true;
    if (readString(request.body, "user", user) == Member::wrongType || user != "new")
        return m_topics.reply(request, 400, "only \"new\" accounts can be created");
    if (readString(request.body, "scheme", scheme) != Member::present || scheme != "anonymous")
        return m_topics.reply(request, 400, "only \"anonymous\" accounts can be created");
    if (readBoolean(request.body, "login", signInNow) == Member::wrongType)
        return m_topics.reply(request, 400, "\"login\" must be a boolean");
    DescInput desc;
    if (!readDescInput(json_object_get(request.body, "desc"), desc))
        return m_topics.reply(request, 400,
                              "\"desc\" must be {\"public\": {\"fn\", \"photo\": {\"data\", "
                              "\"type\"}}, \"private\": {\"comment\"}} with string fields");
    // Matters only when the new account is to be signed in: with "login": false, a connection that
    // already has an account may still create another.
    if (signInNow && !request.session.uid.empty())
        return m_topics.reply(request, 409, "already authenticated");
    User profile;
    // The public card's JSON forms are made once, here.
    profile.fn = desc.fn.value_or("");
    profile.photoData = desc.photoData.value_or("");
    profile.photoType = desc.photoType.value_or("");
    profile.comment = desc.comment.value_or("");
    profile.created = profile.updated = timestampNow();
    // Every member list naming the account would pass what the members' clients take.
    if (!profileFitsDelivery(profile)) return m_topics.reply(request, 413, profileTooLargeText());
    // A client makes one account on a connection: one that makes them in a loop is held to a few,
    // whatever room the service has.
    Session& session = request.session;
    const AccountLimits& limits = m_users.limits();
    // Measured now because the profile's strings are moved away when the account is created below.
    const std::size_t bytes = UserDirectory::bytesOf(profile);
    // The count is compared before this account is added, the bytes with it included. With a limit
    // of 3 accounts the fourth is refused; with 1000 bytes allowed and 600 used, 400 more pass and
    // 401 do not.
    if (session.accountsMade >= limits.maxPerConnection ||
        session.accountBytesMade + bytes > limits.maxBytesPerConnection) {
        JsonPtr params(json_object());
        setString(params.get(), "what", "account");
        return m_topics.reply(request, 429, "too many accounts made on this connection", {},
                              std::move(params));
    }
    const User* account = m_users.createAnonymous(std::move(profile.fn), std::move(profile.photoData),
                                                  std::move(profile.photoType), profile.comment);
    if (!account) return m_topics.refuseForRoom(request, "account");
    // Counted only once the account exists, so a request refused for any reason uses up nothing of
    // the connection's allowance.
    ++session.accountsMade;
    session.accountBytesMade += bytes;
    if (signInNow) return signIn(request, account->uid, 201, "created");
    // Without sign-in the answer names the new account but carries no token, and the session's own
    // uid stays as it was.
    JsonPtr params(json_object());
    setString(params.get(), "user", account->uid);
    m_topics.reply(request, 201, "created", {}, std::move(params));
}

// The common end of login and createAccount. Both refuse a session that already has a uid, so this
// runs at most once per connection, and close undoes signedIn and connected once each. Setting the
// uid is what lets dispatch pass topic requests. Each sign-in is answered with a token from
// issueToken, even one made with a token.
void ChatProtocol::signIn(const Request& request, const std::string& uid, int code, const char* text) {
    request.session.uid = uid;
    m_presence.signedIn(uid);
    m_users.connected(uid);
    JsonPtr params(json_object());
    setString(params.get(), "user", uid);
    setString(params.get(), "token", m_users.issueToken(uid));
    m_topics.reply(request, code, text, {}, std::move(params));
}

} // namespace chatd

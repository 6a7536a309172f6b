// Accounts and tokens of the chat service.
#include "tools/chatd/UserDirectory.h"

#include "tools/chatd/StoreChanges.h"

namespace chatd {

namespace {

// What an account or a token costs beyond its texts: the map nodes and the fields' own sizes.
constexpr std::size_t kAccountOverhead = 512;
constexpr std::size_t kTokenOverhead = 128;

// TopicStore::isUserName tests for this prefix, which keeps user ids apart from group names.
std::string newUid() {
    return "usr" + randomText(8);
}

// Both forms are held in memory, so both count; a text without a JSON form counts its raw size
// alone.
std::size_t jsonBytes(const JsonString& text) {
    return text.text().size() + (text.json() ? text.json()->size() : 0);
}

} // namespace

UserDirectory::UserDirectory(AccountLimits limits) : m_limits(limits) {}

// m_bytes is raised by this when an account is added and lowered by it in forget, so a stored User
// may change only through replaceCard, which books the difference.
std::size_t UserDirectory::bytesOf(const User& user) {
    return kAccountOverhead + user.uid.size() + user.login.size() + user.salt.size() + jsonBytes(user.fn) +
           jsonBytes(user.photoData) + jsonBytes(user.photoType) + user.comment.size() + user.created.size() +
           user.updated.size();
}

// The text is held twice, in the account's list and as a key of m_tokens: a token of 32 characters
// counts 128 + 64 = 192 bytes.
std::size_t UserDirectory::tokenBytes(const std::string& token) {
    return kTokenOverhead + 2 * token.size();
}

bool UserDirectory::addNamed(const std::string& login, const std::string& password, const std::string& fn) {
    // An empty login is what marks an account as anonymous elsewhere in this class, so it can't be
    // a name.
    if (login.empty() || m_logins.count(login)) return false;
    User user;
    user.uid = newUid();
    user.login = login;
    user.salt = randomText(12);
    user.passwordDigest = saltedDigest(user.salt, password);
    user.fn = fn.empty() ? login : fn;
    user.created = user.updated = timestampNow();
    // Named accounts come from the settings: always kept, and counted in the bytes.
    m_bytes += bytesOf(user);
    m_logins[login] = user.uid;
    // Copied first, because the move on the next line empties `user`.
    std::string uid = user.uid;
    m_users[uid].user = std::move(user);
    if (m_changes) m_changes->accounts.insert(uid);
    return true;
}

const User* UserDirectory::createAnonymous(JsonString fn, JsonString photoData, JsonString photoType,
                                           const std::string& comment) {
    User user;
    user.uid = newUid();
    user.fn = std::move(fn);
    user.photoData = std::move(photoData);
    user.photoType = std::move(photoType);
    user.comment = comment;
    user.created = user.updated = timestampNow();
    // Taken before `user` is moved into the map.
    std::size_t bytes = bytesOf(user);
    // Accounts whose time is up go first, so that makeRoom doesn't take others in their place.
    // Room is made before the new account is inserted, so it can't be chosen itself.
    reclaimExpired();
    if (!makeRoom(1, bytes)) {
        m_refused = true;
        return nullptr;
    }
    // An account taken in rearms firstRefusal; a replaceCard that succeeds does not.
    m_refused = m_told = false;
    std::string uid = user.uid;
    Account& account = m_users[uid];
    account.user = std::move(user);
    ++m_anonymous;
    m_bytes += bytes;
    // No connection yet: a connection signs in at once, or the account waits as a left one.
    place(account, unsignedLeft);
    if (m_changes) m_changes->accounts.insert(uid);
    return &account.user;
}

bool UserDirectory::restoreCard(User card) {
    // With a login left in, disconnected, keptByTopic and forget would treat the account as a
    // named one.
    card.login.clear();
    card.salt.clear();
    const std::string uid = card.uid;
    auto [entry, added] = m_users.try_emplace(uid);
    if (!added) return false;
    Account& account = entry->second;
    account.user = std::move(card);
    // Keeps keptByTopic from counting it among an opener's accounts that never signed in.
    account.signedIn = true; // in its run
    ++m_anonymous;
    m_bytes += bytesOf(account.user);
    // Its client is gone with that run: the account stays for the topics it is a member of.
    place(account, offlineMember);
    return true;
}

// The pointers lead into the map's nodes: each holds until its account is forgotten.
std::vector<const User*> UserDirectory::users() const {
    std::vector<const User*> all;
    all.reserve(m_users.size());
    for (const auto& [uid, account] : m_users)
        all.push_back(&account.user);
    return all;
}

bool UserDirectory::replaceCard(const User& changed) {
    auto entry = m_users.find(changed.uid);
    if (entry == m_users.end()) return false;
    std::size_t before = bytesOf(entry->second.user);
    std::size_t after = bytesOf(changed);
    // Only growth asks for room: from 900 to 1000 bytes it asks for 100 and no further account.
    // makeRoom forgets only accounts on a roster, so `entry` surely outlives it when the account
    // is connected or named.
    if (after > before && !makeRoom(0, after - before)) {
        m_refused = true;
        return false;
    }
    m_bytes = m_bytes - before + after;
    // This replaces the whole User, login, salt and digest included, so `changed` must start as a
    // copy of the stored one.
    entry->second.user = changed;
    if (m_changes) m_changes->accounts.insert(changed.uid);
    return true;
}

const User* UserDirectory::authenticate(const std::string& login, const std::string& password) const {
    // Only addNamed fills m_logins, so an anonymous account is never found here.
    auto entry = m_logins.find(login);
    if (entry == m_logins.end()) return nullptr;
    const User* user = find(entry->second);
    if (!user || !sameDigest(user->passwordDigest, saltedDigest(user->salt, password))) return nullptr;
    return user;
}

std::string UserDirectory::issueToken(const std::string& uid) {
    std::string token = randomText(32);
    auto entry = m_users.find(uid);
    if (entry == m_users.end()) return token; // valid for nothing
    std::vector<std::string>& tokens = entry->second.tokens;
    // Every sign-in makes one: a client signing in again and again must not pile them up.
    if (tokens.size() >= kTokensPerAccount) {
        // The oldest token is at the front. Its bytes and its m_tokens entry go while the string
        // still exists; the 17th token of an account pushes out the first.
        m_bytes -= tokenBytes(tokens.front());
        m_tokens.erase(tokens.front());
        tokens.erase(tokens.begin());
    }
    tokens.push_back(token);
    m_tokens[token] = uid;
    m_bytes += tokenBytes(token);
    return token;
}

const User* UserDirectory::userForToken(const std::string& token) {
    // Run before the lookup, so that a token whose account has outstayed keepLeft no longer signs
    // in.
    reclaimExpired();
    auto entry = m_tokens.find(token);
    return entry == m_tokens.end() ? nullptr : find(entry->second);
}

const User* UserDirectory::find(const std::string& uid) const {
    auto entry = m_users.find(uid);
    return entry == m_users.end() ? nullptr : &entry->second.user;
}

// Answers true once, then stays false until createAnonymous succeeds and clears both flags.
bool UserDirectory::firstRefusal() {
    if (!m_refused || m_told) return false;
    m_told = true;
    return true;
}

void UserDirectory::connected(const std::string& uid) {
    auto entry = m_users.find(uid);
    if (entry == m_users.end()) return;
    entry->second.signedIn = true;
    // Off every roster, the account is out of reach of makeRoom and reclaimExpired.
    place(entry->second, noRoster);
}

void UserDirectory::disconnected(const std::string& uid, Keeping keeping) {
    auto entry = m_users.find(uid);
    // While another connection is signed in, the account stays off the rosters. Named accounts are
    // never put on one, which is what keeps them from being forgotten.
    if (entry != m_users.end() && keeping != Keeping::connection && entry->second.user.login.empty())
        place(entry->second, keeping == Keeping::topic ? offlineMember : left);
    reclaimExpired();
}

bool UserDirectory::keptByTopic(const std::string& uid, const std::string& opener) {
    auto entry = m_users.find(uid);
    if (entry == m_users.end()) return true;
    Account& account = entry->second;
    if (!account.user.login.empty()) return true; // named: never forgotten
    if (!account.signedIn) {
        // Nobody uses such an account: one party could keep any number of them in topics it opens.
        auto keeper = m_users.find(opener);
        // A peer already counted for this opener costs nothing more. With a limit of 3, the fourth
        // different one is refused before anything is changed.
        if (keeper != m_users.end() && !keeper->second.unsignedPeers.count(uid)) {
            if (keeper->second.unsignedPeers.size() >= m_limits.maxUnsignedPeers) return false;
            keeper->second.unsignedPeers.insert(uid);
        }
    }
    // Both moves take the account off a roster that expires. A connected account is on none and
    // stays so; disconnected places it later.
    if (account.roster == unsignedLeft) place(account, unsignedKept);
    if (account.roster == left) place(account, offlineMember);
    return true;
}

void UserDirectory::reclaimExpired() {
    const Clock::time_point now = Clock::now();
    // Only these two rosters expire; accounts kept by a topic go when makeRoom needs their room.
    for (Roster roster : {unsignedLeft, left}) {
        std::list<Idle>& idle = m_rosters[roster];
        // place appends with the current time, so the front has waited longest and the first one
        // still within its keep ends the search.
        while (!idle.empty() && now - idle.front().since >= m_limits.keepLeft)
            forget(idle.front().uid);
    }
}

bool UserDirectory::makeRoom(std::size_t count, std::size_t bytes) {
    // Evaluated anew after each forget, which lowers both totals. With 100 of 100 accounts held
    // and one more wanted, a single forgotten account is enough.
    auto fits = [&] {
        return m_anonymous + count <= m_limits.maxAccounts && m_bytes + bytes <= m_limits.maxBytes;
    };
    // The array follows the order of the Roster enum, so reordering the enum would change who is
    // forgotten first.
    for (std::list<Idle>& idle : m_rosters)
        while (!fits() && !idle.empty())
            forget(idle.front().uid);
    return fits();
}

void UserDirectory::place(Account& account, Roster roster) {
    // An account already there keeps its place and its `since`, so placing it again does not
    // prolong its keep.
    if (account.roster == roster) return;
    // noRoster is the size of m_rosters, not an index into it, hence the checks here and below.
    if (account.roster != noRoster) m_rosters[account.roster].erase(account.idleAt);
    account.roster = roster;
    if (roster != noRoster)
        account.idleAt =
            m_rosters[roster].insert(m_rosters[roster].end(), Idle{Clock::now(), account.user.uid});
}

void UserDirectory::forget(std::string uid) {
    auto entry = m_users.find(uid);
    if (entry == m_users.end()) return;
    Account& account = entry->second;
    // Takes the roster entry away while idleAt is still valid. The loops in makeRoom and
    // reclaimExpired rely on it: they would not end if the front entry stayed.
    place(account, noRoster);
    for (const std::string& token : account.tokens) {
        m_tokens.erase(token);
        m_bytes -= tokenBytes(token);
    }
    m_bytes -= bytesOf(account.user);
    if (account.user.login.empty()) --m_anonymous;
    m_users.erase(entry);
    // Noted after the removal too: the uid is then in the changes but no longer in the directory.
    if (m_changes) m_changes->accounts.insert(uid);
}

} // namespace chatd

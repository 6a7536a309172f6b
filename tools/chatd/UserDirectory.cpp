// Accounts and tokens of the chat service.
#include "tools/chatd/UserDirectory.h"

namespace chatd {

namespace {

std::string newUid() {
    return "usr" + randomText(8);
}

} // namespace

bool UserDirectory::addNamed(const std::string& login, const std::string& password, const std::string& fn) {
    if (login.empty() || m_logins.count(login)) return false;
    User user;
    user.uid = newUid();
    user.login = login;
    user.salt = randomText(12);
    user.passwordDigest = saltedDigest(user.salt, password);
    user.fn = fn.empty() ? login : fn;
    user.created = user.updated = timestampNow();
    m_logins[login] = user.uid;
    std::string uid = user.uid;
    m_users.emplace(uid, std::move(user));
    return true;
}

User& UserDirectory::createAnonymous(JsonString fn, JsonString photoData, JsonString photoType,
                                     const std::string& comment) {
    User user;
    user.uid = newUid();
    user.fn = std::move(fn);
    user.photoData = std::move(photoData);
    user.photoType = std::move(photoType);
    user.comment = comment;
    user.created = user.updated = timestampNow();
    std::string uid = user.uid;
    return m_users.emplace(uid, std::move(user)).first->second;
}

const User* UserDirectory::authenticate(const std::string& login, const std::string& password) const {
    auto entry = m_logins.find(login);
    if (entry == m_logins.end()) return nullptr;
    const User* user = find(entry->second);
    if (!user || !sameDigest(user->passwordDigest, saltedDigest(user->salt, password))) return nullptr;
    return user;
}

std::string UserDirectory::issueToken(const std::string& uid) {
    std::string token = randomText(32);
    m_tokens[token] = uid;
    return token;
}

const User* UserDirectory::userForToken(const std::string& token) const {
    auto entry = m_tokens.find(token);
    return entry == m_tokens.end() ? nullptr : find(entry->second);
}

User* UserDirectory::find(const std::string& uid) {
    auto entry = m_users.find(uid);
    return entry == m_users.end() ? nullptr : &entry->second;
}

const User* UserDirectory::find(const std::string& uid) const {
    auto entry = m_users.find(uid);
    return entry == m_users.end() ? nullptr : &entry->second;
}

} // namespace chatd

// The chat service's accounts and sign-in tokens, in memory. Named accounts come from the
// service's settings (login name and password); anonymous accounts are created by "acc"
// requests. Passwords are kept only as salted digests. Not thread-safe: the service thread owns it.
#pragma once

#include "tools/chatd/Json.h"
#include "tools/chatd/Tokens.h"

#include <map>
#include <string>

namespace chatd {

struct User {
    std::string uid;   // "usr" + random text; also the name of a person-to-person topic
    std::string login; // empty for anonymous accounts
    std::string salt;
    Digest passwordDigest{}; // of salt + password; unused for anonymous accounts
    // The public card, in every member list: its texts' JSON forms are made once and shared by
    // every list that carries them.
    JsonString fn;        // display name
    JsonString photoData; // the client's external information
    JsonString photoType; // "zrt", "uid", "deviceid" or empty
    std::string comment;  // private comment (the meeting's group id for the application)
    std::string created;
    std::string updated;
};

class UserDirectory {
public:
    // Adds a named account; false when the login name is already taken.
    bool addNamed(const std::string& login, const std::string& password, const std::string& fn);
    User& createAnonymous(JsonString fn, JsonString photoData, JsonString photoType,
                          const std::string& comment);
    // The account whose login and password match, or null.
    const User* authenticate(const std::string& login, const std::string& password) const;
    // A new token for the account; every token stays valid for the life of the directory.
    std::string issueToken(const std::string& uid);
    const User* userForToken(const std::string& token) const;
    User* find(const std::string& uid);
    const User* find(const std::string& uid) const;

private:
    std::map<std::string, User> m_users;         // by uid
    std::map<std::string, std::string> m_logins; // login name -> uid
    std::map<std::string, std::string> m_tokens; // token -> uid
};

} // namespace chatd

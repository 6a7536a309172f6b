// What the service answered the account client: the named or anonymous sign-in answer and its
// token, and the user profile; and what is read from them (device id, display name, the picture
// server, the sign-in information the engine asks for). A plain value; HSLoginManager's lock
// guards it.
#pragma once

#include "HSRestRecords.h"

#include <cstdint>
#include <string>

namespace hs::engine {

struct HSLoginInfo {
    std::string serverHost;
    std::string user;
    std::string displayName;
    uint64_t userId = 0;
    std::string callServiceUrl;
    uint64_t deviceId = 0;
    std::string zoneId;
    std::string zoneName;
    std::string agentUserName;
    uint64_t agentId = 0;
    std::string org;
    uint64_t orgId = 0;
    std::string deptName;
    uint64_t deptId = 0;
};

// Which of the two sign-in answers a reading is about: the anonymous flows keep theirs apart.
enum class SignIn { named, anonymous };

class HSAccountAnswers {
public:
    void clear();

    // Reads the service's answer text into the stored record: 0 and the answer's token kept,
    // or the converter's failure (the record then holds what could be read, the token stays).
    int takeSignIn(SignIn kind, const std::string& text);
    int takeProfile(const std::string& text);
    void setDisplayName(const std::string& name) { m_named.displayName = name; }

    const std::string& token() const { return m_token; }
    uint64_t namedUserId() const { return m_named.userId; }
    uint64_t deviceId(SignIn kind) const;
    std::string displayName(SignIn kind) const;
    // Where the pictures are; "" when the answer named no picture server.
    const std::string& fileDownloadPrefix(SignIn kind) const;
    // Everything of the sign-in information but the server host and the display name.
    void fill(SignIn kind, HSLoginInfo& info) const;
    // One line for logs, the token masked.
    std::string signInText(SignIn kind) const;
    std::string profileText() const { return m_profile.toString(); }

private:
    std::string m_token; // of the last successful sign-in
    RestUser m_profile;
    RestAppLoginResp m_named;
    RestAppAnonymousLoginResp m_anonymous;
};

} // namespace hs::engine

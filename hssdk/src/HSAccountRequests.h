// The account client's requests once signed in: log out, the server's version, a new password
// or display name, the user profile and the user's picture (down or up). Each sends one request
// through the client's HTTP transport, reports a failure through HSAccountReporter and logs its
// outcome with the client's tag. Called with HSLoginManager's lock held.
#pragma once

#include <string>

namespace hs::engine {

class HSAccountAnswers;
class HSAccountReporter;
class HSAccountTarget;
class HSBase;
class HSHttpClient;

class HSAccountRequests {
public:
    // None of the references is owned; all outlive the requests.
    HSAccountRequests(HSHttpClient& http, const HSAccountTarget& target, HSAccountAnswers& answers,
                      const HSAccountReporter& reporter, const HSBase& logger);

    // signedIn false: nothing is sent, and the result is a failure.
    int logout(bool signedIn);
    int version();
    int changePassword(const std::string& oldPassword, const std::string& newPassword);
    // The stored display name becomes the one the service answers, and the engine hears of it.
    int changeDisplayName(const std::string& name);
    int getUserProfile();
    int downloadUserImage(const std::string& path);
    int uploadUserImage(const std::string& path);

    // The picture server's URL of path: the sign-in answer's prefix, else url(path, token); a
    // token asks for the stored one.
    std::string fileUrl(const char* path, const char* token) const;

private:
    std::string urlWithToken(const char* path) const;

    HSHttpClient& m_http;
    const HSAccountTarget& m_target;
    HSAccountAnswers& m_answers;
    const HSAccountReporter& m_reporter;
    const HSBase& m_logger;
};

} // namespace hs::engine

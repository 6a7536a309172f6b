// The account client's requests once signed in.
#include "HSAccountRequests.h"

#include "HSAccountAnswers.h"
#include "HSAccountReporter.h"
#include "HSAccountTarget.h"
#include "HSBase.h"
#include "HSHttpClient.h"
#include "HSRestApi.h"
#include "HSUtils.h"
#include "Portability.h"

namespace hs::engine {

// Carries out the account operations as blocks of the same shape: build a URL with the stored
// token, send one request, let the reporter judge transport, status and body, log the outcome and
// return 0 or the failure code. The target gives the addresses and tells whether the anonymous or
// the named answer applies, and the stored answers give the token. Two operations write back into
// those answers: the display name and the profile. The token has to be stored by a sign-in before
// these calls, since nothing here obtains one.
HSAccountRequests::HSAccountRequests(HSHttpClient& http, const HSAccountTarget& target,
                                     HSAccountAnswers& answers, const HSAccountReporter& reporter,
                                     const HSBase& logger)
    : m_http(http), m_target(target), m_answers(answers), m_reporter(reporter), m_logger(logger) {}

// The token is read anew for each URL, so a request made after another sign-in carries the new
// one.
std::string HSAccountRequests::urlWithToken(const char* path) const {
    return m_target.url(path, m_answers.token().c_str());
}

std::string HSAccountRequests::fileUrl(const char* path, const char* token) const {
    // The two sign-in kinds keep separate prefixes, so the target's current kind decides which
    // record is read.
    const std::string& prefix =
        m_answers.fileDownloadPrefix(m_target.isAnonymous() ? SignIn::anonymous : SignIn::named);
    if (prefix.empty()) return m_target.url(path, token);
    std::string url = prefix;
    if (path) url += path;
    // With a prefix, token is only a switch: its text is ignored and the stored token is encoded
    // instead. This also starts the query with '?', so a path that already has a query needs a
    // null token, as the picture requests pass.
    if (token) url += "?token=" + HSAccountTarget::percentEncode(m_answers.token());
    return url;
}

// The stored answers and token stay as they are; clearing them is not part of this call.
int HSAccountRequests::logout(bool signedIn) {
    int result;
    std::string answer;
    if (!signedIn) {
        m_logger.hs_warning("%s not login. ignore logout", "logout");
        result = HSAccountReporter::kFailed;
    } else {
        int64_t status = 0;
        int transport = m_http.put(urlWithToken("/api/rest/v2.0/logout"), "", answer, status);
        // A transport failure becomes kFailed without going through the reporter, so it raises no
        // event. A bad status does go through it, with notify false, and can return the service's
        // own error code.
        if (transport != 0)
            result = HSAccountReporter::kFailed;
        else if (status == 200)
            result = 0;
        else
            result = m_reporter.notifyError(status, answer, "logout", HSAccountReporter::kBadAnswer, false);
    }
    if (result != 0)
        m_logger.hs_warning("%s: failed. ret: %d", "logout", result);
    else
        m_logger.hs_message("%s: succeed. response: %s", "logout", m_reporter.loggable(answer).c_str());
    return result;
}

// The body is only logged, not parsed, so a status of 200 is enough for success.
int HSAccountRequests::version() {
    std::string answer;
    int64_t status = 0;
    int transport = m_http.get(urlWithToken("/api/rest/v2.0/version"), answer, status);
    int result = m_reporter.checkAnswer(transport, status, answer, "version", true);
    if (result != 0)
        m_logger.hs_warning("%s: failed. ret: %d", "version", result);
    else
        m_logger.hs_message("%s: succeed. response: %s", "version", m_reporter.loggable(answer).c_str());
    return result;
}

// Success rests on the status alone; the answer's body is not converted and the stored token stays
// in use. Neither password is put into the log lines here.
int HSAccountRequests::changePassword(const std::string& oldPassword, const std::string& newPassword) {
    HSRestPasswordReq request;
    request.password = newPassword;
    request.originalPassword = oldPassword;
    std::string body;
    HSRestApi::convert(request, body);
    std::string answer;
    int64_t status = 0;
    int transport = m_http.put(urlWithToken("/api/rest/v2.0/userPassword"), body, answer, status);
    int result = m_reporter.checkAnswer(transport, status, answer, "changePassword", true);
    if (result != 0)
        m_logger.hs_warning("%s: change password failed. ret: %d", "changePassword", result);
    else
        m_logger.hs_message("%s: change password succeed. response: %s", "changePassword",
                            m_reporter.loggable(answer).c_str());
    return result;
}

int HSAccountRequests::changeDisplayName(const std::string& name) {
    HSRestUserDisplayName request;
    request.displayName = name;
    std::string body;
    HSRestApi::convert(request, body);
    std::string answer;
    int64_t status = 0;
    int transport = m_http.put(urlWithToken("/api/rest/v2.0/userDisplayName"), body, answer, status);
    HSRestUserDisplayName changed;
    // The answer is converted into a local record, so a failed conversion leaves the stored
    // display name as it was.
    int result = m_reporter.readAnswer(
        transport, status, answer, "changeDisplayName", true,
        [&changed](const std::string& text) { return HSRestApi::convert(text, changed); });
    if (result == 0) {
        // Stored before the event is posted, because the event carries no name: whoever reads it
        // on hearing of the change must find the new one.
        m_answers.setDisplayName(changed.displayName);
        m_reporter.notifyUserInfo();
    }
    if (result != 0)
        m_logger.hs_warning("%s: failed. ret: %d, name: %s", "changeDisplayName", result, name.c_str());
    else
        m_logger.hs_message("%s: succeed. response: %s, name: %s", "changeDisplayName",
                            m_reporter.loggable(answer).c_str(), name.c_str());
    return result;
}

int HSAccountRequests::getUserProfile() {
    std::string answer;
    int64_t status = 0;
    int transport = m_http.get(urlWithToken("/api/rest/v2.0/userProfile"), answer, status);
    // Error events name this action "getUserInfo", while the log lines say "getUserProfile"; a
    // handler that matches on the action needs the former. The conversion writes straight into the
    // stored profile, so a failure there can leave it partly changed.
    int result =
        m_reporter.readAnswer(transport, status, answer, "getUserInfo", true,
                              [this](const std::string& text) { return m_answers.takeProfile(text); });
    if (result != 0)
        m_logger.hs_warning("%s: get user profile failed", "getUserProfile");
    else
        m_logger.hs_message("%s: get user profile succeed. response: %s", "getUserProfile",
                            m_answers.profileText().c_str());
    return result;
}

int HSAccountRequests::downloadUserImage(const std::string& path) {
    // The path already has a query, so fileUrl gets a null token and the rest is joined with '&':
    // the result ends in "?action=userAvatar&userToken=...&ownerId=...&t=...". The token is
    // percent-encoded so that a '&' or '+' in it cannot split or alter the parameter. The changing
    // time in t makes the URL differ between calls, which keeps a cache keyed by URL from
    // answering with an older picture.
    std::string url = fileUrl("/fileServlet?action=userAvatar", nullptr) +
                      "&userToken=" + HSAccountTarget::percentEncode(m_answers.token()) +
                      "&ownerId=" + HSUtils::uint64ToString(m_answers.namedUserId()) +
                      "&t=" + HSUtils::uint64ToString(hs_get_cur_time_ms());
    std::string answer;
    int64_t status = 0;
    int transport = m_http.getFile(url, path, answer, status);
    // An error body with code 1001 comes back as kRelogin without an event, which lets the caller
    // sign in again and repeat the download.
    int result = m_reporter.checkAnswer(transport, status, answer, "downloadUserImage", true);
    if (result != 0)
        m_logger.hs_warning("%s: download failed. ret: %d, path: %s", "downloadUserImage", result,
                            path.c_str());
    else
        m_logger.hs_message("%s: download succeed. path: %s", "downloadUserImage", path.c_str());
    return result;
}

int HSAccountRequests::uploadUserImage(const std::string& path) {
    // Built like the download URL but without ownerId and t, so the token is the only thing in it
    // that tells whose picture this is.
    std::string url = fileUrl("/fileServlet?action=userAvatar", nullptr) +
                      "&userToken=" + HSAccountTarget::percentEncode(m_answers.token());
    std::string answer;
    int64_t status = 0;
    int transport = m_http.postFile(url, path, answer, status);
    // As for the download, kRelogin is returned without an event; other failures raise one. The
    // body of a successful answer is only logged, and no stored answer changes.
    int result = m_reporter.checkAnswer(transport, status, answer, "uploadUserImage", true);
    if (result != 0)
        m_logger.hs_warning("%s: upload failed. ret: %d, path: %s", "uploadUserImage", result, path.c_str());
    else
        m_logger.hs_message("%s: upload succeed. response: %s, path: %s", "uploadUserImage",
                            m_reporter.loggable(answer).c_str(), path.c_str());
    return result;
}

} // namespace hs::engine

// The account client's stored answers and what is read from them.
#include "HSAccountAnswers.h"

#include "HSRestApi.h"
#include "HSUtils.h"

namespace hs::engine {

namespace {

// The fields both answers carry under the same names.
template <typename Answer> void fillFrom(const Answer& answer, HSLoginInfo& info) {
    // A template because the two answers are separate types; each must have all of these members
    // or the call in fill does not compile. user is left to fill, which takes it from a different
    // member for each kind.
    info.userId = answer.userId;
    info.callServiceUrl = answer.callServiceUrl;
    info.deviceId = answer.deviceId;
    info.zoneId = answer.zoneId;
    info.zoneName = answer.zoneName;
    info.agentUserName = answer.agentUserName;
    info.agentId = answer.agentId;
    info.org = answer.org;
    info.orgId = answer.orgId;
    info.deptName = answer.deptName;
    info.deptId = answer.deptId;
}

} // namespace

void HSAccountAnswers::clear() {
    m_token.clear();
    m_profile.clear();
    m_named.clear();
    m_anonymous.clear();
}

int HSAccountAnswers::takeSignIn(SignIn kind, const std::string& text) {
    const int result =
        kind == SignIn::named ? HSRestApi::convert(text, m_named) : HSRestApi::convert(text, m_anonymous);
    // Both kinds share one token, so the later success wins: an anonymous sign-in after a named
    // one replaces the token, while m_named keeps its other fields.
    if (result == 0) m_token = kind == SignIn::named ? m_named.token : m_anonymous.token;
    return result;
}

// The profile is converted in place and the token is not touched.
int HSAccountAnswers::takeProfile(const std::string& text) {
    return HSRestApi::convert(text, m_profile);
}

uint64_t HSAccountAnswers::deviceId(SignIn kind) const {
    return kind == SignIn::anonymous ? m_anonymous.deviceId : m_named.deviceId;
}

std::string HSAccountAnswers::displayName(SignIn kind) const {
    return kind == SignIn::anonymous ? m_anonymous.displayName : m_named.displayName;
}

// The reference points into the stored record, so a later takeSignIn or clear changes the string
// behind it; copy it to keep it.
const std::string& HSAccountAnswers::fileDownloadPrefix(SignIn kind) const {
    return kind == SignIn::anonymous ? m_anonymous.fileDownloadUrlPrefix : m_named.fileDownloadUrlPrefix;
}

void HSAccountAnswers::fill(SignIn kind, HSLoginInfo& info) const {
    if (kind == SignIn::anonymous) {
        // For the anonymous kind the device id, as text, stands in for the user name.
        info.user = HSUtils::uint64ToString(m_anonymous.deviceId);
        fillFrom(m_anonymous, info);
    } else {
        info.user = m_named.username;
        fillFrom(m_named, info);
    }
}

std::string HSAccountAnswers::signInText(SignIn kind) const {
    return kind == SignIn::anonymous ? m_anonymous.toString() : m_named.toString();
}

} // namespace hs::engine

// The account client's reports to its engine.
#include "HSAccountReporter.h"

#include "HSAccountAnswers.h"
#include "HSBase.h"
#include "HSRestApi.h"
#include "HSThread.h"
#include "HSUtils.h"
#include "IHSEventHandler.h"

namespace hs::engine {

namespace {

// Turns the outcome of a request into a result code, log lines and events for the engine.
// checkAnswer judges the transport and the HTTP status, and readAnswer adds the conversion of the
// body; both hand a failure to notifyError, which looks for the service's own error in the body.
// Events leave through post. The object changes nothing itself, but loggable reads the stored
// token at each call, so masking follows the latest sign-in.
HSError accountError(hs::common::_HS_ERROR_TYPE type, const std::string& action, int code,
                     const std::string& msg) {
    HSError error;
    error.type = type;
    error.action = action;
    error.code = code;
    error.msg = msg;
    return error;
}

} // namespace

HSAccountReporter::HSAccountReporter(HSThread* engine, const HSBase& logger, const HSAccountAnswers& answers)
    : m_engine(engine), m_logger(logger), m_answers(answers) {}

// Without an engine the payload is dropped; without a payload the message goes out by its id
// alone.
void HSAccountReporter::post(int id, std::shared_ptr<HSObject> payload) const {
    if (!m_engine) return;
    if (payload)
        m_engine->postMsg(id, std::move(payload));
    else
        m_engine->postMsg(id);
}

int HSAccountReporter::notifyError(int64_t status, const std::string& answer, const std::string& action,
                                   int result, bool notify) const {
    m_logger.hs_warning("%s: code: %d, response: %s, action: %s, err: %d", "notifyError",
                        static_cast<int>(status), loggable(answer).c_str(), action.c_str(), result);
    HSRestError restError;
    if (HSRestApi::convert(answer, restError) == 0) {
        int code = static_cast<int>(restError.errorCode);
        // With notify false, code 1100 still raises an event, while kRelogin (1001) raises none
        // even with notify true; both are returned, so the caller can act on them.
        if (code != kRelogin && (notify || isInvalidPassword(code))) {
            HSError error =
                accountError(hs::common::HS_ERROR_ACCOUNT_RESPONSE, action, code, restError.errorInfo);
            error.args = restError.args;
            notifyErrorMsg(error);
        }
        return code;
    }
    // The body was no readable error, so the event has the request type instead of the response
    // type, and the result passed in is the code.
    if (notify) notifyErrorMsg(accountError(hs::common::HS_ERROR_ACCOUNT_REQUEST, action, result, answer));
    return result;
}

void HSAccountReporter::notifyErrorMsg(const HSError& error) const {
    post(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(error));
}

int HSAccountReporter::notifyUserInfo() const {
    post(HS_MSG_NOTIFIER_USER_INFO, std::make_shared<HSEventUserInfo>());
    return 0;
}

int HSAccountReporter::checkAnswer(int transport, int64_t status, const std::string& answer,
                                   const std::string& action, bool notify) const {
    // The transport comes first: with transport 7 the status is not judged, and the result is 7
    // unless the body holds an error code.
    if (transport != 0) return notifyError(status, answer, action, transport, notify);
    if (status != 200) return notifyError(status, answer, action, kBadAnswer, notify);
    return 0;
}

int HSAccountReporter::readAnswer(int transport, int64_t status, const std::string& answer,
                                  const std::string& action, bool notify,
                                  const std::function<int(const std::string&)>& convert) const {
    if (int result = checkAnswer(transport, status, answer, action, notify); result != 0) return result;
    // The converter's own code is dropped. The status is 200 here, yet the body may still be an
    // error body, whose code then replaces kBadAnswer.
    if (convert(answer) != 0) return notifyError(200, answer, action, kBadAnswer, notify);
    return 0;
}

std::string HSAccountReporter::loggable(const std::string& answer) const {
    std::string text = HSUtils::maskSecrets(answer);
    // Also catches a token the answer carries outside a "token" member.
    const std::string& token = m_answers.token();
    // An empty token would match at each position, and as every insertion adds the three
    // characters the search moves on by, the loop would not end.
    if (!token.empty()) {
        // The search resumes behind the three stars. With token "abc", "x=abc&y=abc" matches at 2,
        // goes on from 5 and matches again at 8.
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 3))
            text.replace(at, token.size(), "***");
    }
    return text;
}

} // namespace hs::engine

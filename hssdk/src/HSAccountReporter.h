// How the account client tells its engine: the posts (sign-in, logout, user information,
// pictures, errors), the turning of a failed request into a result code and, when asked, an
// error event, and the answers as they may be logged (secrets masked). Its lines carry the
// client's tag. Called with HSLoginManager's lock held; it reads the token of the stored answers.
#pragma once

#include "HSError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hs::engine {

class HSAccountAnswers;
class HSBase;
class HSObject;
class HSThread;

class HSAccountReporter {
public:
    // Result codes of the client's operations.
    static constexpr int kFailed = 1;
    static constexpr int kInvalidParams = 5;
    static constexpr int kBadAnswer = 9;
    static constexpr int kRelogin = 1001; // the picture requests sign in again and retry once

    // engine receives the posts (null: nobody, as in some tests); logger tags the lines. Neither
    // is owned; both outlive the reporter, as does answers.
    HSAccountReporter(HSThread* engine, const HSBase& logger, const HSAccountAnswers& answers);

    void post(int id, std::shared_ptr<HSObject> payload = nullptr) const;
    // The code a failed request ends in: the "errorCode" of an error body, else result. Raises
    // an error event when notify is set, and for an invalid password always; a request to sign
    // in again is never raised.
    int notifyError(int64_t status, const std::string& answer, const std::string& action, int result,
                    bool notify) const;
    void notifyErrorMsg(const HSError& error) const;
    int notifyUserInfo() const;
    // 0 when the request went through and the service answered 200; else the failure, through
    // notifyError.
    int checkAnswer(int transport, int64_t status, const std::string& answer, const std::string& action,
                    bool notify) const;
    // As checkAnswer, and convert must also read the answer (0) or it fails as a bad answer.
    int readAnswer(int transport, int64_t status, const std::string& answer, const std::string& action,
                   bool notify, const std::function<int(const std::string&)>& convert) const;
    // The answer as it may be logged: secret and token values masked, and the stored token
    // wherever else it appears.
    std::string loggable(const std::string& answer) const;

    static bool isInvalidPassword(int code) { return code == 1100 || code == 1101; }

private:
    HSThread* m_engine;
    const HSBase& m_logger;
    const HSAccountAnswers& m_answers;
};

} // namespace hs::engine

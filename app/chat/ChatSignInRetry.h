// ChatSignInRetry: the meeting chat's sign-in made again after the chat service refused it for
// want of room (503 to the anonymous account request). The library keeps such a connection open
// and never asks again, so the meeting went on without chat and nothing said why. ChatEngineSignIn
// notes each sign-in it starts (how to make it once more); the wrapper reports the refusal; a
// timer on the main run loop then signs out and in again the same way, 5, 15 and 30 s later and
// then every 60 s, until a sign-in succeeds or a sign-out or the call's end stops it. Each step
// goes to the application's log. The wrapper keeps a second one for the meeting conversation's
// subscription, which the service refuses the same way when its topics are at their bound: made
// again on the same schedule, with its own name in the log. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

class ChatSignInRetry : public std::enable_shared_from_this<ChatSignInRetry> {
public:
    // Signs out of the chat service and starts the same sign-in again.
    using Again = std::function<void()>;
    // The waits before the attempts after a refusal; the last repeats.
    static constexpr pf::Millis kDelaysMs[] = {5'000, 15'000, 30'000, 60'000};

    // `what` names what is retried in the log ("chat sign-in").
    static std::shared_ptr<ChatSignInRetry> create(std::string what = "chat sign-in");
    ~ChatSignInRetry();

    // A sign-in starts; `again` makes it once more. An attempt already waiting stays where it is
    // and makes this newest one.
    void signingIn(Again again);
    // The chat service refused the sign-in for want of room; `answer` is its code and text, for
    // the log. Nothing happens when no sign-in was noted (or it was stopped since).
    void refused(const std::string& answer);
    // The sign-in succeeded: a later refusal waits the first delay again.
    void succeeded();
    // Signed out, or the call ended: nothing more is tried; `why` goes to the log when an attempt
    // was waiting (an empty one, the tests' reset, logs nothing).
    void stop(const std::string& why);
    bool isWaiting() const { return m_timer != nullptr; }

private:
    explicit ChatSignInRetry(std::string what) : m_what(std::move(what)) {}
    void attempt();
    void cancelTimer();

    const std::string m_what;
    Again m_again;                      // the newest sign-in noted; empty once stopped
    std::size_t m_refusals = 0;         // in a row, since the last success
    std::shared_ptr<pf::Timer> m_timer; // while an attempt waits; invalidated when it goes
};

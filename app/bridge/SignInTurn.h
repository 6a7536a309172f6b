// SignInTurn: one sign-in at a time around the automatic sign-in of the start-up routine. The
// engine answers every sign-in once and in the order asked, and cannot withdraw one; so a
// person's sign-in while the automatic one is under way waits for that answer. An error of the
// automatic sign-in is then superseded by the person's (it is never shown, and theirs goes out);
// a success signs the person in, and theirs is dropped. A later sign-in of the person replaces
// an earlier one still waiting. An engine that stays silent for kPatienceMs does not hold the
// person's sign-in longer: it goes out then. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

// Who asked for a sign-in.
enum class SignInBy { person, automatic };

class SignInTurn : public std::enable_shared_from_this<SignInTurn> {
public:
    static constexpr pf::Millis kPatienceMs = 30'000; // an engine's own sign-in time-out is shorter

    static std::shared_ptr<SignInTurn> create();
    ~SignInTurn();

    // Runs `send` (which hands one sign-in to the engine) now, or keeps it until the automatic
    // sign-in under way has its answer. True when it ran now.
    bool request(SignInBy by, std::function<void()> send);
    // A sign-in's answer arrived (a success, or an error naming a sign-in operation). True when it
    // answers an automatic sign-in that a person's waiting sign-in superseded: it is not to be
    // shown, and the person's has gone out.
    bool answered(bool succeeded);
    bool isAutomaticUnderWay() const { return m_automaticUnderWay; }
    bool hasWaiting() const { return static_cast<bool>(m_waiting); }
    // Forgets what is under way and waiting (tests' fresh engine).
    void reset();

private:
    SignInTurn() = default;
    // The person's waiting sign-in goes out; the automatic one is no longer awaited.
    void sendWaiting();

    bool m_automaticUnderWay = false;
    std::function<void()> m_waiting;       // the person's latest sign-in, held
    std::shared_ptr<pf::Timer> m_patience; // while one waits; invalidated when it goes or is dropped
};

// SignInTurn: one sign-in at a time around the automatic sign-in of the start-up routine. The
// engine answers every sign-in once and in the order asked, and cannot withdraw one; so a
// person's sign-in while the automatic one is under way waits for that answer. An error of the
// automatic sign-in is then superseded by the person's (it is never shown, and theirs goes out).
// A success is shown and the person's dropped when the person asked for that same account on
// that same server; for another account or server the automatic sign-in is superseded too: the
// engine signs out and the person's goes out. A later sign-in of the person replaces an earlier
// one still waiting. An engine that stays silent for kPatienceMs does not hold the person's
// sign-in longer: it goes out then. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

// Who asked for a sign-in.
enum class SignInBy { person, automatic };

// What a sign-in asks for: the server and the account it names.
struct SignInAccount {
    enum class Kind {
        account,     // `name` is the account name
        phoneNumber, // `name` is the mobile number
        provider,    // an outside provider's sign-in: it names no account we could compare
    };
    std::string server;
    std::uint32_t port = 0;
    Kind kind = Kind::account;
    std::string name;
};

// The account a successful sign-in signed in to, as the engine reports it.
struct SignedInAccount {
    std::string username;
    std::string cellphone;
};

class SignInTurn : public std::enable_shared_from_this<SignInTurn> {
public:
    static constexpr pf::Millis kPatienceMs = 30'000; // an engine's own sign-in time-out is shorter

    static std::shared_ptr<SignInTurn> create();
    ~SignInTurn();

    // Runs `send` (which hands one sign-in for `account` to the engine) now, or keeps it until
    // the automatic sign-in under way has its answer. True when it ran now.
    bool request(SignInBy by, SignInAccount account, std::function<void()> send);
    // An error answering a sign-in arrived. True when it answers an automatic sign-in that a
    // person's waiting sign-in superseded: it is not to be shown, and the person's has gone out.
    bool failed();
    // A sign-in succeeded, as `account`. True when it answers an automatic sign-in that a
    // person's waiting sign-in for another account or server superseded: it is not to be shown,
    // `signOut` has signed the engine out, and then the person's has gone out.
    bool succeeded(const SignedInAccount& account, const std::function<void()>& signOut);
    bool isAutomaticUnderWay() const { return m_automaticUnderWay; }
    bool hasWaiting() const { return static_cast<bool>(m_waiting); }
    // Forgets what is under way and waiting (tests' fresh engine).
    void reset();

private:
    SignInTurn() = default;
    // Whether the waiting sign-in asks for the account the automatic one signed in to.
    bool waitingAsksFor(const SignedInAccount& account) const;
    // The person's waiting sign-in goes out; the automatic one is no longer awaited.
    void sendWaiting();
    void dropWaiting();

    bool m_automaticUnderWay = false;
    SignInAccount m_automatic;             // what the automatic sign-in under way asked for
    std::function<void()> m_waiting;       // the person's latest sign-in, held
    SignInAccount m_waitingAccount;        // and what it asks for
    std::shared_ptr<pf::Timer> m_patience; // while one waits; invalidated when it goes or is dropped
};

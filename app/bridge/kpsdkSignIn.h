// kpsdkSignIn: the facade's sign-ins and what a sign-in's answer sets off. It owns the turn that
// lets one sign-in go at a time (SignInTurn: a person's waits while the automatic one of the
// start-up routine is under way, and an automatic one it supersedes shows neither its error nor,
// when the person asked for another account, its success), sends the account, third-party and
// phone-number sign-ins when it is their turn, and on success stores the signed-in profile and
// takes up a join that a web link left pending. Owned by the facade, which outlives it. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/bridge/SignInTurn.h"
#include "platform/kpsdk/Forward.h"

class kpsdk;

class kpsdkSignIn {
public:
    explicit kpsdkSignIn(kpsdk& sdk) : m_sdk(sdk) {}

    // The sign-ins of the facade's kp_ methods of the same names. A waiting sign-in answers 0.
    void loginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                           const std::string& password, SignInBy by);
    std::int64_t loginWithThirdParty(const std::string& server, std::uint32_t port,
                                     const std::string& thirdPartyName, const std::string& appId,
                                     const std::string& authorizationCode);
    std::int64_t loginWithPhoneNumber(const std::string& server, std::uint32_t port,
                                      const std::string& phoneNumber, const std::string& verificationCode,
                                      const std::string& requestId);

    // Whether `error` answers an automatic sign-in that a person's sign-in superseded: such an
    // error goes to nobody (the dispatch logs it). Other events are never superseded.
    bool supersededAnswer(const std::shared_ptr<KPError>& error);
    template <class Value> bool supersededAnswer(const Value&) { return false; }
    // Whether the success `info` answers an automatic sign-in that a person's sign-in to another
    // account or server superseded: the engine is then signed out and the person's goes out, and
    // the success goes to nobody (the dispatch logs it).
    bool supersededSuccess(const std::shared_ptr<KPUserInfo>& info);

    // The sign-in event's two steps around telling the delegate: storing the signed-in profile,
    // token and feature switches before, resuming a pending web-link join after.
    void storeSignedInProfile(const std::shared_ptr<KPUserInfo>& info);
    void resumeWebLinkJoin(const std::shared_ptr<KPUserInfo>& info);

    // Forgets what is under way and waiting (tests' fresh engine).
    void reset() { m_turn->reset(); }

private:
    kpsdk& m_sdk;
    std::shared_ptr<SignInTurn> m_turn = SignInTurn::create();
};

// kpsdk: the one facade through which the application drives the media SDK's engine. It owns the
// engine (its layers kpsdkOperations and kpsdkAccount wrap every engine operation in a kp_
// method that logs its "begin"/"end" lines around the call), initialises it once (init_kp_sdk),
// hears the engine's events and holds the weak delegate slot through which windows hear them.
// What it does with an event or a sign-in belongs to collaborators it owns: the sign-ins and
// their turn (kpsdkSignIn), the join flows (kpsdkJoin), the reactions that open a call
// (kpsdkCallReactions), the call end (kpsdkCallEnd), the meeting-chat sign-in (kpsdkChatSignIn)
// and the error reporting (kpsdkError). The program uses kpsdk::shared(); tests make their own
// facade over a recording engine with create(). Operations run on the main thread.
// No password, code or token is ever written to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/bridge/SignInTurn.h"
#include "app/bridge/kpsdkAccount.h"
#include "app/bridge/kpsdkCallEnd.h"
#include "app/bridge/kpsdkCallReactions.h"
#include "app/bridge/kpsdkChatSignIn.h"
#include "app/bridge/kpsdkError.h"
#include "app/bridge/kpsdkJoin.h"
#include "app/bridge/kpsdkSignIn.h"
#include "app/bridge/kpsdk_delegate.h"
#include "app/core/StateHolders.h"

class kpsdkReactive;
#include "platform/kpsdk/KPEngineDelegate.h"
#include "platform/kpsdk/KPEngineObj.h"
#include "platform/kpsdk/KPJoinNumber.h"

// The layers come first: the engine operations' layer is the primary base (kpsdkOperations.h).
class kpsdk : public kpsdkAccount, public KPEngineDelegate, public std::enable_shared_from_this<kpsdk> {
public:
    // The program's facade, made (with a fresh engine) on first use, once, from any thread.
    static kpsdk& shared();
    // A facade over `engine` (tests: the recording stand-in). Not yet the engine's delegate.
    static std::shared_ptr<kpsdk> create(std::shared_ptr<KPEngineObj> engine);
    ~kpsdk() override;

    std::shared_ptr<kpsdk_delegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<kpsdk_delegate>& delegate) { m_delegate = delegate; }

    // Initialises the engine with the working directory `path` and registers this facade as its
    // delegate. True when initialised; false (and no engine call) for an empty or missing path.
    bool init_kp_sdk(const std::string& path);

    // The three operations that log nothing.
    void kp_setVirtualDeviceUID();
    void enableDeliverFrame(bool enable);
    void releaseFrame(std::shared_ptr<KPFrame> frame);

    // The sign-ins (by account, phone number and third party) go one at a time: a person's
    // waits while the automatic one of the start-up routine is under way, and supersedes it when
    // it fails or signs in to another account than the person asked for: the automatic one's
    // answer is then not shown (kpsdkSignIn). A waiting sign-in answers 0.
    void kp_loginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                              const std::string& password, SignInBy by = SignInBy::person);
    std::int64_t kp_loginWithThirdParty(const std::string& server, std::uint32_t port,
                                        const std::string& thirdPartyName, const std::string& appId,
                                        const std::string& authorizationCode);
    std::int64_t kp_loginWithPhoneNumber(const std::string& server, std::uint32_t port,
                                         const std::string& phoneNumber, const std::string& verificationCode,
                                         const std::string& requestId);

    // The event streams of this facade's proxy (RxKpsdkDelegateProxy.h); main thread only.
    kpsdkReactive rx();

    // ---- SDK callbacks (kpsdkCallbacks.cpp), one per event of the table (kpsdkEvents.h): any
    // thread; each is re-posted to the main run loop, logged there, then handed to its reaction
    // and to the delegate in the order its route gives. ----
#define KPSDK_DECLARE_CALLBACK(Stem, sdkCallback, SdkArg, ...) void sdkCallback(SdkArg value) override;
#define KPSDK_DECLARE_CALLBACK0(Stem, sdkCallback, ...) void sdkCallback() override;
    KPSDK_EVENTS(KPSDK_DECLARE_CALLBACK, KPSDK_DECLARE_CALLBACK0, KPSDK_SKIP_NOTICE)
#undef KPSDK_DECLARE_CALLBACK
#undef KPSDK_DECLARE_CALLBACK0

    // ---- The application's reactions (kpsdkReactions.cpp), main thread, called by the
    // dispatch with the event's value: ui_on<Stem> for every event whose route reacts. The
    // in-meeting ones hand the event to the in-call view (InCallViewSeam); the layout, site
    // and page events then to the small-video window (SmallVideoWindowSeam). Each reaches a
    // window only through its seam. ----
#define KPSDK_DECLARE_REACTION(Stem, sdkCallback, SdkArg, Value, DelegateArg, Route, ...) \
    KPSDK_IF_REACTION_##Route(virtual void ui_on##Stem(Value value);)
#define KPSDK_DECLARE_REACTION0(Stem, sdkCallback, DelegateArg, Route, ...) \
    KPSDK_IF_REACTION_##Route(virtual void ui_on##Stem();)
    KPSDK_EVENTS(KPSDK_DECLARE_REACTION, KPSDK_DECLARE_REACTION0, KPSDK_SKIP_NOTICE)
#undef KPSDK_DECLARE_REACTION
#undef KPSDK_DECLARE_REACTION0

    // ---- The join flows (kpsdkJoin), main thread. Both first need camera and then
    // microphone access: a refusal shows why, opens that privacy pane and changes nothing else.
    // Whether a join works is learned later from the engine's events. ----
    // As the signed-in user: joins meeting `number` (blanks dropped; a password may follow a
    // '*', split by KPJoinNumber's rule) or, with type initiate, starts one's own meeting (the
    // number is not used). An empty `name` takes the account's display name; without one
    // nothing is joined and a notice says so. Shows the ringing connecting window and orders
    // the home window out.
    void ui_joinConference(const std::string& number, const std::string& name, joinMeetingTypes type);
    // The same with the number and the password apart, as a window that holds them apart has
    // them: nothing is split or dropped, and the password goes to the engine as typed.
    void ui_joinConference(const KPJoinNumber& meeting, const std::string& name, joinMeetingTypes type);
    // As a guest of `server`:`port`: an empty `name` takes the system login name. Shows the
    // ringing connecting window; the home window is not touched.
    void ui_anonymousJoin(const std::string& server, std::uint32_t port, const std::string& number,
                          const std::string& name, const std::string& password);

protected:
    explicit kpsdk(std::shared_ptr<KPEngineObj> engine);

    // The sign-in event's two steps around telling the delegate (kpsdkSignIn): storing the
    // signed-in profile, token and feature switches before, resuming a pending web-link join after.
    virtual void storeSignedInProfile(std::shared_ptr<KPUserInfo> info);
    virtual void resumeWebLinkJoin(std::shared_ptr<KPUserInfo> info);

private:
    friend class kpsdkSignIn;  // sends the account sign-in and asks the engine on its turn
    friend class kpsdkError;   // tells the delegate of a failed picture download; reads localized
    friend class kpsdkCallEnd; // reads localized

    // The facade's text lookup for the error report and the call end: the text of `key` in the
    // table "errorCode" (kpsdkError::errorCodeText).
    static std::string localized(std::string_view key) {
        return kpsdkError::errorCodeText(key);
    }

    // Tests' process-wide reset of the program's facade: a fresh engine (its simulated service as
    // at start, no call recorded, no delegate), and as its own delegate only the event proxy once
    // attached, as in the program.
    void resetForTesting();

    // Posts `work` to the main run loop; it runs there with this facade, or with null when the
    // facade is gone by then. Any thread.
    void post(std::function<void(kpsdk*)> work);
    // Posts one event: on the main thread, its log line (`logged` of the value after
    // `signature`; none without a signature), `react` and `tell` in the order of `route`
    // (kpsdkCallbacks.cpp, where every instance is made).
    template <kpsdkRoute route, class Value, class Logged, class React, class Tell>
    void deliver(Value value, const char* signature, Logged logged, React react, Tell tell);
    // Calls `method` of the delegate with `argument` when a delegate is set and responds to `name`.
    template <class Param, class Arg>
    void tellDelegate(const char* name, void (kpsdk_delegate::*method)(Param), Arg&& argument) {
        std::shared_ptr<kpsdk_delegate> listener = delegate();
        if (listener && listener->respondsTo(name)) (listener.get()->*method)(std::forward<Arg>(argument));
    }

    std::weak_ptr<kpsdk_delegate> m_delegate; // the event proxy, once a window subscribed
    KPSize m_lastFrameSize{-1, -1};           // main thread: the last delivered frame's size
    // The collaborators; those that call back into the facade hold it, and it outlives them.
    kpsdkSignIn m_signIn{*this};
    kpsdkJoin m_join{*this};
    kpsdkCallReactions m_callReactions{*this};
    kpsdkCallEnd m_callEnd;
    kpsdkChatSignIn m_chatSignIn{*this};
    kpsdkError m_error{*this};
};

// kpsdk: the one facade through which the application drives the media SDK's engine. It owns the
// engine, initialises it once (init_kp_sdk), wraps every engine operation in a kp_ method that
// logs its "begin"/"end" lines around the call, and holds the weak delegate slot through which
// windows hear SDK events. The program uses kpsdk::shared(); tests make their own facade over a
// recording engine with create(). Operations run on the main thread; the wrappers keep no state.
// No password, code or token is ever written to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/bridge/kpsdk_delegate.h"
#include "app/core/StateHolders.h"

class kpsdkReactive;
#include "platform/kpsdk/KPEngineDelegate.h"
#include "platform/kpsdk/KPEngineObj.h"
#include "platform/kpsdk/KPJoinNumber.h"

class kpsdk : public KPEngineDelegate, public std::enable_shared_from_this<kpsdk> {
public:
    // The program's facade, made (with a fresh engine) on first use, once, from any thread.
    static kpsdk& shared();
    // A facade over `engine` (tests: the recording stand-in). Not yet the engine's delegate.
    static std::shared_ptr<kpsdk> create(std::shared_ptr<KPEngineObj> engine);
    ~kpsdk() override;

    std::shared_ptr<KPEngineObj> getKPEngine() const { return m_engine; }
    std::shared_ptr<kpsdk_delegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<kpsdk_delegate>& delegate) { m_delegate = delegate; }

    // Initialises the engine with the working directory `path` and registers this facade as its
    // delegate. True when initialised; false (and no engine call) for an empty or missing path.
    bool init_kp_sdk(const std::string& path);

    // The three operations that log nothing.
    void kp_setVirtualDeviceUID();
    void enableDeliverFrame(bool enable);
    void releaseFrame(std::shared_ptr<KPFrame> frame);

    // ---- Sign-in and account (kpsdkAccount.cpp) ----
    std::string kp_encryptPassword(KPEncryptType type, const std::string& password);
    void kp_loginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                              const std::string& password);
    std::int64_t kp_getTwoFactorAuthCode();
    std::int64_t kp_loginWithTwoFactorAuthCode(const std::string& code);
    void kp_joinConference(const std::string& number, const std::string& displayName, const std::string& password,
                           KPSvcCallType type);
    void kp_joinConferenceWithLocation(const std::string& server, std::uint32_t port, const std::string& number,
                                       const std::string& displayName, const std::string& password);
    void kp_downloadUserImage(const std::string& path);
    std::int64_t kp_logOut();
    std::shared_ptr<KPUserInfo> kp_getUserInfo(); // null when the engine has none
    std::int64_t kp_changePassword(const std::string& oldPassword, const std::string& newPassword);
    std::int64_t kp_updateLoginPassword(const std::string& encryptedPassword);
    std::int64_t kp_changeDisplayName(const std::string& name);
    std::int64_t kp_uploadUserImage(const std::string& path);
    std::int64_t kp_setUserImage(const std::string& videoMuteImage, const std::string& userImage);
    std::int64_t kp_setCustomizedImage(const std::string& path, KPCustomizedImageType type);
    std::shared_ptr<KPConferenceInfo> kp_getConferenceInfo();
    void kp_logout();
    std::int64_t kp_uploadFeedbackFiles(const std::string& path, const std::string& contact,
                                        const std::string& description, const std::string& address,
                                        const std::string& version);
    void kp_setInConfDisplayName(const std::string& name);
    std::string kp_getDisplayName();
    std::int64_t kp_loginWithThirdParty(const std::string& server, std::uint32_t port,
                                        const std::string& thirdPartyName, const std::string& appId,
                                        const std::string& authorizationCode);
    std::string kp_getThirdPartyAuthorizationUrl(const std::string& server, std::uint32_t port,
                                                 const std::string& thirdPartyName);
    std::int64_t kp_thirdPartyAccountRelevance(const std::string& thirdPartyName, const std::string& appId,
                                               const std::string& authorizationCode);
    std::int64_t kp_thirdPartyAccountUnrelevance(const std::string& thirdPartyName);
    bool kp_isThirdPartyAccountRelevanced(const std::string& thirdPartyName);
    bool kp_isThirdPartySupported(const std::string& server, const std::string& thirdPartyName);
    std::string kp_getVerificationCode(const std::string& server, std::uint32_t port, const std::string& phoneNumber);
    std::int64_t kp_loginWithPhoneNumber(const std::string& server, std::uint32_t port, const std::string& phoneNumber,
                                         const std::string& verificationCode, const std::string& requestId);
    std::int64_t kp_launchConference(const std::string& name, KPSvcConferenceNameType nameType,
                                     const std::string& displayName, const std::string& universalId,
                                     const std::string& password, KPSvcCallType type, const std::string& title);
    // The port text is read as a decimal signed 32-bit number; anything else is sent as 0.
    std::vector<std::shared_ptr<KPServerInfo>> kp_getServerList(const std::string& server, const std::string& port,
                                                                 KPServerType type);
    std::shared_ptr<KPPasswordPolicyInfo> kp_getPasswordPolicy();
    KPPasswordValidationResult kp_validationResult(const std::string& password);

    // ---- Media, devices, layout, content, network test (kpsdkOperations.cpp) ----
    enum class LogSizeLabel { size }; // selects the twin logged as "kp_setLog(_:_:_:size:)"
    void kp_setLog(KPLogLevel level, const std::string& path, const std::string& file, LogSizeLabel,
                   std::uint32_t size);
    void kp_setLog(KPLogLevel level, const std::string& path, const std::string& file, std::uint32_t size);
    void kp_setConsoleLog(KPLogLevel level);
    void kp_enableLog(bool enable);
    void kp_enablePreview(bool enable);
    void kp_enableHD(bool enable);
    void kp_enableMicMeter(bool enable);
    void kp_enableContentHighFPS(bool enable);
    void kp_enableContentAudio(bool enable);
    bool kp_remoteMuted();
    bool kp_micEnabled();
    std::int64_t kp_enableMic(bool enable);
    void kp_enableHighFPS(bool enable);
    bool kp_cameraEnabled();
    std::int64_t kp_enableCamera(bool enable);
    void kp_enableSecure(bool enable);
    void kp_setBandwidth(std::uint32_t bandwidth);
    std::shared_ptr<KPDevice> kp_getDevice(KPDeviceType type);
    std::vector<std::shared_ptr<KPDevice>> kp_getDevices(KPDeviceType type); // empty when none
    void kp_setDevice(KPDeviceType type, std::int64_t id); // id narrowed to unsigned 32 bits
    void kp_setLocalVideoWindow(void* view);
    void kp_setLocalContentWindow(void* view, KPContentMode mode);
    void kp_setLocalContentSourceInfo(std::shared_ptr<KPContentSourceInfo> info);
    std::vector<std::shared_ptr<KPContentSourceInfo>> kp_getContentSourceList();
    std::int64_t kp_getContentSourceBitmap(std::shared_ptr<KPContentSourceInfo> info, KPBitmapType type,
                                           std::int64_t maxWidth, std::int64_t maxHeight,
                                           std::shared_ptr<KPBitmap> bitmap);
    void kp_releaseContentSourceBitmap(std::shared_ptr<KPBitmap> bitmap);
    void kp_setRemoteContentWindow(void* view);
    void kp_setRemoteVideoWindow(void* view);
    void kp_setRemoteVideoWindows(void* const* views, std::int64_t count); // the engine gets size 9
    void kp_setLayout(std::shared_ptr<KPLayoutRequest> request);
    void kp_setPageSetting(std::shared_ptr<KPPageSetting> setting);
    std::int64_t kp_setPage(std::int64_t page);
    std::shared_ptr<KPPageInfo> kp_getPageInfo();
    void kp_requestRemoteUnmute(bool request);
    std::int64_t kp_setVideoActive(std::int32_t active); // 0 audio only, 3 audio and video
    void kp_leaveConference();
    void kp_terminateConference();
    void kp_declineIncommingCall(const std::string& number);
    std::vector<std::shared_ptr<KPStreamStats>> kp_getStats(); // empty when none
    void kp_stopContent();
    void kp_sendContent();
    void kp_pauseContent();
    void kp_resumeContent();
    void kp_hangUp();
    std::int64_t kp_setAttendanceCheck(const std::string& attendanceId);
    std::int64_t kp_setInConfChatOptions(KPChatOptionsType type);
    KPChatOptionsType kp_getInConfChatOptions();
    bool kp_isConferenceHoster();
    std::int64_t kp_nettoolInit(const std::string& host, std::int32_t port);
    std::int64_t kp_nettoolSetDiskfileDir(const std::string& directory);
    std::int64_t kp_nettoolTestStart();
    std::string kp_nettoolGetReport();
    std::int64_t kp_nettoolunInit();
    std::int64_t kp_saveContentScreenShot(const std::string& path);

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

    // ---- The join flows (kpsdkJoin.cpp), main thread. Both first need camera and then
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

    // What an error's code does besides choosing a text; its cases are defined with the error
    // table in kpsdkError.cpp, so only that file can name one.
    enum class ErrorAct : int;

protected:
    explicit kpsdk(std::shared_ptr<KPEngineObj> engine);

    // The sign-in event's two steps around telling the delegate: storing the signed-in
    // profile, token and feature switches before, resuming a pending web-link join after.
    virtual void storeSignedInProfile(std::shared_ptr<KPUserInfo> info);
    virtual void resumeWebLinkJoin(std::shared_ptr<KPUserInfo> info);
    // The call end's last steps, after its reaction (kpsdkCallEnd.cpp): the settings window out,
    // the home window (signed in) or the login window (a guest), the connecting window silenced
    // and hidden, and the end code's text as a notice.
    void returnFromCall(const std::shared_ptr<KPCallInfo>& info);

private:
    // Tests' process-wide reset of the program's facade: a fresh engine (its simulated service as
    // at start, no call recorded, no delegate), and as its own delegate only the event proxy once
    // attached, as in the program.
    void resetForTesting();
    // The text of `key` in the table "errorCode" of the UI-language bundle: the key itself when
    // the table lacks it, the empty text without a bundle (kpsdkError.cpp). Main thread.
    static std::string localized(std::string_view key);
    // The join flows' common first step: false after showing why camera or microphone access is
    // refused (kpsdkJoin.cpp).
    static bool mayUseCameraAndMicrophone();
    // The forced sign-out of the error reporting (kpsdkError.cpp).
    enum class AvatarWindow { keep, orderOut };
    void forceSignOut(AvatarWindow avatarWindow);
    void act(ErrorAct what);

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

    std::shared_ptr<KPEngineObj> m_engine;    // kp_engine: replaced only by resetForTesting
    std::weak_ptr<kpsdk_delegate> m_delegate; // the event proxy, once a window subscribed
    KPSize m_lastFrameSize{-1, -1};           // main thread: the last delivered frame's size
};

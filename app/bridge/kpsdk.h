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
#include <utility>
#include <vector>

#include "app/bridge/kpsdk_delegate.h"

class kpsdkReactive;
#include "platform/kpsdk/KPEngineDelegate.h"
#include "platform/kpsdk/KPEngineObj.h"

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

    // ---- SDK callbacks (kpsdkCallbacks.cpp): any thread; each is re-posted to the main run
    // loop, logged there, then handed to the reaction below and to the delegate. ----
    void onRegister(bool registered) override;
    void onLoginSucceed(std::shared_ptr<KPUserInfo> info) override;
    void onError(std::shared_ptr<KPError> error) override;
    void onDownloadUserImageComplete(KPText path) override;
    void onUploadUserImageComplete(KPText path) override;
    void onCallConnected(std::shared_ptr<KPCallInfo> info) override;
    void onPeerImageUrl(KPText url) override;
    void onCallPeerConnected(std::shared_ptr<KPCallInfo> info) override;
    void onCallEnd(std::shared_ptr<KPCallInfo> info) override;
    void onJoinConferenceIndication(std::shared_ptr<KPCallInfo> info) override;
    void onContent(std::shared_ptr<KPContentInfo> info) override;
    void onNetworkQuality(float quality) override;
    void onWarn(std::shared_ptr<KPWarn> warn) override;
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) override;
    void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication) override;
    void onLayoutSiteIndication(std::shared_ptr<KPSite> site) override;
    void onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) override;
    void onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) override;
    void onParticipant(std::int32_t count) override;
    void onMuteSpeakingDetected() override;
    void onMicMutedShow(std::int32_t muted) override;
    void onUploadFeedback(std::int32_t progress) override;
    void onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> info) override;
    void onVoteInvitation(KPText voteId) override;
    void onPageInfo(std::shared_ptr<KPPageInfo> info) override;
    void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) override;
    void onAttendenceCheck(KPText attendanceId) override;
    void onInConfChatOptions(std::shared_ptr<KPConfChatOption> option) override;
    void onParticipantHold(std::int32_t waiting) override;
    void onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) override;
    void onTransferConference(KPText info) override;
    void onTransferInfo(std::shared_ptr<KPTransferInfo> info) override;
    void onHosterInfo(std::shared_ptr<KPHosterInfo> info) override;
    void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) override;
    void onCommonInfo(std::shared_ptr<KPCommonInfo> info) override;
    void onDeliverFrame(std::shared_ptr<KPFrame> frame) override;

    // ---- The application's reactions (kpsdkReactions.cpp), main thread, called by the
    // dispatch with the event's argument. ----
    virtual void ui_onError(std::shared_ptr<KPError> error); // after the delegate heard it
    virtual void ui_onCallConnected(std::shared_ptr<KPCallInfo> info);
    virtual void ui_onPeerImageUrl(std::string url);
    virtual void ui_onCallPeerConnected(std::shared_ptr<KPCallInfo> info);
    virtual void ui_onCallEnd(std::shared_ptr<KPCallInfo> info); // after the delegate heard it
    virtual void ui_onJoinConferenceIndication(std::shared_ptr<KPCallInfo> info);
    virtual void ui_onContent(std::shared_ptr<KPContentInfo> info);
    virtual void ui_onNetworkQuality(float quality);
    virtual void ui_onWarn(std::shared_ptr<KPWarn> warn);
    virtual void ui_onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication);
    virtual void ui_onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication);
    virtual void ui_onLayoutSiteIndication(std::shared_ptr<KPSite> site);
    virtual void ui_onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay);
    virtual void ui_onRecordingIndication(std::shared_ptr<KPRecordingInfo> info);
    virtual void ui_onParticipant(std::int32_t count);
    virtual void ui_onMuteSpeakingDetected();
    virtual void ui_onMicMutedShow(std::int32_t muted);
    virtual void ui_onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> info);
    virtual void ui_onVoteInvitation(std::string voteId);
    virtual void ui_onPageInfo(std::shared_ptr<KPPageInfo> info);
    virtual void ui_onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options);
    virtual void ui_onAttendenceCheck(std::string attendanceId);
    virtual void ui_onInConfChatOptions(KPChatOptionsType option);
    virtual void ui_onParticipantHold(std::int32_t waiting);
    virtual void ui_onConferenceInfo(std::shared_ptr<KPConferenceInfo> info);
    virtual void ui_onTransferConference(std::string info);
    virtual void ui_onTransferInfo(std::shared_ptr<KPTransferInfo> info);
    virtual void ui_onHosterInfo(std::shared_ptr<KPHosterInfo> info);
    virtual void ui_onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status);

protected:
    explicit kpsdk(std::shared_ptr<KPEngineObj> engine);

    // The sign-in event's two steps around telling the delegate: storing the signed-in
    // profile, token and feature switches before, resuming a pending web-link join after.
    virtual void storeSignedInProfile(std::shared_ptr<KPUserInfo> info);
    virtual void resumeWebLinkJoin(std::shared_ptr<KPUserInfo> info);

private:
    // Posts `work` to the main run loop; it runs there with this facade, or with null when the
    // facade is gone by then. Any thread.
    void post(std::function<void(kpsdk*)> work);
    // Calls `method` of the delegate with `argument` when a delegate is set and responds to `name`.
    template <class Param, class Arg>
    void tellDelegate(const char* name, void (kpsdk_delegate::*method)(Param), Arg&& argument) {
        std::shared_ptr<kpsdk_delegate> listener = delegate();
        if (listener && listener->respondsTo(name)) (listener.get()->*method)(std::forward<Arg>(argument));
    }

    std::shared_ptr<KPEngineObj> m_engine;  // kp_engine: never replaced
    std::weak_ptr<kpsdk_delegate> m_delegate; // the event proxy, once a window subscribed
};

// KPEngineObj: the engine of the media SDK stand-in. Every operation returns at once; outcomes
// of sign-ins, joins, uploads and the like arrive later as delegate events, raised on the
// engine's own worker thread (never the caller's) after a short delay. Behind the engine runs
// a simulated conference service (see KPServiceConfig); probe() records every call and lets
// tests program results, switch the service off and push any event.
//
// Names follow the SDK: the first selector keyword names the method, the others its parameters
// (joinConference:display_name:password:svcCallType: -> joinConference(number, display_name,
// password, svcCallType)). Integer results: KPSdkCode::kSuccess (0), otherwise a code named in
// KPEnums.h (KPSdkCode, or KPServerCode for the account operations that the service refuses).
// Texts that may be absent are std::optional. Operations may be called from
// any thread. Destroying the engine drops its pending events; a delegate may even drop the last
// reference from inside a callback (the worker then winds down by itself).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kpsdk/Forward.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/kpsdk/KPExport.h"
#include "platform/kpsdk/KPLayoutObjects.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/kpsdk/KPServiceConfig.h"

class KPEngineCore;

class KPSDK_EXPORT KPEngineObj {
public:
    template <class T>
    using List = std::optional<std::vector<std::shared_ptr<T>>>; // absent: the SDK gave none

    KPEngineObj(); // service from $KPSDK_SERVICE or the defaults; a refused file: see probe()
    explicit KPEngineObj(KPServiceConfig config);
    ~KPEngineObj();
    KPEngineObj(const KPEngineObj&) = delete;
    KPEngineObj& operator=(const KPEngineObj&) = delete;

    KPEngineProbe& probe();

    // Set-up and configuration.
    std::int32_t initialize(const std::string& path, const std::string& filename);
    void setLog(KPLogLevel level, const std::string& path, const std::string& file, std::uint32_t size);
    void setConsoleLog(KPLogLevel level);
    void enableLog(bool enable);
    void setMaxRecvVideo(std::int32_t count);
    void setRootCA(const std::string& path);
    void setBandwidth(std::uint32_t bandwidth);
    void setUserAgent(const std::string& userAgent, const std::string& version);
    void enableCDRReport(const std::string& address);
    void setDelegate(std::weak_ptr<KPEngineDelegate> delegate);
    void setLayoutCapacity(std::int32_t capacity, const std::int32_t* types, std::int32_t size);
    void setVirtualDeviceUID(const std::string& uid);
    std::int32_t setUserImage(const std::string& videoMuteImage, const std::string& filename);
    std::int32_t setCustomizedImage(const std::string& path, KPCustomizedImageType type);
    void enableSecure(bool enable);

    // Account and sign-in. Sign-ins answer onLoginSucceed (then onRegister true) or onError.
    std::optional<std::string> encryptPassword(KPEncryptType type, const std::string& password);
    void loginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                           const std::string& password);
    void loginWithDomain(const std::string& server, std::uint32_t port, const std::string& name,
                         const std::string& password, const std::string& domain);
    std::int32_t getTwoFactorAuthCode(const std::string& verificationType, std::int32_t index);
    std::int32_t loginWithTwoFactorAuthCode(const std::string& code, const std::string& verification_type,
                                            std::int32_t index);
    bool isThirdPartySupported(const std::string& server, const std::string& thirdPartyName);
    std::optional<std::string> getThirdPartyAuthorizationUrl(const std::string& server, std::uint32_t port,
                                                             const std::string& thirdPartyName);
    std::int32_t loginWithThirdParty(const std::string& server, std::uint32_t port, const std::string& thirdPartyName,
                                     const std::string& appId, const std::string& authorizationCode);
    std::int32_t thirdPartyAccountRelevance(const std::string& thirdPartyName, const std::string& appId,
                                            const std::string& authorizationCode);
    std::int32_t thirdPartyAccountUnrelevance(const std::string& thirdPartyName);
    bool isThirdPartyAccountRelevanced(const std::string& thirdPartyName);
    std::optional<std::string> getVerificationCode(const std::string& server, std::uint32_t port,
                                                   const std::string& phone_number);
    std::int32_t loginWithPhoneNumber(const std::string& server, std::uint32_t port, const std::string& phone_number,
                                      const std::string& verification_code, const std::string& authcode_requestId);
    std::int32_t logout();
    std::shared_ptr<KPUserInfo> getUserInfo(); // null when nobody is signed in (or a guest's)
    std::int32_t changePassword(const std::string& password, const std::string& newpassword);
    std::int32_t updateLoginPassword(const std::string& password);
    std::shared_ptr<KPPasswordPolicyInfo> getPasswordPolicy();
    KPPasswordValidationResult validatePassword(const std::string& password);
    std::int32_t changeDisplayName(const std::string& name);
    void downloadUserImage(const std::string& path);
    std::int32_t uploadUserImage(const std::string& path);
    std::int32_t uploadFeedbackFilesWithVersion(const std::string& path, const std::string& contact,
                                                const std::string& description, const std::string& address,
                                                const std::string& version);
    List<KPServerInfo> getServerList(const std::string& server, std::int32_t port, KPServerType type);

    // Meetings. Joins answer onCallConnected (then the meeting's chat group and in-meeting
    // events), onCallEnd (e.g. 2015: a password is needed) or onError.
    void joinConference(const std::string& number, const std::string& display_name, const std::string& password,
                        KPSvcCallType svcCallType);
    void joinConferenceWithLocation(const std::string& server, std::uint32_t port,
                                    const std::string& conference_number, const std::string& display_name,
                                    const std::string& password);
    std::int32_t launchConference(const std::string& name, KPSvcConferenceNameType name_type,
                                  const std::string& display_name, const std::string& universal_id,
                                  const std::string& password, KPSvcCallType type, const std::string& conference_title);
    void leaveConference();
    void terminateConference();
    void hangUp();
    void declineIncommingCall(const std::string& number);
    std::int32_t setVideoActive(std::int32_t active); // 0 audio only, 3 audio and video
    std::shared_ptr<KPConferenceInfo> getConferenceInfo();
    bool isConferenceHoster();
    std::optional<std::string> getDisplayName();
    void setInConfDisplayName(const std::string& name);
    std::int32_t setAttendanceCheck(const std::string& attendanceId);
    std::int32_t setInConfChatOptions(KPChatOptionsType type);
    KPChatOptionsType getInConfChatOptions();
    void requestRemoteUnmute(bool request);
    bool remoteMuted();

    // Devices and switches.
    std::int32_t enableMic(bool enable);
    bool micEnabled();
    std::int32_t enableCamera(bool enable);
    bool cameraEnabled();
    void enablePreview(bool enable);
    void enableHD(bool enable);
    void enableHighFPS(bool enable);
    void enableMicMeter(bool enable);
    void enableContentHighFPS(bool enable);
    void enableContentAudio(bool enable);
    std::shared_ptr<KPDevice> getDevice(KPDeviceType type); // the one in use
    List<KPDevice> getDevices(KPDeviceType type);
    void setDevice(KPDeviceType type, std::uint32_t withId);

    // Video, layout and content. Handles are opaque view pointers.
    void setLocalVideoWindow(void* handle);
    void setRemoteContentWindow(void* handle);
    void setRemoteVideoWindow(void* handle);
    void setRemoteVideoWindow(void* const* handles, std::int32_t andSize);
    void setLocalContentWindow(void* handle, KPContentMode mode);
    void setLayout(std::shared_ptr<KPLayoutRequest> request);
    void setPageSetting(std::shared_ptr<KPPageSetting> setting);
    std::int32_t setPage(std::int32_t page);
    std::shared_ptr<KPPageInfo> getPageInfo();
    List<KPStreamStats> getStats();
    void setLocalContentSourceInfo(std::shared_ptr<KPContentSourceInfo> info);
    List<KPContentSourceInfo> getContentSourceList();
    std::int32_t getContentSourceBitmap(std::shared_ptr<KPContentSourceInfo> info, KPBitmapType bitmapType,
                                        std::int32_t maxWidth, std::int32_t maxHeight, std::shared_ptr<KPBitmap> bitmap);
    void releaseContentSourceBitmap(std::shared_ptr<KPBitmap> bitmap); // once per filled bitmap
    void sendContent();
    void stopContent();
    void pauseContent();
    void resumeContent();
    std::int32_t saveContentScreenShot(const std::string& path);

    // Frames: with enable 1, onDeliverFrame repeats; with manual_release 1 each frame is held
    // until releaseFrame() is called for it once (a second release is refused and logged).
    void enableDeliverFrame(std::int32_t device, std::int32_t is_remote, std::int32_t enable,
                            std::int32_t disable_render, std::int32_t manual_release);
    void releaseFrame(std::shared_ptr<KPFrame> frame);

    // Network test: init, set the folder, start; the report is ready after the test's duration
    // (15 s by default): {"err_code": 0, "report": [receiving, sending]}, else a non-zero code.
    std::int32_t nettoolInit(const std::string& host, std::int32_t port);
    std::int32_t nettoolSetDiskfileDir(const std::string& directory);
    std::int32_t nettoolTestStart();
    std::optional<std::string> nettoolGetReport();
    std::int32_t nettoolunInit();

private:
    explicit KPEngineObj(KPServiceLoad load);

    std::shared_ptr<KPEngineCore> m_core;
    std::unique_ptr<KPEngineProbe> m_probe;
};

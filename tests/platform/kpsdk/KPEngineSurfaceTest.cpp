// The whole surface the application's bridge calls: every operation exists under its SDK name,
// answers without a service behind it, and lands in the call record under its selector; every
// delegate event can be pushed to a delegate that implements none of them.
#include <gtest/gtest.h>

#include <set>

#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

using KPSurface = EngineFixture;

// Calls the operations one after another and compares the probe's record with a fixed list of
// selectors. Return values are ignored, since only the record and the resulting events matter. A
// new operation needs both a call here and an entry in the list.
TEST_F(KPSurface, EveryOperationIsRecordedUnderItsSelector) {
    // Switched off before the first call, so that the sign-in, join and query calls below have to
    // return without any answer from the service.
    probe().setServiceEnabled(false);
    // Drops whatever the fixture recorded while setting up. A leftover record would push the total
    // above the expected count.
    probe().clearCalls();
    KPEngineObj& e = *engine;
    // The six entries must match the size passed to setLayoutCapacity, just as the nine null views
    // must match the size passed to setRemoteVideoWindow. The engine receives bare pointers and
    // cannot check either length.
    const std::int32_t types[] = {101, 201, 401, 602, 604, 901};
    void* views[9] = {};
    auto source = std::make_shared<KPContentSourceInfo>();
    e.initialize("/tmp", "config");
    e.setLog(KPLogLevel::info, "", "kpsdk", 409600);
    e.setConsoleLog(KPLogLevel::error);
    e.enableLog(true);
    e.setMaxRecvVideo(9);
    e.setRootCA("");
    e.setBandwidth(2048);
    e.setUserAgent("agent", "1.0");
    e.enableCDRReport("cdr.example.com");
    // Installs the fixture's own delegate again: the call has to appear in the record, and the
    // events checked at the end must still reach the delegate that is read there.
    e.setDelegate(delegate);
    e.setLayoutCapacity(1, types, 6);
    e.setVirtualDeviceUID("uid");
    e.setUserImage("a.png", "b.png");
    e.setCustomizedImage("c.png", KPCustomizedImageType::noVideoBackground);
    e.enableSecure(false);
    e.encryptPassword(KPEncryptType::ordinary, "pw");
    // The arguments are only placeholders. With the service off this cannot sign anybody in, so
    // the calls that follow run without a user.
    e.loginWithLocation("s", 1, "n", "p");
    e.loginWithDomain("s", 1, "n", "p", "d");
    e.getTwoFactorAuthCode("cellphone", 1);
    e.loginWithTwoFactorAuthCode("code", "cellphone", 1);
    e.isThirdPartySupported("s", "wechat");
    e.getThirdPartyAuthorizationUrl("s", 1, "wechat");
    e.loginWithThirdParty("s", 1, "wechat", "app", "code");
    e.thirdPartyAccountRelevance("wechat", "app", "code");
    e.thirdPartyAccountUnrelevance("wechat");
    e.isThirdPartyAccountRelevanced("wechat");
    e.getVerificationCode("s", 1, "138");
    e.loginWithPhoneNumber("s", 1, "138", "1", "req");
    // Comes before the user, meeting and media calls, so those must cope with having neither a
    // signed-in user nor a connected meeting.
    e.logout();
    e.getUserInfo();
    e.changePassword("a", "b");
    e.updateLoginPassword("b");
    e.getPasswordPolicy();
    e.validatePassword("x");
    e.changeDisplayName("n");
    // A unique path keeps parallel or repeated runs from meeting each other's files.
    e.downloadUserImage(uniqueTempPath("none.jpg"));
    e.uploadUserImage("/tmp/none.jpg");
    e.uploadFeedbackFilesWithVersion("p", "c", "d", "a", "v");
    e.getServerList("s", 1, KPServerType::conference);
    e.joinConference("1001", "n", "", KPSvcCallType::conference);
    e.joinConferenceWithLocation("s", 1, "1001", "n", "");
    e.launchConference("", KPSvcConferenceNameType::title, "n", "", "", KPSvcCallType::conference, "t");
    e.leaveConference();
    e.terminateConference();
    e.hangUp();
    // The spelling is part of the interface: the method and its entry in the expected list have to
    // agree letter for letter.
    e.declineIncommingCall("1001");
    e.setVideoActive(3);
    e.getConferenceInfo();
    e.isConferenceHoster();
    e.getDisplayName();
    e.setInConfDisplayName("n");
    e.setAttendanceCheck("id");
    e.setInConfChatOptions(KPChatOptionsType::publicOnly);
    e.getInConfChatOptions();
    e.requestRemoteUnmute(true);
    e.remoteMuted();
    e.enableMic(true);
    e.micEnabled();
    e.enableCamera(true);
    e.cameraEnabled();
    e.enablePreview(true);
    e.enableHD(true);
    e.enableHighFPS(true);
    e.enableMicMeter(true);
    e.enableContentHighFPS(true);
    e.enableContentAudio(true);
    e.getDevice(KPDeviceType::speaker);
    e.getDevices(KPDeviceType::speaker);
    e.setDevice(KPDeviceType::speaker, 11);
    e.setLocalVideoWindow(nullptr);
    e.setRemoteContentWindow(nullptr);
    // Two overloads share this name. The one-argument form is recorded as
    // \"setRemoteVideoWindow:\" and the form with a size as \"setRemoteVideoWindow:andSize:\", so
    // both must be called.
    e.setRemoteVideoWindow(nullptr);
    e.setRemoteVideoWindow(views, 9);
    e.setLocalContentWindow(nullptr, KPContentMode::screen);
    e.setLayout(std::make_shared<KPLayoutRequest>());
    e.setPageSetting(std::make_shared<KPPageSetting>());
    e.setPage(1);
    e.getPageInfo();
    e.getStats();
    // The same source object is used again for the bitmap request below, so both calls refer to
    // one source.
    e.setLocalContentSourceInfo(source);
    e.getContentSourceList();
    e.getContentSourceBitmap(source, KPBitmapType::windowThumbnail, 112, 72, std::make_shared<KPBitmap>());
    // Releases a new bitmap, not the one passed to the call above, so the release has to accept a
    // bitmap that was never filled.
    e.releaseContentSourceBitmap(std::make_shared<KPBitmap>());
    e.sendContent();
    e.stopContent();
    e.pauseContent();
    e.resumeContent();
    e.saveContentScreenShot(uniqueTempPath("none.png"));
    e.enableDeliverFrame(1, 0, 0, 0, 1);
    // A null frame must be tolerated, as no frame has been delivered that could be released.
    e.releaseFrame(nullptr);
    e.nettoolInit("h", 1);
    e.nettoolSetDiskfileDir(uniqueTempPath("no-such-dir"));
    e.nettoolTestStart();
    e.nettoolGetReport();
    e.nettoolunInit();

    // Selectors have one colon for each argument and none when there are no arguments:
    // setLayoutCapacity takes three, giving \"setLayoutCapacity:types:size:\", while logout stands
    // bare.
    const std::set<std::string> expected = {
        "initialize:filename:", "setLog:path:file:size:", "setConsoleLog:", "enableLog:", "setMaxRecvVideo:",
        "setRootCA:", "setBandwidth:", "setUserAgent:version:", "enableCDRReport:", "setDelegate:",
        "setLayoutCapacity:types:size:", "setVirtualDeviceUID:", "setUserImage:filename:", "setCustomizedImage:type:",
        "enableSecure:", "encryptPassword:password:", "loginWithLocation:port:name:password:",
        "loginWithDomain:port:name:password:domain:", "getTwoFactorAuthCode:index:",
        "loginWithTwoFactorAuthCode:verification_type:index:", "isThirdPartySupported:thirdPartyName:",
        "getThirdPartyAuthorizationUrl:port:thirdPartyName:",
        "loginWithThirdParty:port:thirdPartyName:appId:authorizationCode:",
        "thirdPartyAccountRelevance:appId:authorizationCode:", "thirdPartyAccountUnrelevance:",
        "isThirdPartyAccountRelevanced:", "getVerificationCode:port:phone_number:",
        "loginWithPhoneNumber:port:phone_number:verification_code:authcode_requestId:", "logout", "getUserInfo",
        "changePassword:newpassword:", "updateLoginPassword:", "getPasswordPolicy", "validatePassword:",
        "changeDisplayName:", "downloadUserImage:", "uploadUserImage:",
        "uploadFeedbackFilesWithVersion:contact:description:address:version:", "getServerList:port:type:",
        "joinConference:display_name:password:svcCallType:",
        "joinConferenceWithLocation:port:conference_number:display_name:password:",
        "launchConference:name_type:display_name:universal_id:password:type:conference_title:", "leaveConference",
        "terminateConference", "hangUp", "declineIncommingCall:", "setVideoActive:", "getConferenceInfo",
        "isConferenceHoster", "getDisplayName", "setInConfDisplayName:", "setAttendanceCheck:",
        "setInConfChatOptions:", "getInConfChatOptions", "requestRemoteUnmute:", "remoteMuted", "enableMic:",
        "micEnabled", "enableCamera:", "cameraEnabled", "enablePreview:", "enableHD:", "enableHighFPS:",
        "enableMicMeter:", "enableContentHighFPS:", "enableContentAudio:", "getDevice:", "getDevices:",
        "setDevice:withId:", "setLocalVideoWindow:", "setRemoteContentWindow:", "setRemoteVideoWindow:",
        "setRemoteVideoWindow:andSize:", "setLocalContentWindow:mode:", "setLayout:", "setPageSetting:", "setPage:",
        "getPageInfo", "getStats", "setLocalContentSourceInfo:", "getContentSourceList",
        "getContentSourceBitmap:bitmapType:maxWidth:maxHeight:bitmap:", "releaseContentSourceBitmap:", "sendContent",
        "stopContent", "pauseContent", "resumeContent", "saveContentScreenShot:",
        "enableDeliverFrame:is_remote:enable:disable_render:manual_release:", "releaseFrame:", "nettoolInit:port:",
        "nettoolSetDiskfileDir:", "nettoolTestStart", "nettoolGetReport", "nettoolunInit"};
    const auto recorded = probe().selectors();
    // Counting the raw list catches an operation recorded twice, which the set comparison below
    // would hide.
    EXPECT_EQ(recorded.size(), expected.size()); // one record per call
    // Going through a set ignores the order of the calls but still catches a selector that is
    // absent, misspelled or unexpected.
    EXPECT_EQ(std::set<std::string>(recorded.begin(), recorded.end()), expected);

    // With the service off nothing answers on the service's behalf; local refusals still do.
    ASSERT_TRUE(probe().waitForPendingEvents());
    // Events arrive on another thread, so the queue is drained first; otherwise a late service
    // event could slip past this loop.
    for (const auto& event : delegate->events()) {
        SCOPED_TRACE(event.name);
        // onError and onContent are accepted because the engine can raise them locally. Any other
        // name means that something answered for the service.
        EXPECT_TRUE(event.name == "onError" || event.name == "onContent") << "service event while off";
    }
}

// Pushes events through the probe to a plain KPEngineDelegate, whose own handlers must accept them
// all. Reaching the end without a crash is most of the test; the two checks at the end cover
// delivery and frame accounting.
TEST_F(KPSurface, EveryDelegateEventCanBePushedToADelegateThatImplementsNone) {
    // The local pointer keeps the delegate alive until the test body ends, which is after the
    // queue has been drained.
    auto silent = std::make_shared<KPEngineDelegate>();
    engine->setDelegate(silent);
    auto& p = probe();
    // One call object and one site object serve several events. They hold only default values, so
    // delivery must not depend on filled fields.
    auto call = std::make_shared<KPCallInfo>();
    auto site = std::make_shared<KPSite>();
    p.emitOnRegister(true);
    p.emitOnLoginSucceed(std::make_shared<KPUserInfo>());
    p.emitOnError(std::make_shared<KPError>());
    // An empty optional stands for an absent text, so these events also exercise delivery without
    // a value.
    p.emitOnDownloadUserImageComplete(std::nullopt);
    p.emitOnUploadUserImageComplete(std::nullopt);
    p.emitOnUploadFeedback(100);
    p.emitOnCommonInfo(std::make_shared<KPCommonInfo>());
    p.emitOnCallConnected(call);
    p.emitOnCallPeerConnected(call);
    p.emitOnCallEnd(call);
    p.emitOnJoinConferenceIndication(call);
    p.emitOnPeerImageUrl("http://x");
    p.emitOnNetworkQuality(3.5f);
    p.emitOnWarn(std::make_shared<KPWarn>());
    p.emitOnRegisterState(1, 2);
    p.emitOnRegisterInfo(std::nullopt);
    p.emitOnNetworkState(1);
    p.emitOnProvision(std::nullopt);
    p.emitOnCallState(call);
    p.emitOnCallIncoming(call);
    p.emitOnCallLogUpdated(std::nullopt);
    p.emitOnWaitQueue(3);
    // The bytes are passed as a short temporary list, so they must outlive this statement if
    // delivery happens later.
    p.emitOnAudioData(0, {1, 2, 3});
    p.emitOnVolume(KPDeviceType::microphone, 50);
    p.emitOnContent(std::make_shared<KPContentInfo>());
    p.emitOnLayoutIndication(std::make_shared<KPLayoutIndication>());
    p.emitOnLayoutSpeakerIndication(std::make_shared<KPLayoutSpeakerIndication>());
    p.emitOnLayoutSiteIndication(site);
    p.emitOnMessageOverlay(std::make_shared<KPMessageOverlay>());
    p.emitOnRecordingIndication(std::make_shared<KPRecordingInfo>());
    p.emitOnParticipant(4);
    p.emitOnMuteSpeakingDetected();
    p.emitOnMicMutedShow(1);
    p.emitOnNotifyChatInfo(std::make_shared<KPChatGroupInfo>());
    p.emitOnVoteInvitation(std::nullopt);
    p.emitOnPageInfo(std::make_shared<KPPageInfo>());
    p.emitOnPeopleWatermarkOptions(std::make_shared<KPWatermarkOptions>());
    p.emitOnAttendenceCheck(std::nullopt);
    p.emitOnInConfChatOptions(std::make_shared<KPConfChatOption>());
    p.emitOnParticipantHold(-1);
    p.emitOnConferenceInfo(std::make_shared<KPConferenceInfo>());
    p.emitOnTransferConference(std::nullopt);
    p.emitOnTransferInfo(std::make_shared<KPTransferInfo>());
    p.emitOnHosterInfo(std::make_shared<KPHosterInfo>());
    p.emitOnContentSourceStatusChange(std::make_shared<KPContentSourceStatus>());
    // The only frame emitted in this test. The silent delegate never gives it back, which is what
    // the final count relies on.
    p.emitOnDeliverFrame(std::make_shared<KPFrame>());
    p.emitOnConferenceEndIndication(call);
    p.emitOnWhiteBoardIndication(std::nullopt);
    p.emitOnSiteJoined(site);
    p.emitOnSiteLeft(site);
    p.emitOnSiteNameChanged(site);
    p.emitOnSiteResolutionChanged(site);
    p.emitOnSiteVideoActiveChanged(site);
    // Has to come before the frame count: it confirms that the queued events were handled within
    // the wait, so the count is read after delivery.
    EXPECT_TRUE(p.waitForPendingEvents());
    EXPECT_EQ(p.outstandingFrames(), 1u); // the emitted frame waits for its release
}

} // namespace

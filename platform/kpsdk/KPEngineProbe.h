// The test surface of an engine (engine->probe()): the record of every call with its
// arguments, programmed results, the simulated service's switch and timing, and emit functions
// that push any delegate event. Emitted events go to the engine's worker thread at once (no
// delay) and reach the delegate there, in emit order. All functions may be called from any
// thread; the probe lives as long as its engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kpsdk/Forward.h"
#include "platform/kpsdk/KPEngineDelegate.h"
#include "platform/kpsdk/KPExport.h"
#include "platform/kpsdk/KPServiceConfig.h"

// One engine call: its selector ("enableMic:", "setLog:path:file:size:") and its arguments as
// text: texts as given ("(null)" when absent), numbers in decimal, Booleans "true"/"false",
// enumerations as their raw number, handles as "0x..." ("(null)" for none), arrays joined by
// ",", objects by their description.
struct KPSDK_EXPORT KPRecordedCall {
    std::string selector;
    std::vector<std::string> arguments;
};

class KPEngineCore;

class KPSDK_EXPORT KPEngineProbe {
public:
    explicit KPEngineProbe(std::shared_ptr<KPEngineCore> core);

    // Call record.
    std::vector<KPRecordedCall> calls() const;
    std::vector<std::string> selectors() const; // the selectors of calls(), in order
    std::size_t callCount(const std::string& selector) const;
    std::optional<KPRecordedCall> lastCall(const std::string& selector) const;
    void clearCalls();

    // Programmed results: from now on `selector` answers the value instead of its own. For an
    // operation with an integer result (one that changes something or starts a request), a
    // non-zero value is a refusal: the operation answers it and does nothing at all; zero lets it
    // run and answers zero.
    void programResult(const std::string& selector, std::int32_t value); // int32 and Bool results
    void refuse(const std::string& selector, std::int32_t code);         // programResult, code non-zero
    void programText(const std::string& selector, std::optional<std::string> text);
    void programAbsent(const std::string& selector); // object and list results answer "none"
    void clearProgrammed();

    // The simulated service. Off: operations are recorded and answered, but nothing happens on
    // the service side (no sign-in, call, frame or statistics events) unless emitted here.
    void setServiceEnabled(bool enabled);
    bool serviceEnabled() const;
    void setCallbackDelay(std::chrono::milliseconds delay);
    void setNettoolDuration(std::chrono::milliseconds duration);
    std::optional<std::string> serviceError() const; // why $KPSDK_SERVICE was refused
    // Forgets what users changed at the service (passwords, display names, uploaded pictures):
    // the accounts answer as configured again, as they do in a fresh process.
    void forgetAccountChanges();
    // The service invites this client: onJoinConferenceIndication, then onPeerImageUrl with
    // `imageUrl` (none given: the picture of a peer or participant named `from`, if the service
    // knows one).
    void inviteToCall(const std::string& number, const std::string& from, KPSvcCallType type,
                      KPSvcCallAction action);
    void inviteToCall(const std::string& number, const std::string& from, KPSvcCallType type,
                      KPSvcCallAction action, const std::string& imageUrl);
    // Changes the running service: what it answers and does from then on (the next join, the
    // next list asked for, the next sign-in). The callback delay and the network test's duration
    // are taken at start: change them with setCallbackDelay and setNettoolDuration. `change` runs
    // under the engine's lock and must not call the engine.
    void configure(const std::function<void(KPServiceConfig&)>& change);
    // Plays an in-meeting event in the current conference call event.atMs from now, as a
    // meeting's timeline would. The JSON form is a timeline entry ({"at_ms", "event", "args"}).
    // False, with `error`, outside a conference call or for an event the service does not know.
    bool playEvent(const KPServiceEvent& event, std::string& error);
    bool playEvent(const std::string& entryJson, std::string& error);

    // Waits until the worker has run every task due by now; false on time-out or when the engine
    // stops. The default time-out lies far above the slowest machine a test runs on: the wait ends
    // as soon as the tasks have run, so only a lost event costs it.
    bool waitForPendingEvents(std::chrono::milliseconds timeout = std::chrono::minutes(2)) const;

    // The engine's clock, on which every delay, timer, timeline and the network test run. Real
    // unless switched to manual (best before the first call; pending events keep their distance
    // to now). On the manual clock nothing happens by itself that lies in the future: advance()
    // moves time, running on the worker every event and service step due on the way at its own
    // time, and returns once they have reached the delegate (false on time-out, on the real clock,
    // or when called from a delegate callback, where time moves but nothing is awaited). Events
    // due now (emitted ones, waitForPendingEvents) need no advance.
    void useManualClock();
    bool isManualClock() const;
    bool advance(std::chrono::milliseconds by, std::chrono::milliseconds timeout = std::chrono::minutes(2));
    std::chrono::milliseconds now() const; // since the engine started
    bool isWorkerThread() const;        // true on the engine's own thread
    std::thread::id workerThreadId() const;

    // Frames and thumbnails handed out and not yet given back, and refused give-backs (a second
    // release, or an object this engine never handed out).
    std::size_t outstandingFrames() const;
    std::uint64_t deliveredFrames() const;
    std::uint64_t refusedFrameReleases() const;
    std::size_t outstandingBitmaps() const;
    std::uint64_t refusedBitmapReleases() const;
    // The display number read behind the last screen-mode setLocalContentWindow; none when the
    // handle could not be read (or the last call chose a window).
    std::optional<std::uint32_t> sharedScreenNumber() const;
    std::string logPath() const;

    // Every delegate event. A frame emitted here counts as handed out until released.
    void emitOnRegister(bool registered);
    void emitOnLoginSucceed(std::shared_ptr<KPUserInfo> info);
    void emitOnError(std::shared_ptr<KPError> error);
    void emitOnDownloadUserImageComplete(KPText path);
    void emitOnUploadUserImageComplete(KPText path);
    void emitOnUploadFeedback(std::int32_t progress);
    void emitOnCommonInfo(std::shared_ptr<KPCommonInfo> info);
    void emitOnCallConnected(std::shared_ptr<KPCallInfo> info);
    void emitOnCallPeerConnected(std::shared_ptr<KPCallInfo> info);
    void emitOnCallEnd(std::shared_ptr<KPCallInfo> info);
    void emitOnJoinConferenceIndication(std::shared_ptr<KPCallInfo> info);
    void emitOnPeerImageUrl(KPText url);
    void emitOnNetworkQuality(float quality);
    void emitOnWarn(std::shared_ptr<KPWarn> warn);
    void emitOnRegisterState(std::int32_t registerType, std::int32_t state);
    void emitOnRegisterInfo(KPText info);
    void emitOnNetworkState(std::int32_t state);
    void emitOnProvision(KPText provision);
    void emitOnCallState(std::shared_ptr<KPCallInfo> info);
    void emitOnCallIncoming(std::shared_ptr<KPCallInfo> info);
    void emitOnCallLogUpdated(KPText log);
    void emitOnWaitQueue(std::int32_t position);
    void emitOnAudioData(std::int32_t audioType, std::vector<std::uint8_t> data);
    void emitOnVolume(KPDeviceType device, std::int32_t volume);
    void emitOnContent(std::shared_ptr<KPContentInfo> info);
    void emitOnLayoutIndication(std::shared_ptr<KPLayoutIndication> indication);
    void emitOnLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication);
    void emitOnLayoutSiteIndication(std::shared_ptr<KPSite> site);
    void emitOnMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay);
    void emitOnRecordingIndication(std::shared_ptr<KPRecordingInfo> info);
    void emitOnParticipant(std::int32_t count);
    void emitOnMuteSpeakingDetected();
    void emitOnMicMutedShow(std::int32_t muted);
    void emitOnNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> info);
    void emitOnVoteInvitation(KPText voteId);
    void emitOnPageInfo(std::shared_ptr<KPPageInfo> info);
    void emitOnPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options);
    void emitOnAttendenceCheck(KPText attendanceId);
    void emitOnInConfChatOptions(std::shared_ptr<KPConfChatOption> option);
    void emitOnParticipantHold(std::int32_t waiting);
    void emitOnConferenceInfo(std::shared_ptr<KPConferenceInfo> info);
    void emitOnTransferConference(KPText info);
    void emitOnTransferInfo(std::shared_ptr<KPTransferInfo> info);
    void emitOnHosterInfo(std::shared_ptr<KPHosterInfo> info);
    void emitOnContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status);
    void emitOnDeliverFrame(std::shared_ptr<KPFrame> frame);
    void emitOnConferenceEndIndication(std::shared_ptr<KPCallInfo> info);
    void emitOnWhiteBoardIndication(KPText info);
    void emitOnSiteJoined(std::shared_ptr<KPSite> site);
    void emitOnSiteLeft(std::shared_ptr<KPSite> site);
    void emitOnSiteNameChanged(std::shared_ptr<KPSite> site);
    void emitOnSiteResolutionChanged(std::shared_ptr<KPSite> site);
    void emitOnSiteVideoActiveChanged(std::shared_ptr<KPSite> site);

private:
    std::shared_ptr<KPEngineCore> m_core; // shared with the engine that owns this probe
};

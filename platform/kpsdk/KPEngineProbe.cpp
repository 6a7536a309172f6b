// The test surface of an engine: call record, programmed results, the service switch and the
// emitted events.
#include "platform/kpsdk/KPEngineProbe.h"

#include <algorithm>

#include "platform/kpsdk/KPEngineCore.h"
#include "platform/kpsdk/KPMediaSimulator.h"
#include "platform/kpsdk/KPMeetingService.h"
#include "platform/kpsdk/KPMeetingTimeline.h"

namespace {
// Drives and inspects one engine from a test by passing each request to the shared KPEngineCore.
// Calls and programmed answers go through the core's recorder, clock and waiting functions through
// its worker, and in-meeting events through its timeline. Service, account and media state is read
// or written directly, with the core's mutex held. The emit functions make the delegate call
// inside a callable handed to raise with the zero delay kNow, so they return without calling the
// delegate themselves. A test therefore emits first, then calls waitForPendingEvents before
// checking what the delegate received.
constexpr std::chrono::milliseconds kNow{0};
} // namespace

// Shares ownership, so the core stays alive at least as long as the probe. The pointer must not be
// null, because the methods dereference it without a check.
KPEngineProbe::KPEngineProbe(std::shared_ptr<KPEngineCore> core) : m_core(std::move(core)) {}

std::vector<KPRecordedCall> KPEngineProbe::calls() const {
    return m_core->recorder().calls();
}

std::vector<std::string> KPEngineProbe::selectors() const {
    std::vector<std::string> names;
    // calls() returns its own vector, which the range-for keeps alive for the whole loop. Repeated
    // calls give repeated names: enableMic: twice yields two entries.
    for (const auto& call : calls()) names.push_back(call.selector);
    return names;
}

std::size_t KPEngineProbe::callCount(const std::string& selector) const {
    // One named copy supplies both iterators. Writing calls().begin() and calls().end() would pair
    // iterators from two different vectors.
    auto all = calls();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const KPRecordedCall& c) { return c.selector == selector; }));
}

std::optional<KPRecordedCall> KPEngineProbe::lastCall(const std::string& selector) const {
    auto all = calls();
    // Searches from the newest call backwards, so the first match is the latest one. With A(1), B,
    // A(2) recorded, asking for A gives A(2). The match is returned by value because the local
    // vector ends with the function.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->selector == selector) return *it;
    return std::nullopt;
}

// Empties the call record only; programmed answers have their own reset in clearProgrammed.
// Calling this between two steps of a test makes callCount start from zero for the second step.
void KPEngineProbe::clearCalls() {
    m_core->recorder().clear();
}

// Passes the value on unchanged, success included, so this is the function to use for forcing a
// plain success answer; refuse would replace it.
void KPEngineProbe::programResult(const std::string& selector, std::int32_t value) {
    m_core->recorder().programResult(selector, value);
}

void KPEngineProbe::refuse(const std::string& selector, std::int32_t code) {
    // A refusal must never carry the success code, since that would let the operation run.
    // refuse(s, kSuccess) therefore programs kFailed, while any other code is kept as given.
    m_core->recorder().programResult(selector, code != KPSdkCode::kSuccess ? code : KPSdkCode::kFailed);
}

void KPEngineProbe::programText(const std::string& selector, std::optional<std::string> text) {
    m_core->recorder().programText(selector, std::move(text));
}

void KPEngineProbe::programAbsent(const std::string& selector) {
    m_core->recorder().programAbsent(selector);
}

// The probe has no function for dropping a single selector's answer, so a test that wants to keep
// some of them must program those again afterwards.
void KPEngineProbe::clearProgrammed() {
    m_core->recorder().clearProgrammed();
}

void KPEngineProbe::setServiceEnabled(bool enabled) {
    std::lock_guard lock(m_core->mutex);
    m_core->serviceOn = enabled;
}

void KPEngineProbe::forgetAccountChanges() {
    // One lock covers all three clears, so code that takes this mutex cannot see passwords reset
    // while display names or pictures are still the changed ones. The configured accounts in
    // config are not touched.
    std::lock_guard lock(m_core->mutex);
    m_core->account.passwords.clear();
    m_core->account.displayNames.clear();
    m_core->account.avatars.clear();
}

// The answer is a snapshot: another thread may flip the switch as soon as the lock is released.
bool KPEngineProbe::serviceEnabled() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->serviceOn;
}

// Goes through the core's own setter instead of writing a field under the mutex here. inviteToCall
// asks the core for this delay each time it posts.
void KPEngineProbe::setCallbackDelay(std::chrono::milliseconds delay) {
    m_core->setCallbackDelay(delay);
}

void KPEngineProbe::setNettoolDuration(std::chrono::milliseconds duration) {
    std::lock_guard lock(m_core->mutex);
    m_core->mediaState.nettoolDuration = duration;
}

std::optional<std::string> KPEngineProbe::serviceError() const {
    std::lock_guard lock(m_core->mutex);
    // The returned copy is made before the guard releases the mutex, so the caller holds text of
    // its own.
    return m_core->serviceError;
}

void KPEngineProbe::inviteToCall(const std::string& number, const std::string& from, KPSvcCallType type,
                                 KPSvcCallAction action) {
    // Forwards to the overload with an image URL, so both forms share one posting path.
    inviteToCall(number, from, type, action, "");
}

void KPEngineProbe::configure(const std::function<void(KPServiceConfig&)>& change) {
    std::lock_guard lock(m_core->mutex);
    // The callback edits the live config in place, not a copy. If it throws, the guard still
    // releases the mutex, but edits made up to then remain. An empty function throws
    // std::bad_function_call before anything changes.
    change(m_core->config);
}

bool KPEngineProbe::playEvent(const KPServiceEvent& event, std::string& error) {
    return m_core->timeline().play(event, error);
}

bool KPEngineProbe::playEvent(const std::string& entryJson, std::string& error) {
    auto event = KPServiceConfig::parseEvent(entryJson, "playEvent", error);
    // When parsing fails the optional is empty and the && stops there, so the timeline is never
    // asked. Otherwise *event selects the KPServiceEvent overload, which makes this a forward and
    // not a recursion.
    return event && playEvent(*event, error);
}

void KPEngineProbe::inviteToCall(const std::string& number, const std::string& from, KPSvcCallType type,
                                 KPSvcCallAction action, const std::string& imageUrl) {
    // The braces fill the fields by position. number and from are both strings, so swapping them
    // would still compile.
    KPInvitation invitation{number, from, type, imageUrl};
    // The delay is read now: an invitation posted at 200 ms keeps that delay even if
    // setCallbackDelay(0) follows. Invitation and action are captured by value because the task
    // can run after this function has returned. The task gets the core as a parameter, so the
    // queued lambda does not itself keep the core alive.
    m_core->post(m_core->callbackDelay(),
                 [invitation, action](KPEngineCore& core) { core.meetings().invite(invitation, action); });
}

// Work that lies in the future is not waited for. With a 50 ms callback delay on the manual clock,
// an invitation just posted needs advance(50 ms) first.
bool KPEngineProbe::waitForPendingEvents(std::chrono::milliseconds timeout) const {
    return m_core->worker().waitForDueTasks(timeout);
}

// The probe offers no way back to the real clock, so the switch holds for the rest of a test that
// uses only these functions.
void KPEngineProbe::useManualClock() {
    m_core->worker().useManualClock();
}

bool KPEngineProbe::isManualClock() const {
    return m_core->worker().isManualClock();
}

// Steps add up along the manual clock. With events due in 30 ms and 80 ms, advance(50 ms) runs the
// first and leaves the second 30 ms away.
bool KPEngineProbe::advance(std::chrono::milliseconds by, std::chrono::milliseconds timeout) {
    return m_core->worker().advance(by, timeout);
}

// Reads the worker's clock, not the system's, so on the manual clock a test can compare values
// taken before and after advance.
std::chrono::milliseconds KPEngineProbe::now() const {
    return m_core->worker().now();
}

bool KPEngineProbe::isWorkerThread() const {
    return m_core->worker().isWorkerThread();
}

std::thread::id KPEngineProbe::workerThreadId() const {
    return m_core->worker().threadId();
}

// Counts the frames still held in the media state's table. After five are handed out and two
// released, the answer is 3.
std::size_t KPEngineProbe::outstandingFrames() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->mediaState.frames.size();
}

// Reads a counter kept apart from the table that outstandingFrames measures.
std::uint64_t KPEngineProbe::deliveredFrames() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->mediaState.delivered;
}

std::uint64_t KPEngineProbe::refusedFrameReleases() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->mediaState.refusedFrames;
}

// Bitmaps have their own table and refusal counter, so a leaked thumbnail does not show up in the
// frame figures.
std::size_t KPEngineProbe::outstandingBitmaps() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->mediaState.bitmaps.size();
}

std::uint64_t KPEngineProbe::refusedBitmapReleases() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->mediaState.refusedBitmaps;
}

std::optional<std::uint32_t> KPEngineProbe::sharedScreenNumber() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->local.sharedScreen;
}

std::string KPEngineProbe::logPath() const {
    return m_core->log().path();
}

// ---- Emitted events -----------------------------------------------------------------------

void KPEngineProbe::emitOnRegister(bool registered) {
    // The lambda holds its argument by value, since it runs on the worker after this function may
    // have returned. The other emit functions follow the same pattern.
    m_core->raise(kNow, "onRegister (emitted)", [registered](KPEngineDelegate& d) { d.onRegister(registered); });
}

// The captured shared_ptr keeps the object alive until delivery. It is the same object and not a
// copy, so changing it after emitting can alter what the delegate sees.
void KPEngineProbe::emitOnLoginSucceed(std::shared_ptr<KPUserInfo> info) {
    m_core->raise(kNow, "onLoginSucceed (emitted)", [info](KPEngineDelegate& d) { d.onLoginSucceed(info); });
}

void KPEngineProbe::emitOnError(std::shared_ptr<KPError> error) {
    m_core->raise(kNow, "onError (emitted)", [error](KPEngineDelegate& d) { d.onError(error); });
}

void KPEngineProbe::emitOnDownloadUserImageComplete(KPText path) {
    m_core->raise(kNow, "onDownloadUserImageComplete (emitted)", [path](KPEngineDelegate& d) { d.onDownloadUserImageComplete(path); });
}

void KPEngineProbe::emitOnUploadUserImageComplete(KPText path) {
    m_core->raise(kNow, "onUploadUserImageComplete (emitted)", [path](KPEngineDelegate& d) { d.onUploadUserImageComplete(path); });
}

void KPEngineProbe::emitOnUploadFeedback(std::int32_t progress) {
    m_core->raise(kNow, "onUploadFeedback (emitted)", [progress](KPEngineDelegate& d) { d.onUploadFeedback(progress); });
}

void KPEngineProbe::emitOnCommonInfo(std::shared_ptr<KPCommonInfo> info) {
    m_core->raise(kNow, "onCommonInfo (emitted)", [info](KPEngineDelegate& d) { d.onCommonInfo(info); });
}

void KPEngineProbe::emitOnCallConnected(std::shared_ptr<KPCallInfo> info) {
    m_core->raise(kNow, "onCallConnected (emitted)", [info](KPEngineDelegate& d) { d.onCallConnected(info); });
}

void KPEngineProbe::emitOnCallPeerConnected(std::shared_ptr<KPCallInfo> info) {
    m_core->raise(kNow, "onCallPeerConnected (emitted)", [info](KPEngineDelegate& d) { d.onCallPeerConnected(info); });
}

// Only raises the delegate event; this function changes no call state itself.
void KPEngineProbe::emitOnCallEnd(std::shared_ptr<KPCallInfo> info) {
    m_core->raise(kNow, "onCallEnd (emitted)", [info](KPEngineDelegate& d) { d.onCallEnd(info); });
}

// Raises this one event alone, whereas inviteToCall goes through the meeting service and brings
// the peer picture too. Having no delay, it can also reach the delegate before an invitation
// posted earlier with a callback delay.
void KPEngineProbe::emitOnJoinConferenceIndication(std::shared_ptr<KPCallInfo> info) {
    m_core->raise(kNow, "onJoinConferenceIndication (emitted)", [info](KPEngineDelegate& d) { d.onJoinConferenceIndication(info); });
}

void KPEngineProbe::emitOnPeerImageUrl(KPText url) {
    m_core->raise(kNow, "onPeerImageUrl (emitted)", [url](KPEngineDelegate& d) { d.onPeerImageUrl(url); });
}

void KPEngineProbe::emitOnNetworkQuality(float quality) {
    m_core->raise(kNow, "onNetworkQuality (emitted)", [quality](KPEngineDelegate& d) { d.onNetworkQuality(quality); });
}

void KPEngineProbe::emitOnWarn(std::shared_ptr<KPWarn> warn) {
    m_core->raise(kNow, "onWarn (emitted)", [warn](KPEngineDelegate& d) { d.onWarn(warn); });
}

// Both values are std::int32_t, so the compiler will not notice if their order differs from the
// delegate's.
void KPEngineProbe::emitOnRegisterState(std::int32_t registerType, std::int32_t state) {
    m_core->raise(kNow, "onRegisterState (emitted)", [registerType, state](KPEngineDelegate& d) { d.onRegisterState(registerType, state); });
}

void KPEngineProbe::emitOnRegisterInfo(KPText info) {
    m_core->raise(kNow, "onRegisterInfo (emitted)", [info](KPEngineDelegate& d) { d.onRegisterInfo(info); });
}

void KPEngineProbe::emitOnNetworkState(std::int32_t state) {
    m_core->raise(kNow, "onNetworkState (emitted)", [state](KPEngineDelegate& d) { d.onNetworkState(state); });
}

void KPEngineProbe::emitOnProvision(KPText provision) {
    m_core->raise(kNow, "onProvision (emitted)", [provision](KPEngineDelegate& d) { d.onProvision(provision); });
}

void KPEngineProbe::emitOnCallState(std::shared_ptr<KPCallInfo> info) {
    m_core->raise(kNow, "onCallState (emitted)", [info](KPEngineDelegate& d) { d.onCallState(info); });
}

void KPEngineProbe::emitOnCallIncoming(std::shared_ptr<KPCallInfo> info) {
    m_core->raise(kNow, "onCallIncoming (emitted)", [info](KPEngineDelegate& d) { d.onCallIncoming(info); });
}

void KPEngineProbe::emitOnCallLogUpdated(KPText log) {
    m_core->raise(kNow, "onCallLogUpdated (emitted)", [log](KPEngineDelegate& d) { d.onCallLogUpdated(log); });
}

void KPEngineProbe::emitOnWaitQueue(std::int32_t position) {
    m_core->raise(kNow, "onWaitQueue (emitted)", [position](KPEngineDelegate& d) { d.onWaitQueue(position); });
}

void KPEngineProbe::emitOnVolume(KPDeviceType device, std::int32_t volume) {
    m_core->raise(kNow, "onVolume (emitted)", [device, volume](KPEngineDelegate& d) { d.onVolume(device, volume); });
}

void KPEngineProbe::emitOnContent(std::shared_ptr<KPContentInfo> info) {
    m_core->raise(kNow, "onContent (emitted)", [info](KPEngineDelegate& d) { d.onContent(info); });
}

void KPEngineProbe::emitOnLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) {
    m_core->raise(kNow, "onLayoutIndication (emitted)", [indication](KPEngineDelegate& d) { d.onLayoutIndication(indication); });
}

void KPEngineProbe::emitOnLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> indication) {
    m_core->raise(kNow, "onLayoutSpeakerIndication (emitted)", [indication](KPEngineDelegate& d) { d.onLayoutSpeakerIndication(indication); });
}

void KPEngineProbe::emitOnLayoutSiteIndication(std::shared_ptr<KPSite> site) {
    m_core->raise(kNow, "onLayoutSiteIndication (emitted)", [site](KPEngineDelegate& d) { d.onLayoutSiteIndication(site); });
}

void KPEngineProbe::emitOnMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) {
    m_core->raise(kNow, "onMessageOverlay (emitted)", [overlay](KPEngineDelegate& d) { d.onMessageOverlay(overlay); });
}

void KPEngineProbe::emitOnRecordingIndication(std::shared_ptr<KPRecordingInfo> info) {
    m_core->raise(kNow, "onRecordingIndication (emitted)", [info](KPEngineDelegate& d) { d.onRecordingIndication(info); });
}

void KPEngineProbe::emitOnParticipant(std::int32_t count) {
    m_core->raise(kNow, "onParticipant (emitted)", [count](KPEngineDelegate& d) { d.onParticipant(count); });
}

void KPEngineProbe::emitOnMicMutedShow(std::int32_t muted) {
    m_core->raise(kNow, "onMicMutedShow (emitted)", [muted](KPEngineDelegate& d) { d.onMicMutedShow(muted); });
}

void KPEngineProbe::emitOnNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> info) {
    m_core->raise(kNow, "onNotifyChatInfo (emitted)", [info](KPEngineDelegate& d) { d.onNotifyChatInfo(info); });
}

void KPEngineProbe::emitOnVoteInvitation(KPText voteId) {
    m_core->raise(kNow, "onVoteInvitation (emitted)", [voteId](KPEngineDelegate& d) { d.onVoteInvitation(voteId); });
}

void KPEngineProbe::emitOnPageInfo(std::shared_ptr<KPPageInfo> info) {
    m_core->raise(kNow, "onPageInfo (emitted)", [info](KPEngineDelegate& d) { d.onPageInfo(info); });
}

void KPEngineProbe::emitOnPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) {
    m_core->raise(kNow, "onPeopleWatermarkOptions (emitted)", [options](KPEngineDelegate& d) { d.onPeopleWatermarkOptions(options); });
}

// The spelling follows the delegate's onAttendenceCheck, so a rename has to cover both.
void KPEngineProbe::emitOnAttendenceCheck(KPText attendanceId) {
    m_core->raise(kNow, "onAttendenceCheck (emitted)", [attendanceId](KPEngineDelegate& d) { d.onAttendenceCheck(attendanceId); });
}

void KPEngineProbe::emitOnInConfChatOptions(std::shared_ptr<KPConfChatOption> option) {
    m_core->raise(kNow, "onInConfChatOptions (emitted)", [option](KPEngineDelegate& d) { d.onInConfChatOptions(option); });
}

void KPEngineProbe::emitOnParticipantHold(std::int32_t waiting) {
    m_core->raise(kNow, "onParticipantHold (emitted)", [waiting](KPEngineDelegate& d) { d.onParticipantHold(waiting); });
}

void KPEngineProbe::emitOnConferenceInfo(std::shared_ptr<KPConferenceInfo> info) {
    m_core->raise(kNow, "onConferenceInfo (emitted)", [info](KPEngineDelegate& d) { d.onConferenceInfo(info); });
}

void KPEngineProbe::emitOnTransferConference(KPText info) {
    m_core->raise(kNow, "onTransferConference (emitted)", [info](KPEngineDelegate& d) { d.onTransferConference(info); });
}

void KPEngineProbe::emitOnTransferInfo(std::shared_ptr<KPTransferInfo> info) {
    m_core->raise(kNow, "onTransferInfo (emitted)", [info](KPEngineDelegate& d) { d.onTransferInfo(info); });
}

void KPEngineProbe::emitOnHosterInfo(std::shared_ptr<KPHosterInfo> info) {
    m_core->raise(kNow, "onHosterInfo (emitted)", [info](KPEngineDelegate& d) { d.onHosterInfo(info); });
}

void KPEngineProbe::emitOnContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) {
    m_core->raise(kNow, "onContentSourceStatusChange (emitted)", [status](KPEngineDelegate& d) { d.onContentSourceStatusChange(status); });
}

void KPEngineProbe::emitOnConferenceEndIndication(std::shared_ptr<KPCallInfo> info) {
    m_core->raise(kNow, "onConferenceEndIndication (emitted)", [info](KPEngineDelegate& d) { d.onConferenceEndIndication(info); });
}

void KPEngineProbe::emitOnWhiteBoardIndication(KPText info) {
    m_core->raise(kNow, "onWhiteBoardIndication (emitted)", [info](KPEngineDelegate& d) { d.onWhiteBoardIndication(info); });
}

void KPEngineProbe::emitOnSiteJoined(std::shared_ptr<KPSite> site) {
    m_core->raise(kNow, "onSiteJoined (emitted)", [site](KPEngineDelegate& d) { d.onSiteJoined(site); });
}

// Tells the delegate alone; no site is removed from any state here.
void KPEngineProbe::emitOnSiteLeft(std::shared_ptr<KPSite> site) {
    m_core->raise(kNow, "onSiteLeft (emitted)", [site](KPEngineDelegate& d) { d.onSiteLeft(site); });
}

void KPEngineProbe::emitOnSiteNameChanged(std::shared_ptr<KPSite> site) {
    m_core->raise(kNow, "onSiteNameChanged (emitted)", [site](KPEngineDelegate& d) { d.onSiteNameChanged(site); });
}

void KPEngineProbe::emitOnSiteResolutionChanged(std::shared_ptr<KPSite> site) {
    m_core->raise(kNow, "onSiteResolutionChanged (emitted)", [site](KPEngineDelegate& d) { d.onSiteResolutionChanged(site); });
}

void KPEngineProbe::emitOnSiteVideoActiveChanged(std::shared_ptr<KPSite> site) {
    m_core->raise(kNow, "onSiteVideoActiveChanged (emitted)", [site](KPEngineDelegate& d) { d.onSiteVideoActiveChanged(site); });
}

void KPEngineProbe::emitOnAudioData(std::int32_t audioType, std::vector<std::uint8_t> data) {
    // The bytes are moved into the lambda, which then owns them until the delegate has been
    // called.
    m_core->raise(kNow, "onAudioData (emitted)", [audioType, data = std::move(data)](KPEngineDelegate& d) {
        // The delegate gets a raw pointer into the lambda's vector, valid only during the
        // callback, so it must copy what it wants to keep. The length is in bytes: a vector of 640
        // elements gives 640. An empty vector gives length 0, and its pointer must not be read.
        d.onAudioData(audioType, data.data(), static_cast<std::int32_t>(data.size()));
    });
}

void KPEngineProbe::emitOnMuteSpeakingDetected() {
    m_core->raise(kNow, "onMuteSpeakingDetected (emitted)", [](KPEngineDelegate& d) { d.onMuteSpeakingDetected(); });
}

void KPEngineProbe::emitOnDeliverFrame(std::shared_ptr<KPFrame> frame) {
    // Must come before raise. The worker may deliver the frame at once and the delegate may
    // release it inside the callback; a frame not yet registered would count as a refused release.
    // It also means outstandingFrames can include the frame before the delegate has seen it.
    m_core->media().handOut(frame);
    m_core->raise(kNow, "onDeliverFrame (emitted)", [frame](KPEngineDelegate& d) { d.onDeliverFrame(frame); });
}

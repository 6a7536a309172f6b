// The in-meeting events of a conference call: scheduling, and what each event does.
#include "platform/kpsdk/KPMeetingTimeline.h"

#include <map>

#include "platform/kpsdk/KPMeetingGallery.h"
#include "platform/kpsdk/KPMeetingService.h"
#include "platform/kpsdk/KPServiceEvents.h"

using Batch = KPEngineCore::Batch;
using kpevents::flag;
using kpevents::integer;
using kpevents::number;
using kpevents::text;
using std::chrono::milliseconds;

namespace {

// With core.mutex held: the event's effect on the call, and its delegate events into `batch`.
using Handler = void (*)(KPEngineCore& core, const KPServiceEvent& e, Batch& batch);

// Wraps a prepared value as one batch entry. The lambda holds its own shared_ptr, so the object
// outlives the handler that built it. Because the delegate later gets that same object, a handler
// must finish filling it before it calls this. `name` is the entry's label and has no influence on
// which delegate method runs; `raise` decides that.
template <class T, class Raise>
void add(Batch& batch, const std::string& name, std::shared_ptr<T> value, Raise raise) {
    batch.add(name, [value, raise](KPEngineDelegate& d) { raise(d, value); });
}

// Every argument is optional. An event carrying only `content` turns the overlay on, with one
// repetition and font size 24. Missing colours become real strings, while a missing `content`
// stays unset for the delegate and shows as empty text only in the label.
void messageOverlay(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    auto overlay = std::make_shared<KPMessageOverlay>();
    overlay->enable = flag(e, "enable", true);
    overlay->content = text(e, "content");
    overlay->displayRepetitions = integer(e, "displayRepetitions", 1);
    overlay->displaySpeed = integer(e, "displaySpeed", 0);
    overlay->verticalBorder = integer(e, "verticalBorder", 0);
    overlay->transparency = integer(e, "transparency", 0);
    overlay->fontSize = integer(e, "fontSize", 24);
    overlay->foregroundColor = text(e, "foregroundColor").value_or("FFFFFF");
    overlay->backgroundColor = text(e, "backgroundColor").value_or("000000");
    add(batch, "onMessageOverlay: " + overlay->content.value_or(""), overlay,
        [](KPEngineDelegate& d, auto v) { d.onMessageOverlay(v); });
}

// The label carries the state and, for a live recording, a suffix: state 1 with `live` true reads
// "onRecordingIndication: 1 live". Nothing is stored in the call.
void recording(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    auto info = std::make_shared<KPRecordingInfo>();
    info->state = integer(e, "state", 1);
    info->live = flag(e, "live", false);
    add(batch, "onRecordingIndication: " + std::to_string(info->state) + (info->live ? " live" : ""), info,
        [](KPEngineDelegate& d, auto v) { d.onRecordingIndication(v); });
}

// Shared by the events whose delegate method takes a single text. The member pointer picks that
// method. A missing argument is passed on as missing; only the label replaces it with an empty
// string.
void textEvent(Batch& batch, const std::string& name, KPText value, void (KPEngineDelegate::*raise)(KPText)) {
    batch.add(name + ": " + value.value_or(""), [value, raise](KPEngineDelegate& d) { (d.*raise)(value); });
}

void vote(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    textEvent(batch, "onVoteInvitation", text(e, "voteId"), &KPEngineDelegate::onVoteInvitation);
}

void attendance(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    textEvent(batch, "onAttendenceCheck", text(e, "attendanceId"), &KPEngineDelegate::onAttendenceCheck);
}

void transferConference(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    textEvent(batch, "onTransferConference", text(e, "info"), &KPEngineDelegate::onTransferConference);
}

void commonInfo(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    auto info = std::make_shared<KPCommonInfo>();
    info->info = text(e, "info");
    add(batch, "onCommonInfo: " + info->info.value_or(""), info,
        [](KPEngineDelegate& d, auto v) { d.onCommonInfo(v); });
}

// Only reports the number. The call's own `onHold` flag is left alone here; callConnected is the
// handler that changes it.
void participantHold(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    const std::int32_t waiting = integer(e, "waiting", 1);
    batch.add("onParticipantHold: " + std::to_string(waiting),
              [waiting](KPEngineDelegate& d) { d.onParticipantHold(waiting); });
}

void transferInfo(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    auto info = std::make_shared<KPTransferInfo>();
    // Falling back to the current call's number means `conference_no` is set on every path, which
    // the dereference in the label below relies on.
    info->conference_no = text(e, "conference_no").value_or(core.call.number);
    info->transferState = integer(e, "transferState", 0);
    info->transferType = integer(e, "transferType", 0);
    add(batch, "onTransferInfo: " + *info->conference_no, info,
        [](KPEngineDelegate& d, auto v) { d.onTransferInfo(v); });
}

void watermark(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    auto options = std::make_shared<KPWatermarkOptions>();
    options->enabled = flag(e, "enabled", true);
    add(batch, std::string("onPeopleWatermarkOptions: ") + (options->enabled ? "true" : "false"), options,
        [](KPEngineDelegate& d, auto v) { d.onPeopleWatermarkOptions(v); });
}

void warn(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    auto warning = std::make_shared<KPWarn>();
    warning->code = static_cast<KPWarnCode>(integer(e, "code", 0));
    add(batch, "onWarn: " + std::to_string(static_cast<int>(warning->code)), warning,
        [](KPEngineDelegate& d, auto v) { d.onWarn(v); });
}

void muteSpeaking(KPEngineCore&, const KPServiceEvent&, Batch& batch) {
    batch.add("onMuteSpeakingDetected", [](KPEngineDelegate& d) { d.onMuteSpeakingDetected(); });
}

void networkQuality(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    // An event without `quality` repeats the value the call already has, so it raises the delegate
    // event without changing the reported quality.
    const float quality = number(e, "quality", core.call.networkQuality);
    core.call.networkQuality = quality; // the periodic reports say the same from now on
    batch.add("onNetworkQuality", [quality](KPEngineDelegate& d) { d.onNetworkQuality(quality); });
}

void contentSourceStatus(KPEngineCore&, const KPServiceEvent& e, Batch& batch) {
    auto status = std::make_shared<KPContentSourceStatus>();
    status->isAlive = flag(e, "isAlive", true);
    status->isMinimized = flag(e, "isMinimized", false);
    status->isOverlaidor = flag(e, "isOverlaidor", false);
    status->x = integer(e, "x", 0);
    status->y = integer(e, "y", 0);
    status->width = integer(e, "width", 0);
    status->height = integer(e, "height", 0);
    add(batch, "onContentSourceStatusChange", status,
        [](KPEngineDelegate& d, auto v) { d.onContentSourceStatusChange(v); });
}

void chatOptions(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    auto option = std::make_shared<KPConfChatOption>();
    option->chatOption = static_cast<KPChatOptionsType>(integer(e, "chatOption", 1));
    core.call.chatOption = option->chatOption; // getInConfChatOptions answers it
    add(batch, "onInConfChatOptions: " + std::to_string(static_cast<int>(option->chatOption)), option,
        [](KPEngineDelegate& d, auto v) { d.onInConfChatOptions(v); });
}

void micMutedShow(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    // The delegate gets the integer as given, while the call keeps only whether it was non-zero:
    // `muted` 2 stores true and still reports 2.
    const std::int32_t muted = integer(e, "muted", 1);
    core.call.remoteMuted = muted != 0;
    batch.add("onMicMutedShow: " + std::to_string(muted),
              [muted](KPEngineDelegate& d) { d.onMicMutedShow(muted); });
}

void hosterInfo(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    auto host = std::make_shared<KPHosterInfo>();
    // The role is stored in the call first and the delegate's copy is read back from it, so the
    // two agree. An event without `isHoster` makes this participant the host.
    core.call.isHost = flag(e, "isHoster", true);
    host->confId = core.call.number;
    host->isHoster = core.call.isHost;
    add(batch, std::string("onHosterInfo: ") + (host->isHoster ? "host" : "not host"), host,
        [](KPEngineDelegate& d, auto v) { d.onHosterInfo(v); });
}

void conferenceInfo(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    // A reference into the live call, not a copy. An absent argument keeps the current field, but
    // one given as empty text replaces it. The updates must come before conferenceInfoLocked is
    // called below, so that the object handed to the delegate is built from the new values.
    auto& meeting = core.call.meeting; // getConferenceInfo answers the same from now on
    meeting.title = text(e, "confName").value_or(meeting.title);
    meeting.remark = text(e, "remark").value_or(meeting.remark);
    meeting.confTime = text(e, "confTime").value_or(meeting.confTime);
    meeting.allowToShareConfInfo = text(e, "allowToShareConfInfo").value_or(meeting.allowToShareConfInfo);
    add(batch, "onConferenceInfo: " + meeting.title, core.meetings().conferenceInfoLocked(),
        [](KPEngineDelegate& d, auto v) { d.onConferenceInfo(v); });
}

void speaker(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    // An event without `speaker_name` clears the current speaker. The name is stored before
    // speakerLocked is asked for the object to report.
    core.call.speaker = text(e, "speaker_name").value_or("");
    add(batch, "onLayoutSpeakerIndication: " + core.call.speaker, core.gallery().speakerLocked(),
        [](KPEngineDelegate& d, auto v) { d.onLayoutSpeakerIndication(v); });
}

// Finds the first participant in `others` whose name matches exactly. The pointer leads into that
// list, so use it only under core.mutex and not after the list has been changed. Null means no
// match, which has already been logged, so callers just return and raise nothing.
KPRemoteSite* findOther(KPEngineCore& core, const std::string& name) {
    for (auto& other : core.call.others)
        if (other.who.name == name) return &other;
    core.logLine(KPLogLevel::error, "in-meeting event: nobody named \"" + name + "\" is in the call");
    return nullptr;
}

void siteIndication(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    const std::string name = text(e, "name").value_or("");
    KPRemoteSite* other = findOther(core, name);
    if (!other) return;
    // Only the flags present in the event change. With `mic_muted` alone, `remoteMuted` keeps its
    // value. Both are written before siteLocked looks the participant up by name.
    other->who.micMuted = flag(e, "mic_muted", other->who.micMuted);
    other->who.remoteMuted = flag(e, "remote_muted", other->who.remoteMuted);
    add(batch, "onLayoutSiteIndication: " + name, core.gallery().siteLocked(name),
        [](KPEngineDelegate& d, auto v) { d.onLayoutSiteIndication(v); });
}

void siteJoined(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    KPServiceParticipant who(text(e, "name").value_or(""));
    who.micMuted = flag(e, "mic_muted", false);
    who.remoteMuted = flag(e, "remote_muted", false);
    who.imageUrl = text(e, "image_url").value_or("");
    // The participant has to be in the call before siteLocked can look the name up, and before the
    // layout is worked out below.
    core.gallery().addOtherLocked(who);
    add(batch, "onSiteJoined: " + who.name, core.gallery().siteLocked(who.name),
        [](KPEngineDelegate& d, auto v) { d.onSiteJoined(v); });
    // Comes after onSiteJoined in the batch, so the newcomer is announced ahead of the layout that
    // follows from the arrival.
    core.gallery().addLayoutLocked(batch);
}

void siteLeft(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    const std::string name = text(e, "name").value_or("");
    // The lookup only tests that the name is present; an unknown name leaves both the participants
    // and the layout untouched.
    if (!findOther(core, name)) return;
    // Fetched before the removal, since afterwards the name could no longer be looked up in the
    // call. The shared_ptr keeps the object for the delegate once the participant is gone.
    auto site = core.gallery().siteLocked(name);
    core.gallery().removeOtherLocked(name);
    add(batch, "onSiteLeft: " + name, site, [](KPEngineDelegate& d, auto v) { d.onSiteLeft(v); });
    // Runs after the removal, so the layout is worked out without the one who left.
    core.gallery().addLayoutLocked(batch);
}

void content(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    auto info = std::make_shared<KPContentInfo>();
    info->status = integer(e, "status", 1);
    info->type = integer(e, "type", 2);
    info->dir = integer(e, "dir", 1);
    // Without an explicit `enabled`, status 1 counts as enabled and every other status as
    // disabled.
    info->enabled = flag(e, "enabled", info->status == 1);
    info->senderName = text(e, "senderName");
    // With `dir` 0 the receiving state stays as it was. Otherwise it is true only for status 1
    // with `enabled` set: status 1 with `enabled` false clears it, and so does status 2.
    if (info->dir != 0) core.call.receivingContent = info->status == 1 && info->enabled;
    add(batch, "onContent: " + std::to_string(info->status) + " from " + info->senderName.value_or(""), info,
        [](KPEngineDelegate& d, auto v) { d.onContent(v); });
}

void callConnected(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    // Set before callInfoLocked is called, so the info is built from the new hold state. The call
    // is already active when this runs, because playStep drops events for inactive calls; an event
    // without `isOnHold` takes the call off hold.
    core.call.onHold = flag(e, "isOnHold", false);
    add(batch, std::string("onCallConnected: ") + (core.call.onHold ? "on hold" : "let in"),
        core.meetings().callInfoLocked(KPCallCode::kNormal),
        [](KPEngineDelegate& d, auto v) { d.onCallConnected(v); });
}

void callEnd(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    // endCallLocked both ends the call and puts onCallEnd into the batch, so nothing is added
    // here. Events of this call whose timers are still pending are then dropped by playStep.
    core.meetings().endCallLocked(integer(e, "code", KPCallCode::kNormal), batch);
}

// Another call offered during this one, as an invitation of the service file would be offered.
void invitation(KPEngineCore& core, const KPServiceEvent& e, Batch& batch) {
    // Missing arguments give a conference call with empty number, caller and picture address. The
    // initialisers follow the field order of KPInvitation, so a change to that order must be
    // repeated here.
    KPInvitation offered{text(e, "number").value_or(""), text(e, "from").value_or(""),
                         flag(e, "point_to_point", false) ? KPSvcCallType::pointToPoint
                                                          : KPSvcCallType::conference,
                         text(e, "image_url").value_or("")};
    core.meetings().inviteLocked(
        offered, flag(e, "present", true) ? KPSvcCallAction::present : KPSvcCallAction::none, batch);
}

// Maps an event's name to its handler. The table is built on first use and never changes
// afterwards. A new event needs a row here, otherwise playStep logs it as unknown and raises
// nothing.
const std::map<std::string, Handler>& handlers() {
    static const std::map<std::string, Handler> table = {
        {"onMessageOverlay", messageOverlay},
        {"onRecordingIndication", recording},
        {"onVoteInvitation", vote},
        {"onAttendenceCheck", attendance},
        {"onParticipantHold", participantHold},
        {"onTransferConference", transferConference},
        {"onTransferInfo", transferInfo},
        {"onPeopleWatermarkOptions", watermark},
        {"onWarn", warn},
        {"onMuteSpeakingDetected", muteSpeaking},
        {"onNetworkQuality", networkQuality},
        {"onContentSourceStatusChange", contentSourceStatus},
        {"onInConfChatOptions", chatOptions},
        {"onMicMutedShow", micMutedShow},
        {"onHosterInfo", hosterInfo},
        {"onConferenceInfo", conferenceInfo},
        {"onLayoutSpeakerIndication", speaker},
        {"onLayoutSiteIndication", siteIndication},
        {"onSiteJoined", siteJoined},
        {"onSiteLeft", siteLeft},
        {"onContent", content},
        {"onCommonInfo", commonInfo},
        {"onCallConnected", callConnected},
        {"onCallEnd", callEnd},
        {"onJoinConferenceIndication", invitation},
    };
    return table;
}

// Builds the event for the meeting's configured sender starting (status 1) or stopping (status 2).
// `type` and `dir` are left out, so the content handler fills in 2 and 1; with `dir` 1 the event
// also updates `receivingContent`. `atMs` stays unset because scheduleLocked passes the delay
// separately.
KPServiceEvent remoteContent(const KPServiceMeeting& meeting, bool start) {
    KPServiceEvent event;
    event.event = "onContent";
    event.args = {
        {"status", std::int64_t{start ? 1 : 2}}, {"enabled", start}, {"senderName", meeting.contentSender}};
    return event;
}

} // namespace

KPMeetingTimeline::KPMeetingTimeline(KPEngineCore& core) : m_core(core) {}

// Call with core.mutex held, once the call's meeting and generation are set. Everything is posted
// up front and nothing is cancelled later; each timer carries the generation, and playStep uses it
// to ignore those that outlive their call.
void KPMeetingTimeline::scheduleLocked() {
    const auto& meeting = m_core.call.meeting;
    const auto generation = m_core.call.generation;
    // The event is moved into the posted lambda because the timer fires long after this function
    // and its locals are gone.
    auto schedule = [&](std::int32_t atMs, KPServiceEvent event) {
        m_core.post(milliseconds(atMs), [generation, event = std::move(event)](KPEngineCore& core) {
            core.timeline().playStep(generation, event);
        });
    };
    for (const auto& event : meeting.timeline)
        schedule(event.atMs, event);
    // An empty sender means no scripted share. With `contentAfterMs` 5000 and `contentForMs`
    // 10000, the share starts at 5000 ms and stops at 15000 ms. With `contentForMs` 0 no stop is
    // scheduled, so the share lasts until another event or the end of the call.
    if (!meeting.contentSender.empty()) {
        schedule(meeting.contentAfterMs, remoteContent(meeting, true));
        if (meeting.contentForMs > 0)
            schedule(meeting.contentAfterMs + meeting.contentForMs, remoteContent(meeting, false));
    }
    // Zero or less means the meeting does not end by itself. The end goes through the ordinary
    // onCallEnd handler, so it behaves like one written in the timeline.
    if (meeting.endAfterMs > 0) {
        KPServiceEvent end;
        end.event = "onCallEnd";
        end.args["code"] = std::int64_t{meeting.endCode};
        schedule(meeting.endAfterMs, end);
    }
}

// Schedules one event into the current call, `atMs` from now. False comes with a reason in
// `error`. True means only that the event was posted: if the call ends before the delay is over,
// playStep drops it without telling the caller.
bool KPMeetingTimeline::play(const KPServiceEvent& event, std::string& error) {
    if (!kpevents::check(event, error)) return false;
    std::lock_guard lock(m_core.mutex);
    // Checked under the same lock that reads the generation below, so the event is tied to the
    // very call that passed this test. Point-to-point calls are refused.
    if (!m_core.call.active || m_core.call.type != KPSvcCallType::conference) {
        error = "playEvent: " + event.event + " needs a connected conference call";
        return false;
    }
    const auto generation = m_core.call.generation;
    m_core.post(milliseconds(event.atMs),
                [generation, event](KPEngineCore& core) { core.timeline().playStep(generation, event); });
    return true;
}

// Runs when a posted timer fires. State changes and the building of the batch happen under the
// lock; the delegate is called afterwards.
void KPMeetingTimeline::playStep(std::uint64_t generation, const KPServiceEvent& event) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        const auto& call = m_core.call;
        // Late timers are normal, so they are dropped without a log line. An event posted during
        // generation 3 that fires while generation 4 is active must not touch the newer call.
        if (!m_core.serviceOn || !call.active || call.generation != generation) return;
        auto handler = handlers().find(event.event);
        // Events from the meeting's own timeline are posted by scheduleLocked without the check
        // that play makes, so an unknown name can still arrive here.
        if (handler == handlers().end()) {
            m_core.logLine(KPLogLevel::error, "in-meeting event: unknown event \"" + event.event + "\"");
            return;
        }
        handler->second(m_core, event, batch);
    }
    // Done after the scope above has released the mutex. Delegate code run under it could deadlock
    // by calling back into a method that takes the same mutex, such as play.
    m_core.deliver(std::move(batch));
}

// The meeting side of the simulated conference service.
#include "platform/kpsdk/KPMeetingService.h"

#include <algorithm>

#include "platform/kpsdk/KPJoinNumber.h"
#include "platform/kpsdk/KPMediaSimulator.h"
#include "platform/kpsdk/KPMeetingGallery.h"
#include "platform/kpsdk/KPMeetingTimeline.h"

using Batch = KPEngineCore::Batch;
using std::chrono::milliseconds;

namespace {

// Added to the callback delay, so the host's answer to an unmute request comes later than an
// ordinary callback.
constexpr milliseconds kUnmuteAnswerDelay{300};
constexpr std::size_t kMaxVisitors = 200;   // the churn stops adding visitors at this many others
constexpr std::int32_t kOwnContentType = 2; // the in-call view handles content of types 2 and 3

void addError(Batch& batch, KPErrorType type, std::int32_t code, const std::string& action) {
    auto error = kpMakeError(type, code, action);
    batch.add("onError: " + std::to_string(code) + " " + action, [error](KPEngineDelegate& d) { d.onError(error); });
}

// A call the service refused before it connected ends with `code`.
void addRefusedCall(Batch& batch, const std::string& number, std::int32_t code, const std::string& action) {
    // Built by hand rather than by callInfoLocked, because a refused join has not touched the call
    // state and may not report what it holds.
    auto info = std::make_shared<KPCallInfo>();
    info->conference_number = number;
    info->err = kpMakeError(KPErrorType::call, code, action);
    batch.add("onCallEnd: " + std::to_string(code), [info](KPEngineDelegate& d) { d.onCallEnd(info); });
}

// "1001*4321" carries its password after a '*' (KPJoinNumber's rule); a password given apart
// wins over the one in the number.
void splitNumber(std::string& number, std::string& password) {
    if (number.find('*') == std::string::npos) return;
    KPJoinNumber join = KPJoinNumber::split(number);
    // For "1001*4321" with no separate password the result is number 1001 and password 4321; a
    // separate password stays and the 4321 is dropped. A number without '*' leaves both strings as
    // they are.
    if (password.empty()) password = std::move(join.password);
    number = std::move(join.number);
}

} // namespace

KPMeetingService::KPMeetingService(KPEngineCore& core) : m_core(core) {}

// Describes m_core.call as it is at this moment, so callers fill in the call first and, when
// ending it, ask before the state is reset. `err` is set even for success, with the code the
// caller passes.
std::shared_ptr<KPCallInfo> KPMeetingService::callInfoLocked(std::int32_t errorCode) {
    const auto& call = m_core.call;
    auto info = std::make_shared<KPCallInfo>();
    info->conference_number = call.number;
    info->svcCallType = call.type;
    // Video switched off by setVideoActive(0) makes the call count as audio only, even when the
    // meeting itself allows video.
    info->isAudioOnly = call.audioOnly || m_core.local.videoActive == 0;
    info->isOnHold = call.onHold;
    info->err = kpMakeError(KPErrorType::call, errorCode, "");
    if (call.type == KPSvcCallType::pointToPoint && !call.others.empty())
        info->peer = call.others.front().who.name;
    info->password = call.password;
    return info;
}

// Joins a meeting or rings a peer under the signed-in account. The order of the tests decides
// which error is reported when several apply. Failures before the meeting is looked up go out as
// onError; a wrong number or password goes out as onCallEnd, like a call that was refused.
void KPMeetingService::joinStep(std::string number, std::string displayName, std::string password,
                                KPSvcCallType type) {
    const std::string action = "joinConference";
    splitNumber(number, password);
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        const bool answersInvitation = m_core.invitation && m_core.invitation->number == number;
        // The invitation is used up even when the join then fails. A second attempt at the same
        // peer is an ordinary outgoing call and waits the full answer time.
        if (answersInvitation) m_core.invitation.reset();
        if (m_core.serviceError) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kServerUnreachable, action);
        } else if (!m_core.account.user) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kNotSignedIn, action); // a named join needs a signed-in user
        } else if (m_core.call.active || m_core.call.connecting) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kCallBusy, action); // busy
        } else if (number.empty()) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kBadParameter, action);
        } else if (type == KPSvcCallType::pointToPoint) {
            // A peer call is not looked up among the meetings, and its password is not checked.
            ringPeerLocked(number, displayName, answersInvitation, batch);
        } else if (const KPServiceMeeting* meeting = m_core.config.findMeeting(number); !meeting) {
            addRefusedCall(batch, number, KPCallCode::kMeetingNotFound, action);
        } else if (!meeting->password.empty() && password != meeting->password) {
            addRefusedCall(batch, number, KPCallCode::kMeetingNeedsPassword, action);
        } else {
            // `meeting` points into m_core.config, so it is used only while the lock is held;
            // connectLocked copies what the call needs.
            connectLocked(*meeting, displayName, password, false, m_core.account.server, batch);
        }
    }
    m_core.deliver(std::move(batch));
}

void KPMeetingService::ringPeerLocked(const std::string& number, const std::string& displayName,
                                      bool answersInvitation, Batch& batch) {
    // The peer rings first and answers a little later (at once when it called us). A peer of the
    // service file speaks for itself; else an account of that name, else the number.
    KPServiceParticipant who(number);
    if (const KPServicePeer* peer = m_core.config.findPeer(number))
        who = peer->who;
    else if (const KPServiceAccount* account = m_core.config.findAccount(number);
             account && !account->displayName.empty())
        who.name = account->displayName;
    auto& call = m_core.call;
    // The reset drops what an earlier call left, so the fields are filled in after it. The
    // generation comes from a counter in the core, which the reset does not touch.
    call = KPCallState{};
    call.generation = ++m_core.callGenerations;
    // Ringing counts as connecting, not active: a second join is refused as busy, while setPage or
    // setSendingContent still answer kNotInConference until peerAnswerStep.
    call.connecting = true;
    call.number = number;
    call.type = KPSvcCallType::pointToPoint;
    call.meeting.number = number;
    call.meeting.host = m_core.account.user->username;
    call.meeting.participants = {who};
    call.server = m_core.account.server;
    // Must come before callInfoLocked below, which takes the peer's name from the first of the
    // others.
    m_core.gallery().addOtherLocked(who);
    call.displayName = displayName;
    batch.add("onCallConnected: " + number + " (ringing)",
              [info = callInfoLocked(KPCallCode::kNormal)](KPEngineDelegate& d) { d.onCallConnected(info); });
    const auto generation = call.generation;
    // Even the answer to an invitation is posted, with a delay of 0, so that ringing and being
    // connected stay two separate steps for the delegate.
    m_core.post(answersInvitation ? milliseconds(0) : milliseconds(m_core.config.peerAnswerMs),
                [generation](KPEngineCore& core) { core.meetings().peerAnswerStep(generation); });
}

void KPMeetingService::peerAnswerStep(std::uint64_t generation) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        // Hanging up while it rings clears `connecting`, and a newer call has another generation.
        // In both cases this answer is too late and is dropped.
        if (!m_core.call.connecting || m_core.call.generation != generation) return;
        m_core.call.connecting = false;
        m_core.call.active = true;
        batch.add("onCallPeerConnected", [info = callInfoLocked(KPCallCode::kNormal)](KPEngineDelegate& d) { d.onCallPeerConnected(info); });
        // Started here and not while ringing, because statsStep stops its loop when it finds the
        // call not active.
        m_core.media().startStatsLocked(generation);
    }
    m_core.deliver(std::move(batch));
}

// Joins a meeting without an account, on the server the caller names. It follows joinStep, with
// differences: no sign-in is asked for, a pending invitation is left alone, peers cannot be rung,
// and an unknown meeting is reported through onError rather than onCallEnd.
void KPMeetingService::guestJoinStep(std::string server, std::string number, std::string displayName,
                                     std::string password) {
    const std::string action = "joinConferenceWithLocation";
    splitNumber(number, password);
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        const KPServiceMeeting* meeting = m_core.config.findMeeting(number);
        if (m_core.serviceError || server.empty()) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kServerUnreachable, action);
        } else if (m_core.call.active || m_core.call.connecting) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kCallBusy, action);
        } else if (!meeting) {
            addError(batch, KPErrorType::call, KPCallCode::kMeetingNotFound, action);
        } else if (!meeting->password.empty() && password != meeting->password) {
            addRefusedCall(batch, number, KPCallCode::kMeetingNeedsPassword, action);
        } else {
            // The true marks the call as a guest's, so connectLocked does not read the account,
            // which may hold no user here.
            connectLocked(*meeting, displayName, password, true, server, batch);
        }
    }
    m_core.deliver(std::move(batch));
}

// Creates the meeting at once and enters it later in a service step. kSuccess therefore means that
// the meeting exists, not that the call is connected; that is told by onCallConnected.
std::int32_t KPMeetingService::launch(const std::string& displayName, const std::string& password,
                                      const std::string& title) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.account.user) return KPSdkCode::kNotSignedIn;
    if (m_core.call.active || m_core.call.connecting) return KPSdkCode::kCallBusy;
    KPServiceMeeting meeting;
    meeting.number = std::to_string(m_core.account.nextMeetingNumber++);
    // Without a title, a meeting numbered 5001 is called "Meeting 5001".
    meeting.title = title.empty() ? "Meeting " + meeting.number : title;
    meeting.password = password;
    meeting.host = m_core.account.user->username;
    meeting.chatGroup = "grp-" + meeting.number;
    m_core.config.meetings.push_back(meeting); // others may join it by number from now on
    // The step captures its own copy of the meeting, as the config's list may have changed by the
    // time it runs.
    m_core.serviceStep([meeting, displayName, password](KPEngineCore& core) {
        Batch batch;
        {
            std::lock_guard inner(core.mutex);
            // Tested again because the lock was free in between and another call may have started.
            // The meeting then stays in the list, but neither the connection nor confListChanged
            // is reported.
            if (core.call.active || core.call.connecting) return;
            core.meetings().connectLocked(meeting, displayName, password, false, core.account.server, batch);
        }
        auto info = std::make_shared<KPCommonInfo>();
        info->info = "confListChanged";
        batch.add("onCommonInfo: confListChanged", [info](KPEngineDelegate& d) { d.onCommonInfo(info); });
        core.deliver(std::move(batch));
    });
    return KPSdkCode::kSuccess;
}

// Replaces the call state by a connected conference and queues the opening events in a fixed
// order. Unless `guest` is true, a user must be signed in, since the account is read without a
// test. `meeting` must not refer to m_core.call.meeting, which the reset below would wipe before
// it is copied.
void KPMeetingService::connectLocked(const KPServiceMeeting& meeting, const std::string& name,
                                     const std::string& password, bool guest, const std::string& server,
                                     Batch& batch) {
    auto& call = m_core.call;
    const std::uint64_t generation = ++m_core.callGenerations;
    call = KPCallState{};
    call.generation = generation;
    call.active = true;
    call.number = meeting.number;
    call.type = KPSvcCallType::conference;
    call.meeting = meeting;
    call.password = password;
    call.server = server;
    call.guest = guest;
    const auto* user = guest ? nullptr : &*m_core.account.user;
    // A name given for this call wins, then the account's display name; a guest who gives none is
    // called "Guest".
    call.displayName = !name.empty() ? name : user ? user->displayName : "Guest";
    // Ownership is decided by username, not by display name. A guest has no user and so does not
    // start as host.
    call.isHost = user && meeting.host == user->username;
    call.audioOnly = meeting.audioOnly;
    call.remoteMuted = meeting.muteOnJoin;
    call.onHold = meeting.onHold;
    call.networkQuality = m_core.config.statistics.networkQuality;
    // Filled before the events are built, since the layout, participant count and page count below
    // are taken from the others.
    for (const auto& participant : meeting.participants)
        m_core.gallery().addOtherLocked(participant);

    // Comes first, so the delegate learns of the call before the chat, meeting, host and layout
    // details that belong to it.
    batch.add("onCallConnected: " + call.number, [info = callInfoLocked(KPCallCode::kNormal)](KPEngineDelegate& d) { d.onCallConnected(info); });
    auto chat = std::make_shared<KPChatGroupInfo>();
    chat->chat_grp_id = meeting.chatGroup;
    chat->chat_addr = m_core.config.chatAddr;
    batch.add("onNotifyChatInfo: " + meeting.chatGroup, [chat](KPEngineDelegate& d) { d.onNotifyChatInfo(chat); });
    batch.add("onConferenceInfo", [info = conferenceInfoLocked()](KPEngineDelegate& d) { d.onConferenceInfo(info); });
    auto host = std::make_shared<KPHosterInfo>();
    host->confId = call.number;
    host->isHoster = call.isHost;
    batch.add("onHosterInfo", [host](KPEngineDelegate& d) { d.onHosterInfo(host); });
    auto option = std::make_shared<KPConfChatOption>();
    option->chatOption = call.chatOption;
    batch.add("onInConfChatOptions", [option](KPEngineDelegate& d) { d.onInConfChatOptions(option); });
    m_core.gallery().addLayoutLocked(batch);
    batch.add("onNetworkQuality",
              [quality = call.networkQuality](KPEngineDelegate& d) { d.onNetworkQuality(quality); });
    // Sent just when the meeting mutes people on joining; an unmuted start reports nothing.
    if (call.remoteMuted) batch.add("onMicMutedShow: 1", [](KPEngineDelegate& d) { d.onMicMutedShow(1); });
    // Left to the end because it reads the generation, the host flag and the guest flag set above.
    scheduleMeetingTimersLocked();
}

// Builds the join details from the call's number and server: number 1001 gives a SIP address of
// "sip:1001@" and the server. They are available while a peer is still ringing as well.
std::shared_ptr<KPConferenceInfo> KPMeetingService::conferenceInfoLocked() {
    const auto& call = m_core.call;
    auto info = std::make_shared<KPConferenceInfo>();
    if (!call.active && !call.connecting) return info; // outside a call every field is absent
    // The invitation names the call's own server, as a real service names itself: a link to
    // another server would sign out the user who opens it (an address with colons is IPv6).
    const std::string server =
        call.server.find(':') == std::string::npos ? call.server : "[" + call.server + "]";
    const std::string host = "https://" + server;
    info->confName = call.meeting.title;
    info->confId = call.number;
    info->numericId = call.number;
    // This is the meeting's own password, not the one the user typed on joining.
    info->confPassword = call.meeting.password;
    info->softEndpointJoinUrl = host + "/join?confid=" + call.number;
    info->webJoinUrls = host + "/webapp/#/join?confid=" + call.number;
    info->hardEndpointJoinUrl = call.number + "@" + server;
    // Stays absent for a meeting that does not offer H.323, so a reader can tell that from an
    // empty address.
    if (call.meeting.h323) info->h323EndpointJoinUrls = "h323:" + call.number + "@" + server;
    info->sipEndpointJoinUrls = "sip:" + call.number + "@" + server;
    info->confTime = call.meeting.confTime;
    info->remark = call.meeting.remark;
    info->allowToShareConfInfo = call.meeting.allowToShareConfInfo;
    return info;
}

std::shared_ptr<KPConferenceInfo> KPMeetingService::conferenceInfo() {
    std::lock_guard lock(m_core.mutex);
    return conferenceInfoLocked();
}

std::shared_ptr<KPUserInfo> KPMeetingService::guestInfo() {
    std::lock_guard lock(m_core.mutex);
    // Null outside a guest call, and also for a call made with an account.
    if (!m_core.call.guest || !m_core.call.active) return nullptr;
    auto info = std::make_shared<KPUserInfo>();
    info->displayName = m_core.call.displayName;
    info->deviceId = m_core.config.deviceId;
    return info;
}

void KPMeetingService::endCallLocked(std::int32_t code, Batch& batch) {
    // Taken before the reset, which would otherwise leave the call's number, type and peer out of
    // onCallEnd.
    auto info = callInfoLocked(code);
    batch.add("onCallEnd: " + std::to_string(code), [info](KPEngineDelegate& d) { d.onCallEnd(info); });
    // The reset also ends the timers of the call: their posted steps still run, but find the call
    // inactive or the generation changed, and return.
    m_core.call = KPCallState{}; // a new generation number comes with the next call
}

void KPMeetingService::leaveStep(std::string action) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        // A call that is still ringing can be left too, and ends with the same normal code.
        // `action` is the name under which a failure is reported.
        if (!m_core.call.active && !m_core.call.connecting) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kNotInConference, action); // not in a call
        } else {
            endCallLocked(KPCallCode::kNormal, batch);
        }
    }
    m_core.deliver(std::move(batch));
}

void KPMeetingService::declineIncomingCall(const std::string& number) {
    std::lock_guard lock(m_core.mutex);
    // The number must match, so a late refusal of one caller does not remove a newer invitation
    // from another. No event is raised.
    if (m_core.invitation && m_core.invitation->number == number) m_core.invitation.reset();
}

// Looks for a picture among the peers first, by number or name, then among the participants of the
// meetings, by name alone. Entries without a picture are passed over, so a later one of the same
// name can still supply it.
std::optional<std::string> KPMeetingService::pictureOfLocked(const std::string& name) const {
    for (const auto& peer : m_core.config.peers)
        if ((peer.number == name || peer.who.name == name) && !peer.who.imageUrl.empty())
            return peer.who.imageUrl;
    for (const auto& meeting : m_core.config.meetings)
        for (const auto& participant : meeting.participants)
            if (participant.name == name && !participant.imageUrl.empty()) return participant.imageUrl;
    return std::nullopt;
}

// Takes the lock and delivers the events; code that already holds core.mutex uses inviteLocked
// with its own batch instead.
void KPMeetingService::invite(KPInvitation invitation, KPSvcCallAction action) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        inviteLocked(invitation, action, batch);
    }
    m_core.deliver(std::move(batch));
}

void KPMeetingService::inviteLocked(const KPInvitation& invitation, KPSvcCallAction action, Batch& batch) {
    // A real service rings a participant who is in a call too; deciding what happens is the
    // client's. Only an invitation to someone free can be answered by joining its number.
    if (!m_core.call.active && !m_core.call.connecting) m_core.invitation = invitation;
    auto info = std::make_shared<KPCallInfo>();
    info->conference_number = invitation.number;
    info->svcCallType = invitation.type;
    info->svcCallAction = action;
    info->peer = invitation.from;
    info->err = kpMakeError(KPErrorType::call, KPCallCode::kNormal, "");
    batch.add("onJoinConferenceIndication: " + invitation.number,
              [info](KPEngineDelegate& d) { d.onJoinConferenceIndication(info); });
    // The invitation's own picture wins over one known from the service file. With neither, the
    // event still goes out with an absent url, so the client is told that there is no picture.
    KPText url;
    if (!invitation.imageUrl.empty())
        url = invitation.imageUrl;
    else if (auto known = pictureOfLocked(invitation.from))
        url = known;
    batch.add("onPeerImageUrl: " + url.value_or("(none)"),
              [url](KPEngineDelegate& d) { d.onPeerImageUrl(url); });
}

std::int32_t KPMeetingService::setVideoActive(std::int32_t mode) {
    std::lock_guard lock(m_core.mutex);
    // The modes accepted are 0 and 3, and 3 is refused during an active audio-only call. Outside a
    // call 3 is accepted and kept.
    const bool refused = (mode != 0 && mode != 3) || (mode == 3 && m_core.call.active && m_core.call.audioOnly);
    if (refused) {
        auto error = kpMakeError(KPErrorType::sdk, KPSdkCode::kNotSupported, "setVideoActive");
        // A refusal is told twice, by the return code at once and by onError after the callback
        // delay. The stored mode stays as it was.
        m_core.raise(m_core.callbackDelay(), "onError: 17 setVideoActive", [error](KPEngineDelegate& d) { d.onError(error); });
        return KPSdkCode::kNotSupported;
    }
    m_core.local.videoActive = mode;
    return KPSdkCode::kSuccess;
}

void KPMeetingService::setInConfDisplayName(const std::string& name) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.call.active || name.empty()) return;
    // Set before localSiteLocked runs, which takes the name from here. This changes the name for
    // the current call; the account's display name is untouched.
    m_core.call.displayName = name;
    auto site = m_core.gallery().localSiteLocked();
    m_core.raise(m_core.callbackDelay(), "onLayoutSiteIndication: " + name, [site](KPEngineDelegate& d) { d.onLayoutSiteIndication(site); });
}

std::int32_t KPMeetingService::setInConfChatOptions(KPChatOptionsType option) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.call.active) return KPSdkCode::kNotInConference;
    // Someone who became host through hostHandOverStep passes this test as well.
    if (!m_core.call.isHost) return KPSdkCode::kNotSupported; // only the host sets the meeting's chat rules
    m_core.call.chatOption = option;
    auto value = std::make_shared<KPConfChatOption>();
    value->chatOption = option;
    m_core.raise(m_core.callbackDelay(), "onInConfChatOptions", [value](KPEngineDelegate& d) { d.onInConfChatOptions(value); });
    return KPSdkCode::kSuccess;
}

void KPMeetingService::requestRemoteUnmute(bool request) {
    std::lock_guard lock(m_core.mutex);
    // A request is ignored unless the call is active and muted by the host. Passing false does not
    // withdraw a request already posted.
    if (!request || !m_core.call.active || !m_core.call.remoteMuted) return;
    // The simulated host grants every request.
    const auto generation = m_core.call.generation;
    m_core.post(m_core.callbackDelay() + kUnmuteAnswerDelay, [generation](KPEngineCore& core) {
        {
            std::lock_guard inner(core.mutex);
            // Checked again when the answer is due. Of two requests made in quick succession, the
            // second finds the mute already lifted and reports nothing, so onMicMutedShow(0) comes
            // once.
            if (!core.serviceOn || core.call.generation != generation || !core.call.remoteMuted) return;
            core.call.remoteMuted = false;
        }
        Batch batch;
        batch.add("onMicMutedShow: 0", [](KPEngineDelegate& d) { d.onMicMutedShow(0); });
        core.deliver(std::move(batch));
    });
}

std::int32_t KPMeetingService::setSendingContent(bool sending, const std::string& action) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.call.active) {
        auto error = kpMakeError(KPErrorType::sdk, KPSdkCode::kNotInConference, action);
        m_core.raise(m_core.callbackDelay(), "onError: 4 " + action, [error](KPEngineDelegate& d) { d.onError(error); });
        return KPSdkCode::kNotInConference;
    }
    // Asking for the state that already holds succeeds without a second onContent.
    if (m_core.call.sendingContent == sending) return KPSdkCode::kSuccess;
    m_core.call.sendingContent = sending;
    // Cleared on starting and on stopping, so a pause does not carry over into the next sharing.
    m_core.call.contentPaused = false;
    auto info = std::make_shared<KPContentInfo>();
    // Starting reports status 1 with enabled true; stopping reports status 4, ended by this end,
    // with enabled false.
    info->status = sending ? 1 : 4;
    info->type = kOwnContentType;
    info->enabled = sending;
    info->dir = 0;
    info->senderName = m_core.call.displayName;
    m_core.raise(m_core.callbackDelay(), "onContent: " + std::to_string(info->status), [info](KPEngineDelegate& d) { d.onContent(info); });
    return KPSdkCode::kSuccess;
}

// Starts the timed parts of a conference call. It needs the call state complete, because the steps
// are bound to its generation and the hand-over depends on who is host.
void KPMeetingService::scheduleMeetingTimersLocked() {
    const auto& call = m_core.call;
    const auto generation = call.generation;
    m_core.media().startStatsLocked(generation);
    if (call.meeting.churnMs > 0)
        m_core.post(milliseconds(call.meeting.churnMs),
                    [generation](KPEngineCore& core) { core.meetings().churnStep(generation); });
    // The hand-over is planned when the meeting sets a time for it, and skipped for a guest or for
    // someone who is host already.
    if (call.meeting.hostAfterMs > 0 && !call.isHost && !call.guest)
        m_core.post(milliseconds(call.meeting.hostAfterMs),
                    [generation](KPEngineCore& core) { core.meetings().hostHandOverStep(generation); });
    m_core.timeline().scheduleLocked();
}

void KPMeetingService::churnStep(std::uint64_t generation) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        auto& call = m_core.call;
        // A return here posts no further step, so the churn of this call ends.
        if (!m_core.serviceOn || !call.active || call.generation != generation) return;
        // A visitor comes, stays one period, and goes; then the next one comes.
        auto& gallery = m_core.gallery();
        // `visitors` numbers the latest visitor, so this looks for the one who came last. With a
        // period of 5000 ms one joins after 5 seconds, leaves after 10, and the next joins after
        // 15.
        const std::string visitor = "Visitor " + std::to_string(call.visitors);
        // The site is copied before the removal, because onSiteLeft needs its details and
        // siteLocked finds nobody afterwards.
        if (auto site = gallery.siteLocked(visitor)) {
            gallery.removeOtherLocked(visitor);
            batch.add("onSiteLeft: " + visitor, [site](KPEngineDelegate& d) { d.onSiteLeft(site); });
        } else {
            const std::string next = "Visitor " + std::to_string(++call.visitors);
            if (call.others.size() < kMaxVisitors) gallery.addOtherLocked(next);
            auto joined = gallery.siteLocked(next);
            // At the limit of 200 others the visitor is not added, so siteLocked finds no one; the
            // event then carries a site with just the name.
            if (!joined) {
                joined = std::make_shared<KPSite>();
                joined->name = next;
            }
            batch.add("onSiteJoined: " + next, [joined](KPEngineDelegate& d) { d.onSiteJoined(joined); });
        }
        // Comes after the change, so that the participant count, sites and pages already reflect
        // it.
        gallery.addLayoutLocked(batch);
        m_core.post(milliseconds(call.meeting.churnMs),
                    [generation](KPEngineCore& core) { core.meetings().churnStep(generation); });
    }
    m_core.deliver(std::move(batch));
}

// Runs once per call and makes this participant the host, which also opens setInConfChatOptions to
// them. Nothing is posted again.
void KPMeetingService::hostHandOverStep(std::uint64_t generation) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        if (!m_core.serviceOn || !m_core.call.active || m_core.call.generation != generation) return;
        m_core.call.isHost = true;
        auto host = std::make_shared<KPHosterInfo>();
        host->confId = m_core.call.number;
        host->isHoster = true;
        batch.add("onHosterInfo: host now", [host](KPEngineDelegate& d) { d.onHosterInfo(host); });
    }
    m_core.deliver(std::move(batch));
}

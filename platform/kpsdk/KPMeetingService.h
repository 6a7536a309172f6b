// The meeting side of the simulated conference service (internal): joins, guest joins,
// starting a meeting, point-to-point calls, invitations, leaving, and the in-meeting state
// (participants coming and going, layouts and pages, host role, chat options, remote mute,
// content). Methods named ...Step run on the engine's worker and raise their outcome as
// delegate events; the others answer synchronously on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/kpsdk/KPEngineCore.h"

class KPMeetingService {
public:
    explicit KPMeetingService(KPEngineCore& core);

    void joinStep(std::string number, std::string displayName, std::string password, KPSvcCallType type);
    void guestJoinStep(std::string server, std::string number, std::string displayName, std::string password);
    std::int32_t launch(const std::string& displayName, const std::string& password, const std::string& title);
    // Leaving, ending the meeting and hanging up all end this participant's call normally.
    void leaveStep(std::string action);
    void declineIncomingCall(const std::string& number);
    // Offers a call: onJoinConferenceIndication, then onPeerImageUrl. Delivered during a call as
    // well; only one offered outside a call becomes the invitation a join of its number answers.
    void invite(KPInvitation invitation, KPSvcCallAction action);
    std::int32_t setVideoActive(std::int32_t mode);
    std::shared_ptr<KPConferenceInfo> conferenceInfo();
    std::shared_ptr<KPUserInfo> guestInfo(); // the profile of a guest in a call; null otherwise
    void setInConfDisplayName(const std::string& name);
    std::int32_t setInConfChatOptions(KPChatOptionsType option);
    void requestRemoteUnmute(bool request);
    // This participant's content share: onContent with status 1 (started) or 4 (ended).
    std::int32_t setSendingContent(bool sending, const std::string& action);

    // With core.mutex held (also used by the timeline's events).
    void endCallLocked(std::int32_t code,
                       KPEngineCore::Batch& batch); // onCallEnd with `code`; the call is over
    std::shared_ptr<KPCallInfo> callInfoLocked(std::int32_t errorCode);
    std::shared_ptr<KPConferenceInfo> conferenceInfoLocked();
    void inviteLocked(const KPInvitation& invitation, KPSvcCallAction action, KPEngineCore::Batch& batch);

private:
    // With core.mutex held.
    // `server`: the one the call is on (a guest's, else the one signed in to).
    void connectLocked(const KPServiceMeeting& meeting, const std::string& name, const std::string& password,
                       bool guest, const std::string& server, KPEngineCore::Batch& batch);
    void ringPeerLocked(const std::string& number, const std::string& displayName, bool answersInvitation,
                        KPEngineCore::Batch& batch);
    void scheduleMeetingTimersLocked();
    // The picture address of a peer or meeting participant of that name (or number).
    std::optional<std::string> pictureOfLocked(const std::string& name) const;
    // Worker timers of the call `generation`; they stop when that call has ended.
    void churnStep(std::uint64_t generation);
    void hostHandOverStep(std::uint64_t generation);
    void peerAnswerStep(std::uint64_t generation);

    KPEngineCore& m_core; // owns this service
};

// What a conference call does by itself once joined (internal): the meeting's timeline of
// in-meeting events, the host ending the meeting, another participant's content share, and the
// events the probe plays. Each event runs on the worker at its time, only in the call it was
// scheduled for, and changes what the service keeps (chat option, host role, mute, participants,
// speaker, content, hold) before its delegate events go out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kpsdk/KPEngineCore.h"

class KPMeetingTimeline {
public:
    explicit KPMeetingTimeline(KPEngineCore& core);

    // With core.mutex held, as a conference call connects: schedules the meeting's timeline, its
    // end and its remote content, on the engine's clock from now.
    void scheduleLocked();
    // Any thread: plays `event` event.atMs from now in the current conference call. False, with
    // `error`, outside such a call or for an event or argument the service does not know.
    bool play(const KPServiceEvent& event, std::string& error);

private:
    void playStep(std::uint64_t generation, const KPServiceEvent& event);

    KPEngineCore& m_core; // owns this timeline
};

// ConnectingWindowSeam: the outgoing-call window (the controller of
// windowCenter::Window::connectingWindow) as the join flows, the error reporting and the call
// reactions call it: its ring and its text. Callers show and hide its window themselves. The
// connecting window implements it; callers find it with seam::controller. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/av/AudioPlayer.h"

class ConnectingWindowSeam {
public:
    static constexpr const char* kSeamName = "connecting window";
    virtual ~ConnectingWindowSeam() = default;

    // true: loops the ringtone, shows `text` (or, without one, the stored "joinMeetingNumber",
    // which the caller has written first) and titles the in-call window with the stored
    // "joinMeetingNumber", never with `text`; false: stops the ringtone and leaves the texts.
    virtual void startMusic(bool start, const std::optional<std::string>& text) = 0;
    // The ringtone's player; null when its sound could not be opened.
    virtual std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const = 0;
};

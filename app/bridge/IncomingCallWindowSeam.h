// IncomingCallWindowSeam: the incoming-call window (the controller of
// windowCenter::Window::indicationWindow) as the invitation reactions drive it: the call it
// presents (which may answer it at once), the inviting peer's picture and the ring. Callers show
// and hide its window themselves. The window implements it; callers find it with
// seam::controller. Main thread only.
#pragma once

#include <memory>

#include "platform/av/AudioPlayer.h"
#include "platform/kpsdk/Forward.h"
#include "platform/ui/Forward.h"

class IncomingCallWindowSeam {
public:
    static constexpr const char* kSeamName = "incoming-call window";
    virtual ~IncomingCallWindowSeam() = default;

    virtual void setCallInfo(std::shared_ptr<KPCallInfo> info) = 0;
    virtual std::shared_ptr<pf::ui::ImageView> headImg() const = 0; // the inviting peer's picture
    // The ring's player; null when its sound could not be opened.
    virtual std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const = 0;
};

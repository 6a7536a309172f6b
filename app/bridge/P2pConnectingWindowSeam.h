// P2pConnectingWindowSeam: the point-to-point connecting window (the controller of
// windowCenter::Window::p2pConnectingWindow) as the call reactions drive it while the peer is
// rung: the view the local camera shows in, the callee's name and picture, and the ring. The
// window implements it; callers find it with seam::controller. Main thread only.
#pragma once

#include <memory>

#include "platform/av/AudioPlayer.h"
#include "platform/ui/Forward.h"

class P2pConnectingWindowSeam {
public:
    static constexpr const char* kSeamName = "point-to-point connecting window";
    virtual ~P2pConnectingWindowSeam() = default;

    virtual std::shared_ptr<pf::ui::View> localVideo() const = 0;      // the local camera's view
    virtual std::shared_ptr<pf::ui::TextField> inviteName() const = 0; // the callee's name
    virtual std::shared_ptr<pf::ui::ImageView> headImg() const = 0;    // the callee's picture
    // The ring's player; null when its sound could not be opened.
    virtual std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const = 0;
};

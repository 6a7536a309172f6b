// SmallVideoWindowSeam: the floating small-video window (the controller of
// windowCenter::Window::localWC) as the bridge drives it: the layout, site and page events after
// the in-call view has had them, the local camera view and the local name when a point-to-point
// call is established. The window implements it; callers find it with seam::controller. Main
// thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/kpsdk/Forward.h"

class SmallVideoWindowSeam {
public:
    static constexpr const char* kSeamName = "small-video window";
    virtual ~SmallVideoWindowSeam() = default;

    virtual void onLayoutIndication(std::shared_ptr<KPLayoutIndication> indication) = 0;
    virtual void onLayoutSiteIndication(std::shared_ptr<KPSite> site) = 0;
    virtual void onPageInfo(std::shared_ptr<KPPageInfo> info) = 0;
    // Hands the local tile's view to the engine as the local camera's output.
    virtual void setLocalVideo() = 0;
    // The local tile's name.
    virtual void setLocalName(const std::string& name) = 0;
    // The local tile's microphone mark (the in-call view's device state). A window without that
    // mark ignores it.
    virtual void localMute(bool muted) { (void)muted; }
};

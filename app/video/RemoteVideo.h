// RemoteVideo: one tile of the floating small-video window: the view the engine renders a
// participant (or the local camera) into, with the participant's name and microphone mark
// below it. It has no behaviour of its own; the window sets its name and mark. Its nib
// "RemoteVideo" is built in code. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

class RemoteVideo : public NibView {
public:
    static constexpr const char* kNibName = "RemoteVideo";

    static std::shared_ptr<RemoteVideo> create(pf::ui::Rect frame);
    // Registers the nib "RemoteVideo": the video view "videoV" filling the tile and the strip
    // "infoView" at its bottom with the mark "micImg" and the name "userName".
    static void registerNib();

    std::shared_ptr<pf::ui::View> videoV() const { return m_videoV.lock(); }
    std::shared_ptr<pf::ui::View> infoView() const { return m_infoView.lock(); }
    std::shared_ptr<pf::ui::ImageView> micImg() const { return m_micImg.lock(); }
    std::shared_ptr<pf::ui::TextField> userName() const { return m_userName.lock(); }

    // What the tile shows a person: its participant's name and its microphone mark.
    pf::ui::AutomationProperties automationProperties() const override;

private:
    explicit RemoteVideo(pf::ui::Rect frame) : NibView(frame) {}

    std::weak_ptr<pf::ui::View> m_videoV;
    std::weak_ptr<pf::ui::View> m_infoView;
    std::weak_ptr<pf::ui::ImageView> m_micImg;
    std::weak_ptr<pf::ui::TextField> m_userName;
};

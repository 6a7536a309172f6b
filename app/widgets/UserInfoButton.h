// UserInfoButton: one entry of the profile window (self service, change password, log out): a
// highlight background while the pointer is over it, white otherwise, and the owner's
// chooseBlock on a click. Only the self-service entry also turns its title link blue under the
// pointer. Built from the nib "UserInfoButton" (its title and the picture at its right end);
// the profile window sets the type, texts and callback. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/core/NibView.h"
#include "app/core/StateHolders.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"

class UserInfoButton : public NibView {
public:
    static std::shared_ptr<UserInfoButton> create(pf::ui::Rect frame = {});
    // Registers the nib "UserInfoButton": the title at the left, the picture at the right.
    static void registerNib();

    // Called after every click, when set.
    std::function<void()> chooseBlock;
    // None at creation.
    std::optional<UserInfoButonTypes> type;

    std::shared_ptr<pf::ui::TrackingArea> area() const { return m_area; }
    std::shared_ptr<pf::ui::ImageView> rightImg() const { return m_rightImg.lock(); }
    std::shared_ptr<pf::ui::TextField> title() const { return m_title.lock(); }

    void draw(pf::ui::Rect dirtyRect) override;
    // Pointer and click handling of the entry's own; the events go no further.
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    // Replaces the tracking area with a new one over the bounds (entry and exit, always active).
    void updateTrackingAreas() override;
    // The whole entry takes a click, its title and picture included.
    std::shared_ptr<pf::ui::View> hitTest(pf::ui::Point point) override;
    // Inspection adds the entry's type ("none" without one).
    pf::ui::AutomationProperties automationProperties() const override;

protected:
    explicit UserInfoButton(pf::ui::Rect frame) : NibView(frame) {}

private:
    void setTitleColour(pf::ui::Color colour);

    std::shared_ptr<pf::ui::TrackingArea> m_area;
    std::weak_ptr<pf::ui::ImageView> m_rightImg;
    std::weak_ptr<pf::ui::TextField> m_title;
};

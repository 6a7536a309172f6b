// MenuStackView: one entry of the settings window's left-hand menu (general, video, audio,
// network, about). It shows whether it is selected (highlight background) or not (menu rest),
// takes the highlight under the pointer when not selected, and on a click toggles its selection
// and calls its owner's chooseBlock; deselecting the other entries is the owner's work. Hover
// never changes the selected look. The owner fills it with its label and picture. Main thread
// only.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/StackView.h"
#include "platform/ui/TrackingArea.h"

class MenuStackView : public pf::ui::StackView {
public:
    static std::shared_ptr<MenuStackView>
    create(pf::ui::Rect frame = {}, pf::ui::Orientation orientation = pf::ui::Orientation::horizontal);

    // Called after every click, when set.
    std::function<void()> chooseBlock;

    bool isSelect() const { return m_isSelect; }
    // The owner's choice; the new look shows at the next drawing (the entry is marked for one)
    // or click.
    void setIsSelect(bool select);
    // The current tracking area over the bounds; none before the entry is in a window.
    std::shared_ptr<pf::ui::TrackingArea> area() const { return m_area; }

    void draw(pf::ui::Rect dirtyRect) override;
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    // Replaces the tracking area with a new one over the bounds (entry and exit, always active).
    void updateTrackingAreas() override;
    // The whole entry takes a click, its label and picture included.
    std::shared_ptr<pf::ui::View> hitTest(pf::ui::Point point) override;
    std::string automationState() const override { return m_isSelect ? "selected" : ""; }

protected:
    MenuStackView(pf::ui::Rect frame, pf::ui::Orientation orientation) : StackView(frame, orientation) {}

private:
    void showBackground(bool highlighted);

    std::shared_ptr<pf::ui::TrackingArea> m_area;
    bool m_isSelect = false;
};

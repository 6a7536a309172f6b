// ShareContentItem: one screen in the share picker's screen list: its picture, its name and the
// plate behind them that shows the selection (blue with a white name; white with a grey name
// otherwise). The border turns blue under the pointer. A double click hands the number of the
// system's screen at the item's `index` to chooseScreenIDBlock. Made from the nib
// "ShareContentItem". Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/CollectionViewItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"

class ShareContentItem : public pf::ui::CollectionViewItem {
public:
    static constexpr const char* kIdentifier = "ShareContentItem"; // the nib's name as well
    static constexpr pf::ui::Size kSize{200, 140};

    static std::shared_ptr<ShareContentItem> create();
    // Registers the nib: the plate "viewBg" holding the picture "screenImage" and the name
    // "screenName".
    static void registerNib();

    std::shared_ptr<pf::ui::ImageView> screenImage() const { return m_screenImage.lock(); }
    std::shared_ptr<pf::ui::TextField> screenName() const { return m_screenName.lock(); }
    std::shared_ptr<pf::ui::View> viewBg() const { return m_viewBg.lock(); }

    std::shared_ptr<pf::ui::TrackingArea> area; // over the item's view, made when it loads
    int index = 0;                              // the item's position in the list
    std::function<void(std::int32_t displayNumber)> chooseScreenIDBlock; // a double click

    // The selected or unselected look, from the selected flag.
    void updateStatus();

    void loadView() override;
    void viewDidLoad() override;
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void mouseDown(const pf::ui::Event& event) override;

protected:
    ShareContentItem() = default;

private:
    std::weak_ptr<pf::ui::ImageView> m_screenImage; // the item's view owns them
    std::weak_ptr<pf::ui::TextField> m_screenName;
    std::weak_ptr<pf::ui::View> m_viewBg;
};

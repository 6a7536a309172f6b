// ShareApplicationItem: one application window in the share picker's application list: its
// thumbnail and title on the item's own plate, blue with a white title when selected, white with
// a grey title otherwise; the border turns blue under the pointer. A double click hands the
// item's window to chooseAppIDBlock. Made from the nib "ShareApplicationItem". Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/CollectionViewItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"

class ShareApplicationItem : public pf::ui::CollectionViewItem {
public:
    static constexpr const char* kIdentifier = "ShareApplicationItem"; // the nib's name as well
    static constexpr pf::ui::Size kSize{140, 120};

    static std::shared_ptr<ShareApplicationItem> create();
    // Registers the nib: the application picture "appImage" (left empty), the thumbnail
    // "screenImage" and the title "screenName".
    static void registerNib();

    std::shared_ptr<pf::ui::ImageView> appImage() const { return m_appImage.lock(); }
    std::shared_ptr<pf::ui::ImageView> screenImage() const { return m_screenImage.lock(); }
    std::shared_ptr<pf::ui::TextField> screenName() const { return m_screenName.lock(); }

    std::shared_ptr<pf::ui::TrackingArea> area;   // over the item's view, made when it loads
    std::shared_ptr<KPContentSourceInfo> appInfo; // the window this item stands for
    std::function<void(std::shared_ptr<KPContentSourceInfo>)> chooseAppIDBlock; // a double click

    // The selected or unselected look, from the selected flag.
    void updateStatus();

    void loadView() override;
    void viewDidLoad() override;
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    void mouseDown(const pf::ui::Event& event) override;

protected:
    ShareApplicationItem() = default;

private:
    std::weak_ptr<pf::ui::ImageView> m_appImage; // the item's view owns them
    std::weak_ptr<pf::ui::ImageView> m_screenImage;
    std::weak_ptr<pf::ui::TextField> m_screenName;
};

// ShareScreenCollectionView: the share picker's list of screens, one picture per screen (the
// picker sets captureList). Items are named "<video.screenimage> n" from 1. A selection turns
// the item blue and hands the number of the system's screen at that position to
// chooseScreenIDBlock; a double click hands it to sendScreenIDBlock. A selection or double
// click whose screen is gone does nothing. Made from the nib "ShareScreenCollectionView".
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/core/NibView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CollectionView.h"

class ShareScreenCollectionView : public NibView,
                                  public pf::ui::CollectionViewDataSource,
                                  public pf::ui::CollectionViewDelegate {
public:
    static constexpr const char* kNibName = "ShareScreenCollectionView";

    static std::shared_ptr<ShareScreenCollectionView> create(pf::ui::Rect frame = {});
    // Registers the nib: the selectable collection "screenCollectionView" whose items come from
    // the nib "ShareContentItem".
    static void registerNib();

    std::shared_ptr<pf::ui::CollectionView> screenCollectionView() const {
        return m_screenCollectionView.lock();
    }

    std::function<void(std::int32_t displayNumber)> chooseScreenIDBlock; // a screen was selected
    std::function<void(std::int32_t displayNumber)> sendScreenIDBlock;   // a screen was double-clicked

    // One PNG picture per screen, in the system's order.
    const std::vector<pf::Data>& captureList() const { return m_captureList; }
    void setCaptureList(std::vector<pf::Data> pictures) { m_captureList = std::move(pictures); }
    // Rebuilds every item from captureList, none selected.
    void reloadData();

    int numberOfItems(pf::ui::CollectionView& collection, int section) override;
    std::shared_ptr<pf::ui::CollectionViewItem> itemFor(pf::ui::CollectionView& collection,
                                                        pf::ui::IndexPath indexPath) override;
    void didSelect(pf::ui::CollectionView& collection, const std::set<pf::ui::IndexPath>& paths) override;
    void didDeselect(pf::ui::CollectionView& collection, const std::set<pf::ui::IndexPath>& paths) override;

    void layout() override;

protected:
    explicit ShareScreenCollectionView(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::CollectionView> m_screenCollectionView; // the nib's content owns it
    std::vector<pf::Data> m_captureList;
};

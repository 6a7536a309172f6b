// ShareApplicationContentView: the share picker's list of the application windows the engine
// can share, each with its thumbnail and title. A selection turns the item blue and hands its
// window to chooseAppIDBlock; a double click hands it to sendAppIDBlock. Each thumbnail bitmap
// becomes a picture once, while the list loads, and goes back to the engine right then; items
// (also items built again while scrolling) show that picture and never read a bitmap. Made from
// the nib "ShareApplicationContentView". Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/core/NibView.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"

class kpsdk;

class ShareApplicationContentView : public NibView,
                                    public pf::ui::CollectionViewDataSource,
                                    public pf::ui::CollectionViewDelegate {
public:
    static constexpr const char* kNibName = "ShareApplicationContentView";
    static constexpr std::int64_t kThumbnailWidth = 112; // the largest thumbnail asked for
    static constexpr std::int64_t kThumbnailHeight = 72;

    static std::shared_ptr<ShareApplicationContentView> create(pf::ui::Rect frame = {});
    // Registers the nib: the selectable collection "applicationCollectionView" whose items come
    // from the nib "ShareApplicationItem".
    static void registerNib();

    std::shared_ptr<pf::ui::CollectionView> applicationCollectionView() const {
        return m_applicationCollectionView.lock();
    }

    std::function<void(std::shared_ptr<KPContentSourceInfo>)> chooseAppIDBlock; // a window was selected
    std::function<void(std::shared_ptr<KPContentSourceInfo>)> sendAppIDBlock;   // a window was double-clicked

    // The engine facade the list asks; the program's own unless set. The thumbnails go back
    // through the engine hooks, which must name the same facade.
    void setFacade(std::shared_ptr<kpsdk> facade) { m_facade = std::move(facade); }

    // Reloads the list: the engine's windows, a thumbnail of each (at most 112 x 72) made into
    // a picture, the log line "applicationCollectionView list reload.", then every item
    // rebuilt, none selected. An engine with no windows gives an empty list.
    void getscreenCaptures();

    // The windows, in the engine's order; the bitmaps filled for them (already given back,
    // never read again) and the pictures made from them, at the same positions.
    const std::vector<std::shared_ptr<KPContentSourceInfo>>& captureList() const { return m_captureList; }
    const std::vector<std::shared_ptr<KPBitmap>>& bitMapList() const { return m_bitMapList; }
    const std::vector<std::shared_ptr<pf::ui::Image>>& thumbnailList() const { return m_thumbnailList; }

    int numberOfItems(pf::ui::CollectionView& collection, int section) override;
    std::shared_ptr<pf::ui::CollectionViewItem> itemFor(pf::ui::CollectionView& collection,
                                                        pf::ui::IndexPath indexPath) override;
    void didSelect(pf::ui::CollectionView& collection, const std::set<pf::ui::IndexPath>& paths) override;
    void didDeselect(pf::ui::CollectionView& collection, const std::set<pf::ui::IndexPath>& paths) override;

    void layout() override;

protected:
    explicit ShareApplicationContentView(pf::ui::Rect frame) : NibView(frame) {}

private:
    kpsdk& facade() const;

    std::weak_ptr<pf::ui::CollectionView> m_applicationCollectionView; // the nib's content owns it
    std::shared_ptr<kpsdk> m_facade;
    std::vector<std::shared_ptr<KPContentSourceInfo>> m_captureList;
    std::vector<std::shared_ptr<KPBitmap>> m_bitMapList;
    std::vector<std::shared_ptr<pf::ui::Image>> m_thumbnailList;
};

// ShareApplicationContentView: its nib, the list load with its thumbnails, items and selection.
#include "app/call/ShareApplicationContentView.h"

#include "app/bridge/kpsdk.h"
#include "app/call/ShareApplicationItem.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Storyboard.h"

// Construction and loading are two steps because the nib function calls shared_from_this(), which
// works only once a shared pointer owns the list.
std::shared_ptr<ShareApplicationContentView> ShareApplicationContentView::create(pf::ui::Rect frame) {
    std::shared_ptr<ShareApplicationContentView> list(new ShareApplicationContentView(frame));
    list->loadContent();
    return list;
}

void ShareApplicationContentView::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto* list = dynamic_cast<ShareApplicationContentView*>(&owner);
        auto content = pf::ui::View::create(list ? list->bounds() : pf::ui::Rect{});
        // Any other owner gets a bare view of zero size, with no collection in it.
        if (!list) return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
        auto collection = pf::ui::CollectionView::create(content->bounds());
        collection->setIdentifier("applicationCollectionView");
        collection->setLayout({ShareApplicationItem::kSize, 10, 10, {}});
        collection->registerItem(ShareApplicationItem::kIdentifier,
                                 [] { return ShareApplicationItem::create(); });
        collection->setSelectable(true);
        // The list is already held by a shared pointer: its nib loads after creation.
        auto held = list->shared_from_this();
        // This form of shared_ptr points at the list as a data source but shares ownership with
        // `held`, so the interface pointer needs no separate owner. The delegate below is made the
        // same way.
        collection->setDataSource(std::shared_ptr<pf::ui::CollectionViewDataSource>(held, list));
        collection->setDelegate(std::shared_ptr<pf::ui::CollectionViewDelegate>(held, list));
        content->addSubview(collection);
        list->m_applicationCollectionView = collection;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// A facade set on this list goes before the shared one; both engine calls of the load pass through
// here.
kpsdk& ShareApplicationContentView::facade() const {
    return m_facade ? *m_facade : kpsdk::shared();
}

// Rebuilds three lists that run in parallel: position n in m_captureList, m_bitMapList and
// m_thumbnailList belongs to the same window. itemFor() depends on that.
void ShareApplicationContentView::getscreenCaptures() {
    m_captureList.clear();
    m_bitMapList.clear();
    m_thumbnailList.clear();
    m_captureList = facade().kp_getContentSourceList();
    for (const auto& source : m_captureList) {
        auto bitmap = std::make_shared<KPBitmap>();
        (void)facade().kp_getContentSourceBitmap(source, KPBitmapType::windowThumbnail, kThumbnailWidth,
                                                 kThumbnailHeight, bitmap);
        // Added whatever the engine call returned, so a window without a thumbnail doesn't shift
        // the positions of those after it.
        m_bitMapList.push_back(bitmap);
        // The picture is made now, once, and the bitmap goes back with it: an item built later
        // (or again) must not read a bitmap the engine has taken back, and a bitmap whose item
        // is never built must not stay with us.
        const auto width = static_cast<std::int32_t>(bitmap->resolution & 0xffffffffu);
        // The resolution packs the height into the upper 32 bits and the width into the lower 32.
        // For example, 773094113600 is 180 * 2^32 + 320, giving a width of 320 and a height of
        // 180.
        const auto height = static_cast<std::int32_t>(bitmap->resolution >> 32);
        m_thumbnailList.push_back(KPUtils::imageFromCGImageRef(bitmap, width, height));
    }
    DDlogWrapper::info("applicationCollectionView list reload.");
    // Without a collection the lists are still filled, ready for the data source methods to read.
    if (auto collection = applicationCollectionView()) {
        // The old selection names positions in the previous list, which may now belong to other
        // windows.
        collection->setSelectionIndexPaths({});
        collection->reloadData();
    }
}

int ShareApplicationContentView::numberOfItems(pf::ui::CollectionView&, int) {
    return static_cast<int>(m_captureList.size());
}

std::shared_ptr<pf::ui::CollectionViewItem>
ShareApplicationContentView::itemFor(pf::ui::CollectionView& collection, pf::ui::IndexPath indexPath) {
    auto item = std::dynamic_pointer_cast<ShareApplicationItem>(
        collection.makeItem(ShareApplicationItem::kIdentifier, indexPath));
    const int n = indexPath.item;
    // A position outside the list returns the item unfilled, or null if the collection made no
    // item of this type.
    if (!item || n < 0 || n >= static_cast<int>(m_captureList.size())) return item;
    const auto position = static_cast<std::size_t>(n);
    const auto& source = m_captureList[position];
    item->view(); // the outlets come with the view
    if (auto title = item->screenName())
        title->setStringValue(source ? source->windowTitle.value_or(std::string()) : std::string());
    // The thumbnail list has its own bounds check; a position beyond it clears the picture.
    if (auto picture = item->screenImage())
        picture->setImage(position < m_thumbnailList.size() ? m_thumbnailList[position] : nullptr);
    item->setSelected(false);
    item->appInfo = source;
    // The closure holds the list weakly, since the list's own collection holds the items.
    // sendAppIDBlock is looked up when the item calls, so it may be set or replaced after the
    // items are built.
    item->chooseAppIDBlock = [weak = pf::weakSelf(this)](std::shared_ptr<KPContentSourceInfo> window) {
        auto self = weak.lock();
        if (self && self->sendAppIDBlock) self->sendAppIDBlock(std::move(window));
    };
    // Comes last, when the selection flag and the window's data are in place.
    item->updateStatus();
    return item;
}

// Handles one window for each selection: the set is ordered, so this is the lowest index path. The
// item's look is updated first, then chooseAppIDBlock receives the window.
void ShareApplicationContentView::didSelect(pf::ui::CollectionView& collection,
                                            const std::set<pf::ui::IndexPath>& paths) {
    if (paths.empty()) return;
    const pf::ui::IndexPath first = *paths.begin();
    auto item = std::dynamic_pointer_cast<ShareApplicationItem>(collection.item(first));
    if (!item) return; // not on screen
    item->updateStatus();
    // The position is checked against the current list before it is used as an index, and an unset
    // block is skipped.
    if (chooseAppIDBlock && first.item >= 0 && first.item < static_cast<int>(m_captureList.size()))
        chooseAppIDBlock(m_captureList[static_cast<std::size_t>(first.item)]);
}

// Only refreshes the look of the first item, if it is on screen; no block is told about a
// deselection.
void ShareApplicationContentView::didDeselect(pf::ui::CollectionView& collection,
                                              const std::set<pf::ui::IndexPath>& paths) {
    if (paths.empty()) return;
    if (auto item = std::dynamic_pointer_cast<ShareApplicationItem>(collection.item(*paths.begin())))
        item->updateStatus();
}

// The content view and the collection both fill the list, so each takes the same bounds after
// every layout.
void ShareApplicationContentView::layout() {
    NibView::layout();
    if (auto content = view()) content->setFrame(bounds());
    if (auto collection = applicationCollectionView()) collection->setFrame(bounds());
}

// ShareScreenCollectionView: its nib, items and selection.
#include "app/call/ShareScreenCollectionView.h"

#include <optional>
#include <string>

#include "app/call/ShareContentItem.h"
#include "app/core/StringExtensions.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"

namespace {

// The number of the system's screen at `position`; none when the list is shorter.
std::optional<std::int32_t> screenNumberAt(int position) {
    // The system's screens are read at each call, so a display removed since the pictures were
    // taken yields no number. Position is the only link: picture n stands for screen n in the
    // system's order.
    const auto screens = pf::ui::Screen::screens();
    if (position < 0 || position >= static_cast<int>(screens.size())) return std::nullopt;
    return static_cast<std::int32_t>(screens[static_cast<std::size_t>(position)]->displayId());
}

} // namespace

std::shared_ptr<ShareScreenCollectionView> ShareScreenCollectionView::create(pf::ui::Rect frame) {
    // The shared pointer must exist before loadContent, because the nib's closure calls
    // shared_from_this, which throws std::bad_weak_ptr on an object no shared pointer owns.
    std::shared_ptr<ShareScreenCollectionView> list(new ShareScreenCollectionView(frame));
    list->loadContent();
    return list;
}

void ShareScreenCollectionView::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto* list = dynamic_cast<ShareScreenCollectionView*>(&owner);
        auto content = pf::ui::View::create(list ? list->bounds() : pf::ui::Rect{});
        if (!list) return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
        auto collection = pf::ui::CollectionView::create(content->bounds());
        collection->setIdentifier("screenCollectionView");
        collection->setLayout({ShareContentItem::kSize, 10, 10, {}});
        collection->registerItem(ShareContentItem::kIdentifier, [] { return ShareContentItem::create(); });
        collection->setSelectable(true);
        // The list is already held by a shared pointer: its nib loads after creation.
        auto held = list->shared_from_this();
        // The aliasing constructor shares ownership with held but points at the list's data source
        // base; a new shared pointer made from the raw pointer would delete the list a second
        // time.
        collection->setDataSource(std::shared_ptr<pf::ui::CollectionViewDataSource>(held, list));
        collection->setDelegate(std::shared_ptr<pf::ui::CollectionViewDelegate>(held, list));
        content->addSubview(collection);
        list->m_screenCollectionView = collection;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// Setting captureList does not refresh the collection, so this is called after it. The selection
// is emptied first, lest an old position stay selected over new pictures.
void ShareScreenCollectionView::reloadData() {
    auto collection = screenCollectionView();
    if (!collection) return;
    collection->setSelectionIndexPaths({});
    collection->reloadData();
}

int ShareScreenCollectionView::numberOfItems(pf::ui::CollectionView&, int) {
    return static_cast<int>(m_captureList.size());
}

std::shared_ptr<pf::ui::CollectionViewItem>
ShareScreenCollectionView::itemFor(pf::ui::CollectionView& collection, pf::ui::IndexPath indexPath) {
    auto item = std::dynamic_pointer_cast<ShareContentItem>(
        collection.makeItem(ShareContentItem::kIdentifier, indexPath));
    const int n = indexPath.item;
    // Outside the list the item is returned unfilled, or null if it is not a ShareContentItem; the
    // check also guards the picture lookup below.
    if (!item || n < 0 || n >= static_cast<int>(m_captureList.size())) return item;
    item->view(); // the outlets come with the view
    if (auto name = item->screenName())
        name->setStringValue(localized("video.screenimage") + " " + std::to_string(n + 1));
    if (auto picture = item->screenImage()) {
        auto image = pf::ui::Image::fromData(m_captureList[static_cast<std::size_t>(n)]);
        picture->setImage(image ? image.value() : nullptr); // an unreadable picture shows nothing
    }
    // Selection and index are set before updateStatus, so whatever it reads from the item already
    // belongs to this position.
    item->setSelected(false);
    item->index = n;
    item->updateStatus();
    // The weak capture keeps an item from holding the list alive. sendScreenIDBlock is looked up
    // at the double click, so it may be set or replaced after the items are made.
    item->chooseScreenIDBlock = [weak = pf::weakSelf(this)](std::int32_t displayNumber) {
        auto self = weak.lock();
        if (self && self->sendScreenIDBlock) self->sendScreenIDBlock(displayNumber);
    };
    return item;
}

void ShareScreenCollectionView::didSelect(pf::ui::CollectionView& collection,
                                          const std::set<pf::ui::IndexPath>& paths) {
    if (paths.empty()) return;
    // The set is ordered, so this is the lowest path; further paths are ignored.
    const pf::ui::IndexPath first = *paths.begin();
    auto item = std::dynamic_pointer_cast<ShareContentItem>(collection.item(first));
    if (!item) return; // not on screen
    // The look is updated before the callback is checked, so an item shows its selection even when
    // nobody listens or its screen is gone.
    item->updateStatus();
    if (!chooseScreenIDBlock) return;
    if (auto number = screenNumberAt(first.item)) chooseScreenIDBlock(*number);
}

void ShareScreenCollectionView::didDeselect(pf::ui::CollectionView& collection,
                                            const std::set<pf::ui::IndexPath>& paths) {
    if (paths.empty()) return;
    // An item that is not on screen has no object to redraw and is skipped.
    if (auto item = std::dynamic_pointer_cast<ShareContentItem>(collection.item(*paths.begin())))
        item->updateStatus();
}

void ShareScreenCollectionView::layout() {
    NibView::layout();
    // The nib took its sizes from the bounds at load time, which are empty for a list created with
    // the default frame; this makes content and collection fill the list at each layout.
    if (auto content = view()) content->setFrame(bounds());
    if (auto collection = screenCollectionView()) collection->setFrame(bounds());
}

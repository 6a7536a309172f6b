// ShareApplicationItem: its nib, look, pointer tracking and double click.
#include "app/call/ShareApplicationItem.h"

#include "app/call/ShareItemLook.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

// Builds one 140 x 120 cell of the application list, colours it by selection and reports double
// clicks. loadView has the nib make the views and fill the weak outlets; viewDidLoad then gives
// the view its border, white plate and tracking area. After that updateStatus repaints the cell
// from the selected flag, and mouseDown hands appInfo to the callback.
std::shared_ptr<ShareApplicationItem> ShareApplicationItem::create() {
    return std::shared_ptr<ShareApplicationItem>(new ShareApplicationItem());
}

void ShareApplicationItem::registerNib() {
    pf::ui::Nib::registerNib(kIdentifier, [](pf::ui::Responder& owner) {
        auto root = pf::ui::View::create({0, 0, kSize.width, kSize.height});
        auto application = pf::ui::ImageView::create({6, kSize.height - 22, 16, 16});
        application->setIdentifier("appImage");
        // The engine's thumbnails are at most 112 x 72.
        auto thumbnail = pf::ui::ImageView::create({14, 28, 112, 72});
        thumbnail->setIdentifier("screenImage");
        thumbnail->setImageScaling(pf::ui::ImageScaling::proportionallyDown);
        auto title = pf::ui::TextField::label("");
        title->setIdentifier("screenName");
        title->setFrame({6, 4, kSize.width - 12, 20});
        title->setAlignment(pf::ui::TextAlignment::center);
        for (const auto& view : std::vector<std::shared_ptr<pf::ui::View>>{application, thumbnail, title})
            root->addSubview(view);
        // The outlets are weak, so these views outlive the function only because root holds them
        // as subviews. An owner of another type gets the views but no outlets.
        if (auto* item = dynamic_cast<ShareApplicationItem*>(&owner)) {
            item->m_appImage = application;
            item->m_screenImage = thumbnail;
            item->m_screenName = title;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
}

void ShareApplicationItem::loadView() {
    auto objects = pf::ui::Nib::load(kIdentifier, *this);
    if (!objects) return; // registered with the call area; a missing nib leaves no view
    for (const auto& object : objects.value())
        if (auto made = std::dynamic_pointer_cast<pf::ui::View>(object)) {
            setView(made);
            return;
        }
}

void ShareApplicationItem::viewDidLoad() {
    CollectionViewItem::viewDidLoad();
    auto own = view();
    shareitems::giveBorder(*own);
    own->ensureLayer().setBackgroundColor(shareitems::kWhite);
    // The item keeps the area, so it hands over only a weak reference to itself; a strong one held
    // there would form a cycle.
    area = shareitems::track(*own, pf::weakSelf(this));
}

void ShareApplicationItem::updateStatus() {
    const bool selected = isSelected();
    // The view is asked for before the title because the outlet is filled only when the view
    // loads.
    if (auto own = view())
        own->ensureLayer().setBackgroundColor(selected ? shareitems::kHighlightBlue : shareitems::kWhite);
    if (auto title = screenName()) title->setTextColor(selected ? shareitems::kWhite : shareitems::kTextGrey);
}

void ShareApplicationItem::mouseEntered(const pf::ui::Event&) {
    shareitems::showPointerOver(view().get(), true);
}

void ShareApplicationItem::mouseExited(const pf::ui::Event&) {
    shareitems::showPointerOver(view().get(), false);
}

void ShareApplicationItem::mouseDown(const pf::ui::Event& event) {
    auto self = shared_from_this(); // the callback may reload the list that holds this item
    CollectionViewItem::mouseDown(event);
    // Only the press counted as 2 fires: a triple click gives counts 1, 2, 3 and so one call.
    // appInfo is passed on as it stands, even when null.
    if (event.clickCount == 2 && chooseAppIDBlock) chooseAppIDBlock(appInfo);
}

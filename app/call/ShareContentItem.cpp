// ShareContentItem: its nib, look, pointer tracking and double click.
#include "app/call/ShareContentItem.h"

#include "app/call/ShareItemLook.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"

// Builds one 200 x 140 cell of the screen list and turns a double click on it into a display
// number. The nib puts a plate inside the root view and the picture and name on the plate. The
// border belongs to the root view while the selection colour fills the plate, so the two are set
// on separate layers. The cell keeps only a list position, which mouseDown looks up among the
// system's screens at the moment of the click.
std::shared_ptr<ShareContentItem> ShareContentItem::create() {
    return std::shared_ptr<ShareContentItem>(new ShareContentItem());
}

void ShareContentItem::registerNib() {
    pf::ui::Nib::registerNib(kIdentifier, [](pf::ui::Responder& owner) {
        auto root = pf::ui::View::create({0, 0, kSize.width, kSize.height});
        auto plate = pf::ui::View::create({4, 4, kSize.width - 8, kSize.height - 8});
        plate->setIdentifier("viewBg");
        // Measured inside the 192 x 132 plate: the picture is 176 x 96 and ends at 28 + 96 = 124,
        // which leaves 8 points above it and at each side. The name below ends at 24, 4 points
        // short of the picture.
        auto picture = pf::ui::ImageView::create({8, 28, kSize.width - 24, kSize.height - 44});
        picture->setIdentifier("screenImage");
        picture->setImageScaling(pf::ui::ImageScaling::proportionallyUpOrDown);
        auto name = pf::ui::TextField::label("");
        name->setIdentifier("screenName");
        name->setFrame({8, 4, kSize.width - 24, 20});
        name->setAlignment(pf::ui::TextAlignment::center);
        plate->addSubview(picture);
        plate->addSubview(name);
        root->addSubview(plate);
        // Only the root is returned; it holds the plate, which holds the picture and the name, and
        // so keeps all three weak outlets alive.
        if (auto* item = dynamic_cast<ShareContentItem*>(&owner)) {
            item->m_viewBg = plate;
            item->m_screenImage = picture;
            item->m_screenName = name;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
}

void ShareContentItem::loadView() {
    auto objects = pf::ui::Nib::load(kIdentifier, *this);
    if (!objects) return; // registered with the call area; a missing nib leaves no view
    for (const auto& object : objects.value())
        if (auto made = std::dynamic_pointer_cast<pf::ui::View>(object)) {
            setView(made);
            return;
        }
}

void ShareContentItem::viewDidLoad() {
    CollectionViewItem::viewDidLoad();
    auto own = view();
    shareitems::giveBorder(*own);
    if (auto plate = viewBg()) {
        auto& layer = plate->ensureLayer();
        layer.setCornerRadius(shareitems::kCornerRadius);
        layer.setBackgroundColor(shareitems::kWhite);
    }
    if (auto name = screenName()) name->setTextColor(shareitems::kWhite);
    area = shareitems::track(*own, pf::weakSelf(this));
}

void ShareContentItem::updateStatus() {
    const bool selected = isSelected();
    view(); // the outlets come with the view
    if (auto plate = viewBg())
        plate->ensureLayer().setBackgroundColor(selected ? shareitems::kHighlightBlue : shareitems::kWhite);
    if (auto name = screenName()) name->setTextColor(selected ? shareitems::kWhite : shareitems::kTextGrey);
}

void ShareContentItem::mouseEntered(const pf::ui::Event&) {
    shareitems::showPointerOver(view().get(), true);
}

void ShareContentItem::mouseExited(const pf::ui::Event&) {
    shareitems::showPointerOver(view().get(), false);
}

void ShareContentItem::mouseDown(const pf::ui::Event& event) {
    auto self = shared_from_this(); // the callback may reload the list that holds this item
    CollectionViewItem::mouseDown(event);
    // Leaves before the screens are queried unless this is the second press of a double click and
    // someone listens.
    if (event.clickCount != 2 || !chooseScreenIDBlock) return;
    const auto screens = pf::ui::Screen::screens();
    if (index < 0 || index >= static_cast<int>(screens.size())) return; // that screen is gone
    // What goes out is the display's id, not the list position. With two screens, index 1 gives
    // the second screen's id, while index 2 has already returned above. The list must therefore
    // keep the order of Screen::screens().
    chooseScreenIDBlock(static_cast<std::int32_t>(screens[static_cast<std::size_t>(index)]->displayId()));
}

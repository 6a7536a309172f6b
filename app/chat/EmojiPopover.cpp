// The emoji grid's nib and its item, the emoji list read from the bundle's "chatEmojis.plist"
// (none when it is missing or not a list of texts), and a click passed to the chat listeners.
#include "app/chat/EmojiPopover.h"

#include <utility>

#include "app/chat/HSManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Storyboard.h"

namespace {

// viewDidLoad registers the cell's maker under this name and itemFor asks for cells by it, so both
// must use the same one.
constexpr const char* kItem = "EmojiItem";
const pf::ui::Rect kBounds{0, 0, 280, 180};

} // namespace

std::shared_ptr<EmojiItem> EmojiItem::create() {
    return std::shared_ptr<EmojiItem>(new EmojiItem());
}

// m_emojiLb holds the label weakly and does not keep it alive: emojiLb() gives null before this
// has run and again once the label is gone.
void EmojiItem::loadView() {
    auto root = pf::ui::View::create({0, 0, 30, 30});
    auto label = pf::ui::TextField::create({0, 0, 30, 30});
    label->setIdentifier("emojiLb");
    label->setEditable(false);
    label->setBordered(false);
    root->addSubview(label);
    m_emojiLb = label;
    textField = label;
    setView(root);
}

std::shared_ptr<EmojiPopover> EmojiPopover::create(std::shared_ptr<HSManager> hub) {
    return std::shared_ptr<EmojiPopover>(new EmojiPopover(std::move(hub)));
}

EmojiPopover::EmojiPopover(std::shared_ptr<HSManager> hub)
    : pf::ui::ViewController(kNibName), m_hub(std::move(hub)) {}

// The constructor hands its base only kNibName, so this must have run before a popover loads its
// view. The function registered here fills the owner's weak references only when the owner is an
// EmojiPopover; for another owner the views are built and returned unwired.
void EmojiPopover::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        auto root = pf::ui::View::create(kBounds);
        auto scroll = pf::ui::ScrollView::create(kBounds);
        scroll->setIdentifier("scr");
        auto grid = pf::ui::CollectionView::create(kBounds);
        grid->setIdentifier("collectionView");
        // The 30 by 30 cell matches the root and label made in EmojiItem::loadView; change them
        // together.
        grid->setLayout({{30, 30}, 4, 4, {}});
        grid->setSelectable(true);
        scroll->setDocumentView(grid);
        root->addSubview(scroll);
        if (auto* popover = dynamic_cast<EmojiPopover*>(&owner)) {
            popover->m_scr = scroll;
            popover->m_collectionView = grid;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{root};
    });
}

// No value means no bundle, no file, a failed read or a root that is not an array. An array
// without texts gives an empty list instead.
std::optional<std::vector<std::string>> EmojiPopover::defaultEmoticons() {
    auto bundle = pf::Bundle::main();
    auto path = bundle ? bundle->pathForResource("chatEmojis", "plist") : std::nullopt;
    if (!path) return std::nullopt;
    auto read = pf::PropertyList::readFile(*path);
    if (!read.ok()) return std::nullopt;
    const pf::Array* array = read.value().asArray();
    if (!array) return std::nullopt;
    // Entries that are not texts are skipped, so later ones move up: from a text, a number and a
    // text, the third entry gets index 1.
    std::vector<std::string> texts;
    for (const pf::Value& value : *array)
        if (const std::string* text = value.asString()) texts.push_back(*text);
    return texts;
}

// Splits at the last dot: "a.b.plist" is looked up as "a.b" of type "plist", and a name without a
// dot gets an empty type.
std::optional<std::string> EmojiPopover::bundleFile(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    const std::string name = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string type = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    auto bundle = pf::Bundle::main();
    auto path = bundle ? bundle->pathForResource(name, type) : std::nullopt;
    if (!path) return std::nullopt;
    return path->string();
}

void EmojiPopover::viewDidLoad() {
    ViewController::viewDidLoad();
    // Needs a shared_ptr to own the popover already, which create() sees to.
    auto self = std::static_pointer_cast<EmojiPopover>(shared_from_this());
    // Filled before reloadData, since numberOfItems and itemFor read it; without a list the grid
    // has no items.
    m_emojiPackages = defaultEmoticons().value_or(std::vector<std::string>{});
    if (auto grid = collectionView()) {
        grid->setDelegate(self);
        grid->setDataSource(self);
        grid->registerItem(kItem, [] { return EmojiItem::create(); });
        grid->reloadData();
    }
}

int EmojiPopover::numberOfItems(pf::ui::CollectionView&, int) {
    return static_cast<int>(m_emojiPackages.size());
}

std::shared_ptr<pf::ui::CollectionViewItem> EmojiPopover::itemFor(pf::ui::CollectionView& view, pf::ui::IndexPath path) {
    // The view is asked for before the label, because m_emojiLb is set only in loadView.
    auto item = std::dynamic_pointer_cast<EmojiItem>(view.makeItem(kItem, path));
    if (!item) return nullptr;
    (void)item->view();
    if (auto label = item->emojiLb(); label && path.item >= 0 && path.item < static_cast<int>(m_emojiPackages.size()))
        label->setStringValue(m_emojiPackages[static_cast<std::size_t>(path.item)]);
    return item;
}

void EmojiPopover::didSelect(pf::ui::CollectionView& view, const std::set<pf::ui::IndexPath>& paths) {
    if (paths.empty()) return;
    // The set is ordered, so this is its lowest path; further ones are ignored.
    const int index = paths.begin()->item;
    if (index < 0 || index >= static_cast<int>(m_emojiPackages.size())) return;
    // The listeners are told later, from the main queue, so the block carries its own copy of the
    // text and needs neither the popover nor its list.
    const std::string emoji = m_emojiPackages[static_cast<std::size_t>(index)];
    if (m_hub) m_hub->delegates().send([emoji](HSDelegate& listener) { listener.emojiStr(emoji); });
    view.reloadData();
}

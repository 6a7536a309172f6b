// GeneralCell: its nib, the two buttons' actions by row type, and the hover look.
#include "app/widgets/GeneralCell.h"

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TrackingArea.h"

namespace {

// Makes the rows of the drop-down lists and turns clicks on them into callbacks. The nib function
// creates a row and lets buildRow add the subviews, keep weak outlets to them and subscribe to
// both buttons. A list then sets the type, the payload and the callbacks, and a click on the
// choose button runs the one callback that the type selects. Pointer entry and exit change only
// the background and the delete button.
constexpr double kRowWidth = 200; // the table gives the row its column's width
constexpr double kRowHeight = 32;
const pf::ui::Color kHoverBackground = pf::ui::Color::rgb255(255, 251, 230);

} // namespace

std::shared_ptr<GeneralCell> GeneralCell::create(pf::ui::Rect frame) {
    return std::shared_ptr<GeneralCell>(new GeneralCell(frame));
}

void GeneralCell::registerNib() {
    pf::ui::Nib::registerNib(kIdentifier, [](pf::ui::Responder&) {
        auto cell = create({0, 0, kRowWidth, kRowHeight});
        // Runs after create() has put the row in a shared pointer, because the weak references
        // taken in buildRow need one; the constructor could not do this work.
        cell->buildRow();
        return std::vector<std::shared_ptr<pf::ui::Responder>>{cell};
    });
}

void GeneralCell::buildRow() {
    using namespace pf::ui;
    const double width = frame().width();
    auto mark = ImageView::create({8, 8, 16, 16});
    mark->setIdentifier("selectImg");
    mark->setImageNamed(kMarkImage);
    mark->setHidden(true);
    addSubview(mark);
    // At the default width of 200 the text spans 30 to 168 and the delete button 172 to 192, which
    // leaves 4 points between them and 8 at the right edge.
    auto text = TextField::label("", {30, 7, width - 62, 18});
    text->setIdentifier("valueLb");
    text->setAutoresizingMask(autoresizeWidth);
    addSubview(text);
    // The choose button lies over the whole row, under the delete button only.
    auto choose = Button::create(bounds());
    choose->setIdentifier("chooseBtn");
    choose->setBordered(false);
    choose->setAutoresizingMask(autoresizeWidth | autoresizeHeight);
    addSubview(choose);
    auto remove = Button::create({width - 28, 6, 20, 20});
    remove->setIdentifier("deleteBtn");
    remove->setBordered(false);
    remove->setImage(Image::named("delete"));
    remove->setAlternateImage(Image::named("delete_hover"));
    // Only the left margin stretches, so the button keeps its distance from the right edge when
    // the row widens.
    remove->setAutoresizingMask(autoresizeMinXMargin);
    remove->setHidden(true);
    addSubview(remove);
    m_selectImg = mark;
    m_valueLb = text;
    m_chooseBtn = choose;
    m_deleteBtn = remove;
    // The closure holds the row weakly, since the row owns the button and keeps the subscription;
    // a strong capture would close a cycle.
    m_chooseClicks = choose->clickEvents().subscribe([weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->chooseBtnAction();
    });
    m_deleteClicks = remove->clickEvents().subscribe([weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->removeAction();
    });
}

void GeneralCell::chooseBtnAction() {
    auto self = shared_from_this(); // a callback may hide or reload the list that holds the row
    switch (m_type) {
    case GeneralTableViewTypes::language:
    case GeneralTableViewTypes::historyNumber:
        // The callback is copied before the call, so it stays intact if the list refills this row
        // and replaces the member meanwhile. The text is read from the label at click time, not
        // stored separately.
        if (auto block = chooseBlock) {
            auto text = valueLb();
            block(text ? text->stringValue() : std::string());
        }
        break;
    case GeneralTableViewTypes::camera:
    case GeneralTableViewTypes::microphone:
    case GeneralTableViewTypes::speaker:
        if (auto block = chooseDevice) block(m_device);
        break;
    case GeneralTableViewTypes::serverLine:
        if (auto block = chooseServerInfo) block(m_serverInfo);
        break;
    }
}

void GeneralCell::removeAction() {
    // Deleting can reload the list and drop this row, so the row holds itself until the callback
    // returns.
    auto self = shared_from_this();
    if (auto block = deleteBlock) block();
}

void GeneralCell::updateTrackingAreas() {
    View::updateTrackingAreas();
    // Without the removal, each update would leave another area behind, with outdated bounds. The
    // first call has none to remove.
    if (m_area) removeTrackingArea(m_area);
    m_area = pf::ui::TrackingArea::create(bounds(), pf::ui::trackingMouseEnteredAndExited |
                                                        pf::ui::trackingActiveAlways);
    addTrackingArea(m_area);
}

void GeneralCell::mouseEntered(const pf::ui::Event& event) {
    View::mouseEntered(event);
    ensureLayer().setBackgroundColor(kHoverBackground);
    if (auto button = deleteBtn(); button && !m_hideBtn) button->setHidden(false);
}

void GeneralCell::mouseExited(const pf::ui::Event& event) {
    View::mouseExited(event);
    ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    // With m_hideBtn set, neither entry nor exit touches the button, so its visibility stays as
    // the list left it.
    if (auto button = deleteBtn(); button && !m_hideBtn) button->setHidden(true);
}

void GeneralCell::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
}

pf::ui::AutomationProperties GeneralCell::automationProperties() const {
    auto p = View::automationProperties();
    p.add("type", static_cast<int>(m_type));
    p.add("hide delete button", m_hideBtn);
    // Rows that were never given a device leave this entry out.
    if (m_device) p.add("device id", static_cast<double>(m_device->id));
    return p;
}

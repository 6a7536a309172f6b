// DevicesCell: its nib, its action and its hover look.
#include "app/call/DevicesCell.h"

#include "app/call/DevicePickerLayout.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TrackingArea.h"

std::shared_ptr<DevicesCell> DevicesCell::create(pf::ui::Rect frame) {
    return std::shared_ptr<DevicesCell>(new DevicesCell(frame));
}

// The owner is ignored: the cell is itself the nib's top-level object, and each load makes a new
// one. buildRow runs after create because it needs a cell that a shared pointer already holds.
void DevicesCell::registerNib() {
    pf::ui::Nib::registerNib(kIdentifier, [](pf::ui::Responder&) {
        auto cell = create({0, 0, devicepicker::kMinimumWidth, devicepicker::kRowHeight});
        cell->buildRow();
        return std::vector<std::shared_ptr<pf::ui::Responder>>{cell};
    });
}

// Meant to run once for a cell: a second call would add another set of subviews on top of the
// first and point the outlets at the new ones.
void DevicesCell::buildRow() {
    using namespace pf::ui;
    const double width = frame().width();
    // Centred in the 32-point row: (32 - 16) / 2 = 8. The mark ends at 28, which leaves 6 points
    // before the name at 34.
    auto mark = ImageView::create({12, 8, 16, 16});
    mark->setIdentifier("chooseImg");
    addSubview(mark);
    auto name = TextField::label("", {34, 7, width - 46, 18});
    name->setIdentifier("deviceName");
    name->setAutoresizingMask(autoresizeWidth);
    addSubview(name);
    // Added last, so it lies above the mark and the name and receives clicks anywhere on the row.
    auto button = Button::create(bounds());
    button->setIdentifier("chooseBtn");
    button->setBordered(false);
    button->setAutoresizingMask(autoresizeWidth | autoresizeHeight);
    addSubview(button);
    m_chooseImg = mark;
    m_deviceName = name;
    m_chooseBtn = button;
    // The cell holds the subscription, so the handler refers back to the cell only weakly.
    m_clicks = button->clickEvents().subscribe([weak = pf::weakSelf(this)] {
        if (auto self = weak.lock()) self->chooseAction();
    });
}

void DevicesCell::chooseAction() {
    auto self = shared_from_this(); // the callback hides the picker that holds the row
    // The copy keeps the function alive while it runs, even if the row is refilled meanwhile and
    // gets a new `chooseBlock`. A row whose number was never set reports 0.
    if (auto block = chooseBlock) block(m_deviceID);
}

// Removing the previous area before adding the new one leaves the row with a single area of its
// own, matching its present size.
void DevicesCell::updateTrackingAreas() {
    View::updateTrackingAreas();
    if (m_area) removeTrackingArea(m_area);
    m_area = pf::ui::TrackingArea::create(bounds(), pf::ui::trackingMouseEnteredAndExited |
                                                        pf::ui::trackingActiveAlways);
    addTrackingArea(m_area);
}

void DevicesCell::mouseEntered(const pf::ui::Event& event) {
    View::mouseEntered(event);
    ensureLayer().setBackgroundColor(devicepicker::kHoverBackground);
}

void DevicesCell::mouseExited(const pf::ui::Event& event) {
    View::mouseExited(event);
    ensureLayer().setBackgroundColor(pf::ui::Color::clear());
}

// A double holds every 32-bit unsigned value exactly, so the device number is reported without
// rounding.
pf::ui::AutomationProperties DevicesCell::automationProperties() const {
    auto p = View::automationProperties();
    p.add("device id", static_cast<double>(m_deviceID));
    return p;
}

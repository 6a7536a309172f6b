// DevicesButtonView: its nib, the settings link and its hover look.
#include "app/call/DevicesButtonView.h"

#include "app/call/CallTexts.h"
#include "app/call/DeviceChooserSeam.h"
#include "app/call/DevicePickerLayout.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

// The content is loaded only once a shared pointer holds the row, because the nib's code takes a
// weak pointer to the row for its click handler.
std::shared_ptr<DevicesButtonView> DevicesButtonView::create(pf::ui::Rect frame) {
    std::shared_ptr<DevicesButtonView> row(new DevicesButtonView(frame));
    row->loadContent();
    return row;
}

void DevicesButtonView::registerNib() {
    pf::ui::Nib::registerNib("DevicesButtonView", [](pf::ui::Responder& owner) {
        using namespace pf::ui;
        auto* row = dynamic_cast<DevicesButtonView*>(&owner);
        // Another kind of owner still gets the content, at the default row size, but no outlet is
        // set and no click is connected.
        const Rect bounds =
            row ? row->bounds() : Rect{0, 0, devicepicker::kMinimumWidth, devicepicker::kRowHeight};
        auto content = View::create(bounds);
        // The 46 points are the left inset of 34 plus 12 on the right, so a row 205 wide has a
        // text 159 wide. The resizing mask keeps both insets when the row grows.
        auto text = TextField::label("", {34, 7, bounds.width() - 46, 18});
        text->setIdentifier("deviceName");
        text->setAutoresizingMask(autoresizeWidth);
        content->addSubview(text);
        // The whole row takes the click.
        auto button = Button::create(content->bounds());
        button->setIdentifier("settingsBtn");
        button->setBordered(false);
        button->setAutoresizingMask(autoresizeWidth | autoresizeHeight);
        content->addSubview(button);
        if (row) {
            row->m_deviceName = text;
            // The row owns this subscription, and a strong pointer to the row in the handler would
            // make a cycle. When the row goes, the subscription member goes with it.
            row->m_clicks = button->clickEvents().subscribe([weak = pf::weakSelf(row)] {
                if (auto self = weak.lock()) self->chooseAction();
            });
        }
        return std::vector<std::shared_ptr<Responder>>{content};
    });
}

void DevicesButtonView::chooseAction() {
    // Keeps the row alive to the end of the method, even if showing the settings window or running
    // `chooseBlock` drops the last other reference to it.
    auto self = shared_from_this();
    auto settings = seam::content<DeviceChooserSeam>(windowCenter::Window::settingWindow,
                                                     "DevicesButtonView.chooseAction");
    if (!settings) return;
    auto text = deviceName();
    const bool audio = (text ? text->stringValue() : std::string()) == callTexts::text("audioSet");
    // The page is chosen before the window is brought forward, so the window comes up with the
    // right page already requested. If the window controller or its window is missing, the page is
    // still chosen and `chooseBlock` still runs.
    settings->chooseButton(audio);
    if (auto controller = windowCenter::shared().settingWindow())
        if (auto window = controller.value()->window()) {
            window->makeKeyAndOrderFront();
            window->center();
        }
    // Called through a copy, so the callback may replace or clear `chooseBlock` without destroying
    // the function that is running.
    if (auto block = chooseBlock) block();
}

// An area is made for the bounds of the moment and has to be replaced when they change. The old
// one is removed first; left in place, it would go on reporting the pointer for the former bounds.
void DevicesButtonView::updateTrackingAreas() {
    NibView::updateTrackingAreas();
    if (m_area) removeTrackingArea(m_area);
    m_area = pf::ui::TrackingArea::create(bounds(), pf::ui::trackingMouseEnteredAndExited |
                                                        pf::ui::trackingActiveAlways);
    addTrackingArea(m_area);
}

void DevicesButtonView::mouseEntered(const pf::ui::Event& event) {
    NibView::mouseEntered(event);
    ensureLayer().setBackgroundColor(devicepicker::kHoverBackground);
}

void DevicesButtonView::mouseExited(const pf::ui::Event& event) {
    NibView::mouseExited(event);
    ensureLayer().setBackgroundColor(pf::ui::Color::clear());
}

// Only the content is sized here; the text and the button inside it follow through their resizing
// masks. Before the nib is loaded there is no content and nothing to place.
void DevicesButtonView::layout() {
    NibView::layout();
    if (auto content = view()) content->setFrame(bounds());
}

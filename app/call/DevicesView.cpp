// DevicesView: its nib, the reload of both lists with the panel's size, and the rows.
#include "app/call/DevicesView.h"

#include "app/bridge/kpsdk.h"
#include "app/call/CallTexts.h"
#include "app/call/DevicePickerLayout.h"
#include "app/call/DevicesButtonView.h"
#include "app/call/DevicesCell.h"
#include "app/widgets/DeviceDisplayName.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"

namespace {

// Top to bottom: margin, microphone heading, gap, speaker heading, gap, settings row; with the
// two lists the panel is these 92 points taller than its rows.
constexpr double kTop = 8, kHeading = 20, kGap = 4, kBeforeRow = 8;
// The sum is 8 + 20 + 4 + 20 + 8 + 32: the top margin, a heading, the gap, a heading, the space
// before the settings row, and that row. It must change together with the constants above, the row
// height and the steps in placeSubviews, or the panel's height no longer fits its content.
constexpr int kFixedHeight = 92;

} // namespace

// loadContent has to wait until `picker` holds the object: makeList calls shared_from_this on it,
// which fails while no shared pointer owns the panel.
std::shared_ptr<DevicesView> DevicesView::create(pf::ui::Rect frame) {
    std::shared_ptr<DevicesView> picker(new DevicesView(frame));
    picker->loadContent();
    return picker;
}

void DevicesView::registerNib() {
    pf::ui::Nib::registerNib("DevicesView", [](pf::ui::Responder& owner) {
        auto* picker = dynamic_cast<DevicesView*>(&owner);
        auto content = pf::ui::View::create(picker ? picker->bounds() : pf::ui::Rect{});
        // The lists need the picker as their data source and delegate, so any other owner gets
        // just an empty content view.
        if (!picker) return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
        auto micHeading = devicepicker::makeHeading("chooseMicLb");
        auto mics = devicepicker::makeList(*picker, "micScroll", "micTab");
        auto speakerHeading = devicepicker::makeHeading("chooseSpeakerLb");
        auto speakers = devicepicker::makeList(*picker, "cameraScroll", "cameraTab");
        auto settingsRow =
            DevicesButtonView::create({0, 0, devicepicker::kMinimumWidth, devicepicker::kRowHeight});
        settingsRow->setIdentifier("audioView");
        // Adding the views to the content is what keeps them alive: the outlets below are weak,
        // and the local pointers end with this function. The order here does not decide the
        // positions, which placeSubviews sets.
        for (const auto& view : std::initializer_list<std::shared_ptr<pf::ui::View>>{
                 micHeading, mics.scroll, speakerHeading, speakers.scroll, settingsRow})
            content->addSubview(view);
        picker->m_chooseMicLb = micHeading;
        picker->m_chooseSpeakerLb = speakerHeading;
        picker->m_micTab = mics.table;
        picker->m_cameraTab = speakers.table;
        picker->m_micTabConstraint = mics.height;
        picker->m_cameraTabConstraint = speakers.height;
        picker->m_micScroll = mics.scroll;
        picker->m_cameraScroll = speakers.scroll;
        picker->m_audioView = settingsRow;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// The order matters: the devices are fetched first, the sizes and constraints follow from them,
// placeSubviews reads those constraints, and only then do the tables ask for rows. The host reads
// viewWidth and viewHeight after this returns.
void DevicesView::reloadData(KPDeviceType) {
    m_audioCapture.clear();
    m_audioPlayback.clear();
    if (auto row = audioView())
        if (auto text = row->deviceName()) text->setStringValue(callTexts::text("audioSet"));
    m_audioCapture = kpsdk::shared().kp_getDevices(KPDeviceType::microphone);
    m_audioPlayback = kpsdk::shared().kp_getDevices(KPDeviceType::speaker);

    std::vector<std::string> names;
    // A missing device or one without a name counts as an empty name, so it cannot widen the
    // panel, though it still takes up a row in the height.
    for (const auto* list : {&m_audioCapture, &m_audioPlayback})
        for (const auto& device : *list)
            names.push_back(device ? device->name.value_or(std::string()) : std::string());
    m_viewWidth = devicepicker::pickerWidth(names);
    const int mics = static_cast<int>(m_audioCapture.size());
    const int speakers = static_cast<int>(m_audioPlayback.size());
    // Two microphones and three speakers give 5 x 32 + 92 = 252. With no devices at all the panel
    // is 92 points high, just its headings and settings row.
    m_viewHeight = (mics + speakers) * static_cast<int>(devicepicker::kRowHeight) + kFixedHeight;
    // The constants, here 64 for two microphones, also serve as the stored list heights:
    // placeSubviews reads them back, now and at each later layout.
    if (auto constraint = micTabConstraint()) constraint->setConstant(mics * devicepicker::kRowHeight);
    if (auto constraint = cameraTabConstraint()) constraint->setConstant(speakers * devicepicker::kRowHeight);

    // Placed at the width the host is about to give, so every row is made by the reload.
    placeSubviews(m_viewWidth);
    for (const auto& table : {micTab(), cameraTab()})
        if (table) {
            // The table is sized again after the reload, because the sizing inside placeSubviews
            // happened before the new rows were read.
            table->reloadData();
            table->sizeToFit();
        }
    for (const auto& scroll : {micScroll(), cameraScroll()})
        if (scroll) scroll->setBorderType(pf::ui::BorderType::noBorder);
}

int DevicesView::numberOfRows(pf::ui::TableView& table) {
    // Tables are told apart by address, not by identifier. Once the microphone table is gone,
    // every table counts as the speakers'.
    const bool mics = &table == micTab().get();
    return static_cast<int>((mics ? m_audioCapture : m_audioPlayback).size());
}

double DevicesView::heightOfRow(pf::ui::TableView&, int) {
    return devicepicker::kRowHeight;
}

std::shared_ptr<pf::ui::View> DevicesView::viewFor(pf::ui::TableView& table, const std::string&, int row) {
    const bool mics = &table == micTab().get();
    const auto& list = mics ? m_audioCapture : m_audioPlayback;
    // The negative check comes before the cast to an unsigned index, which would turn -1 into a
    // huge number. A null entry in the list gets no cell, although numberOfRows counts it.
    if (row < 0 || row >= static_cast<int>(list.size()) || !list[static_cast<std::size_t>(row)])
        return nullptr;
    const KPDeviceType kind = mics ? KPDeviceType::microphone : KPDeviceType::speaker;
    const KPDevice& device = *list[static_cast<std::size_t>(row)];
    // May be null when the SDK reports no device in use; then no row of this kind is marked.
    auto current = kpsdk::shared().kp_getDevice(kind);
    // The cell may have served another row before, so everything that varies is set again below:
    // name, mark, callback and number. That is why the mark is set to null explicitly for a device
    // not in use.
    auto cell = std::dynamic_pointer_cast<DevicesCell>(table.makeView(DevicesCell::kIdentifier, this));
    if (!cell) return nullptr;
    if (auto name = cell->deviceName()) name->setStringValue(deviceDisplayName(kind, device));
    if (auto mark = cell->chooseImg())
        mark->setImage(current && current->id == device.id ? pf::ui::Image::named("deviceChoose") : nullptr);
    // The row in use too: the SDK is asked again and the panel closes, as for any row.
    cell->chooseBlock = [weak = pf::weakSelf(this), kind](std::uint32_t id) {
        // `kind` is captured by value, so the switch works even if the panel has gone; only the
        // hiding needs the panel. The weak pointer avoids a cycle, since the panel's views hold
        // the cell and the cell holds this callback. The marks are not moved here; they are worked
        // out again when the rows are next made.
        kpsdk::shared().kp_setDevice(kind, id);
        if (auto self = weak.lock()) self->setHidden(true);
    };
    // The callback receives this number as its argument rather than capturing it, so the number
    // and the callback's `kind` must be set together for the same device.
    cell->setDeviceID(device.id);
    return cell;
}

// Uses the width the panel really has, while reloadData places at viewWidth; the two agree once
// the host has applied that size.
void DevicesView::layout() {
    NibView::layout();
    if (auto content = view()) content->setFrame(bounds());
    placeSubviews(bounds().width());
}

// Traced for two microphones and three speakers: the first heading is at 8, its list runs from 28
// to 92, the second heading is at 96, its list runs from 116 to 212, and the settings row from 220
// to 252, which is exactly viewHeight.
void DevicesView::placeSubviews(double width) {
    // Without the constraint, as before the nib is loaded, the list counts as 0 high and what
    // follows moves up.
    const double micHeight = micTabConstraint() ? micTabConstraint()->constant() : 0;
    const double speakerHeight = cameraTabConstraint() ? cameraTabConstraint()->constant() : 0;
    double y = kTop;
    // The heading is inset 12 points on each side, so at a width of 205 it is 181 wide.
    if (auto heading = chooseMicLb()) heading->setFrame({12, y, width - 24, kHeading});
    y = devicepicker::placeList(micScroll().get(), micTab().get(), y + kHeading, width, micHeight) + kGap;
    if (auto heading = chooseSpeakerLb()) heading->setFrame({12, y, width - 24, kHeading});
    y = devicepicker::placeList(cameraScroll().get(), cameraTab().get(), y + kHeading, width, speakerHeight);
    if (auto row = audioView()) row->setFrame({0, y + kBeforeRow, width, devicepicker::kRowHeight});
}

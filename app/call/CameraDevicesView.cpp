// CameraDevicesView: its nib, the reload of the cameras with the panel's size, and the rows.
#include "app/call/CameraDevicesView.h"

#include "app/bridge/kpsdk.h"
#include "app/call/CallTexts.h"
#include "app/call/DevicePickerLayout.h"
#include "app/call/DevicesButtonView.h"
#include "app/call/DevicesCell.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"

namespace {

// Top to bottom: margin, heading, gap, list, settings row; the panel is these 64 points taller
// than its rows.
constexpr double kTop = 8, kHeading = 20, kGap = 4;
// The sum is 8 + 20 + 4 for margin, heading and gap, plus 32 for the settings row. A change to any
// of these, or to the row height, has to be carried over here.
constexpr int kFixedHeight = 64;

} // namespace

// Loading is a separate step after construction because weak references to the picker can be taken
// only once a shared_ptr owns it.
std::shared_ptr<CameraDevicesView> CameraDevicesView::create(pf::ui::Rect frame) {
    std::shared_ptr<CameraDevicesView> picker(new CameraDevicesView(frame));
    picker->loadContent();
    return picker;
}

void CameraDevicesView::registerNib() {
    // An owner of another type gets an empty content view, with no outlets to fill.
    pf::ui::Nib::registerNib("CameraDevicesView", [](pf::ui::Responder& owner) {
        auto* picker = dynamic_cast<CameraDevicesView*>(&owner);
        auto content = pf::ui::View::create(picker ? picker->bounds() : pf::ui::Rect{});
        if (!picker) return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
        auto heading = devicepicker::makeHeading("chooseCameraLb");
        auto cameras = devicepicker::makeList(*picker, "micScroll", "cameraTab");
        auto settingsRow =
            DevicesButtonView::create({0, 0, devicepicker::kMinimumWidth, devicepicker::kRowHeight});
        settingsRow->setIdentifier("videoView");
        for (const auto& view :
             std::initializer_list<std::shared_ptr<pf::ui::View>>{heading, cameras.scroll, settingsRow})
            content->addSubview(view);
        // The outlets are weak: the views live on through the content view they were just added
        // to.
        picker->m_chooseCameraLb = heading;
        picker->m_cameraTab = cameras.table;
        picker->m_cameraTabConstraint = cameras.height;
        picker->m_micScroll = cameras.scroll;
        picker->m_videoView = settingsRow;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void CameraDevicesView::reloadData(KPDeviceType) {
    m_videoCapture.clear();
    if (auto row = videoView())
        if (auto text = row->deviceName()) text->setStringValue(callTexts::text("videoSet"));
    m_videoCapture = kpsdk::shared().kp_getDevices(KPDeviceType::camera);

    // A null device adds an empty name instead of being skipped, so names and rows stay equal in
    // number.
    std::vector<std::string> names;
    for (const auto& device : m_videoCapture)
        names.push_back(device ? device->name.value_or(std::string()) : std::string());
    m_viewWidth = devicepicker::pickerWidth(names);
    const int cameras = static_cast<int>(m_videoCapture.size());
    // Two cameras give 2 x 32 + 64 = 128, with a list height of 64. With no camera the panel is 64
    // high and the list 0.
    m_viewHeight = cameras * static_cast<int>(devicepicker::kRowHeight) + kFixedHeight;
    // Must come before placeSubviews(), which reads the list's height back from this constraint.
    if (auto constraint = cameraTabConstraint()) constraint->setConstant(cameras * devicepicker::kRowHeight);

    // Placed at the width the host is about to give, so every row is made by the reload.
    placeSubviews(m_viewWidth);
    auto table = cameraTab();
    if (table) table->reloadData();
    if (auto scroll = micScroll()) scroll->setBorderType(pf::ui::BorderType::noBorder);
    if (table) table->sizeToFit();
}

int CameraDevicesView::numberOfRows(pf::ui::TableView&) {
    return static_cast<int>(m_videoCapture.size());
}

double CameraDevicesView::heightOfRow(pf::ui::TableView&, int) {
    return devicepicker::kRowHeight;
}

// Builds the row from the device list of the last reload, but asks the SDK for the camera in use,
// so the mark can be newer than the list.
std::shared_ptr<pf::ui::View> CameraDevicesView::viewFor(pf::ui::TableView& table, const std::string&,
                                                         int row) {
    // A null device still counts in numberOfRows(), so its row keeps its height and stays without
    // a view.
    if (row < 0 || row >= static_cast<int>(m_videoCapture.size()) ||
        !m_videoCapture[static_cast<std::size_t>(row)])
        return nullptr;
    const KPDevice& device = *m_videoCapture[static_cast<std::size_t>(row)];
    auto current = kpsdk::shared().kp_getDevice(KPDeviceType::camera);
    auto cell = std::dynamic_pointer_cast<DevicesCell>(table.makeView(DevicesCell::kIdentifier, this));
    if (!cell) return nullptr;
    if (auto name = cell->deviceName()) name->setStringValue(device.name.value_or(std::string()));
    // The image is set in both cases: null clears a mark the cell may still carry from another
    // row. When no camera is in use, no row is marked.
    if (auto mark = cell->chooseImg())
        mark->setImage(current && current->id == device.id ? pf::ui::Image::named("deviceChoose") : nullptr);
    // The camera in use too: the SDK is asked again and the panel closes, as for any row.
    cell->chooseBlock = [weak = pf::weakSelf(this)](std::uint32_t id) {
        // The switch does not depend on the panel: it goes to the SDK even if the picker is gone,
        // and only the hiding needs the picker alive.
        kpsdk::shared().kp_setDevice(KPDeviceType::camera, id);
        if (auto self = weak.lock()) self->setHidden(true);
    };
    cell->setDeviceID(device.id);
    return cell;
}

void CameraDevicesView::layout() {
    NibView::layout();
    if (auto content = view()) content->setFrame(bounds());
    // Here the width is the one the host really gave, which replaces the placement reloadData()
    // made with m_viewWidth.
    placeSubviews(bounds().width());
}

void CameraDevicesView::placeSubviews(double width) {
    // Without the constraint the list counts as 0 high and the settings row moves up beneath the
    // heading.
    const double listHeight = cameraTabConstraint() ? cameraTabConstraint()->constant() : 0;
    // Inset by 12 on both sides: at a width of 200 the heading is 176 wide.
    if (auto heading = chooseCameraLb()) heading->setFrame({12, kTop, width - 24, kHeading});
    // The list starts at 8 + 20 + 4 = 32, and the settings row goes at the y that placeList()
    // returns, so it follows the list as cameras come and go.
    double y = devicepicker::placeList(micScroll().get(), cameraTab().get(), kTop + kHeading + kGap, width,
                                       listHeight);
    if (auto row = videoView()) row->setFrame({0, y, width, devicepicker::kRowHeight});
}

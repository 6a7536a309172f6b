// PreviewVC: the camera page's controls, the preview's on and off points, the camera list and
// the high-frame-rate switch.
#include "app/home/PreviewVC.h"

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/UiNotifications.h"

namespace {

// Page size and positions in points. The camera row's y is used twice: loadView places the box
// there, and toggleCameraList hangs the open list from the same edge.
constexpr double kWidth = 580;
constexpr double kHeight = 520;
constexpr double kBoxX = 160;
constexpr double kBoxWidth = 240;
constexpr double kCameraRowY = 440;
const pf::ui::Rect kPreviewFrame{160, 150, 320, 240};

// A missing device and a device without a name both give an empty string, so the label is cleared
// instead of keeping an earlier camera's name.
std::string cameraName(const std::shared_ptr<KPDevice>& device) {
    return device && device->name ? *device->name : std::string();
}

} // namespace

std::shared_ptr<PreviewVC> PreviewVC::create() {
    return std::shared_ptr<PreviewVC>(new PreviewVC());
}

void PreviewVC::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("previewPage");
    auto caption = dialogParts::label("chooseCameraLb", {32, kCameraRowY + 6, 120, 20});
    auto box = pf::ui::View::create({kBoxX, kCameraRowY, kBoxWidth, 32});
    box->setIdentifier("chooseCameraView");
    auto value = dialogParts::label("cameraValue", {8, 6, kBoxWidth - 40, 20});
    // The button ends 6 points before the box's right edge: 240 - 30 + 24 = 234.
    auto open = QNSTAnswerButton::create({kBoxWidth - 30, 4, 24, 24});
    open->setIdentifier("showCameraBtn");
    open->setImage(pf::ui::Image::named("deviceChoose"));
    open->setNormalImage(pf::ui::Image::named("deviceChoose"));
    box->addSubview(value);
    box->addSubview(open);
    // y grows upwards here: the preview's top edge is 150 + 240 = 390, so this caption at 398
    // stands above the picture.
    auto previewCaption = dialogParts::label("preViewLb", {32, kPreviewFrame.maxY() + 8, 300, 20});
    auto placeholder = pf::ui::View::create(kPreviewFrame);
    placeholder->setIdentifier("preViewWindow");
    auto highFps = pf::ui::Button::create({kBoxX, 110, 300, 24});
    highFps->setIdentifier("highFpsBtn");
    highFps->setButtonType(pf::ui::ButtonType::switchButton);
    auto highFpsCaption = dialogParts::label("highFpsLb", {kBoxX, 80, 380, 20});
    for (const auto& view : std::initializer_list<std::shared_ptr<pf::ui::View>>{
             caption, box, previewCaption, placeholder, highFps, highFpsCaption})
        root->addSubview(view);
    // Last, so the open list lies over the preview.
    auto list = GeneralTableView::create({kBoxX, kCameraRowY, kBoxWidth, 0});
    list->setIdentifier("deviceView");
    list->setHidden(true);
    root->addSubview(list);
    // The height starts at 0 like the list's frame; toggleCameraList later gives both the same
    // value.
    auto height = pf::ui::LayoutConstraint::create(list, pf::ui::LayoutConstraint::Attribute::height, {},
                                                   pf::ui::LayoutConstraint::Attribute::none, 0);
    height->setIdentifier("deviceConstraint");
    list->addConstraint(height);
    // The outlets are weak. By now the root owns the views, directly or through the box, and the
    // list holds the constraint, so they outlive the local pointers.
    m_chooseCameraLb = caption;
    m_chooseCameraView = box;
    m_cameraValue = value;
    m_showCameraBtn = open;
    m_preViewLb = previewCaption;
    m_preViewWindow = placeholder;
    m_deviceView = list;
    m_deviceConstraint = height;
    m_highFpsBtn = highFps;
    m_highFpsLb = highFpsCaption;
    setView(root);
}

// Runs once the views of loadView exist. The handlers set up here hold the page weakly, so a
// notification, frame or choice that comes after its end does nothing, and no handler keeps the
// page alive.
void PreviewVC::viewDidLoad() {
    ViewController::viewDidLoad();
    auto weak = pf::weakSelf(this);
    auto& center = pf::NotificationCenter::defaultCenter();
    m_languageObserver = center.addObserver(kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
        if (auto self = weak.lock()) self->changeLanguage();
    });
    m_closeObserver = center.addObserver(pf::ui::kWindowWillCloseNotification, nullptr, [weak](const pf::Notification&) {
        if (auto self = weak.lock()) self->windowWillClose();
    });
    // Called directly for the first texts, because the observer only hears later changes.
    changeLanguage();
    if (auto box = chooseCameraView()) {
        // The layer is asked for before it is used: the next lines dereference it without a check.
        box->setWantsLayer(true);
        box->layer()->setBorderWidth(1);
        box->layer()->setBorderColor(pf::ui::Color::fromHex("0xd9d9d9"));
        box->layer()->setCornerRadius(2);
    }
    if (auto list = deviceView()) setAroundshadow(*list);
    bindControls();
    // A choice only updates the box here, its name and its button; this handler neither hides the
    // list nor hands the device to the SDK.
    if (auto list = deviceView())
        list->chooseDevice = [weak](const std::shared_ptr<KPDevice>& device) {
            auto self = weak.lock();
            if (!self) return;
            if (auto value = self->cameraValue()) value->setStringValue(cameraName(device));
            if (auto open = self->showCameraBtn()) open->setButtonState(QNSTAnswerButtonState::normal);
        };
}

void PreviewVC::bindControls() {
    auto weak = pf::weakSelf(this);
    // The subscription lasts as long as the page's dispose bag, not just while the page is
    // visible. Frames that arrive in between are turned away by m_isNeedRender in render.
    kpsdk::shared()
        .rx()
        .deliver()
        .subscribe([weak](const std::shared_ptr<KPFrame>& frame) {
            if (auto self = weak.lock()) self->render(frame);
        })
        .disposed(m_disposeBag);
    pf::rx::onTap(showCameraBtn(), weak, m_disposeBag, &PreviewVC::toggleCameraList);
    pf::rx::onTap(highFpsBtn(), weak, m_disposeBag, &PreviewVC::highFrameRateTapped);
}

void PreviewVC::render(const std::shared_ptr<KPFrame>& frame) {
    // Drawn now or dropped: the frame goes back to the engine when this returns.
    if (!m_isNeedRender || !frame) return;
    // A frame may come before the first layout pass, so the renderer is made on demand here too.
    ensureMtView().renderYUV420P(*frame);
}

// Makes the renderer at the first call and returns the same one afterwards. Its view becomes a
// sibling of the placeholder, directly below it, so the placeholder's frame can be copied without
// converting coordinates. Without a placeholder the renderer is still made, but its view is not
// put on the page.
HQHMTVC& PreviewVC::ensureMtView() {
    if (!m_mtView) {
        m_mtView = HQHMTVC::create();
        auto placeholder = preViewWindow();
        auto drawing = m_mtView->view();
        if (placeholder) {
            drawing->setFrame(placeholder->frame());
            view()->addSubview(drawing, pf::ui::View::Ordering::below, placeholder);
        }
    }
    return *m_mtView;
}

void PreviewVC::viewDidLayout() {
    ViewController::viewDidLayout();
    auto& renderer = ensureMtView();
    // The frame is copied at each pass, since ensureMtView sets it only when it makes the
    // renderer.
    if (auto placeholder = preViewWindow()) renderer.view()->setFrame(placeholder->frame());
}

// Name and switch are read afresh at each appearance, so a camera or setting changed elsewhere
// shows. The switch is only displayed here; storing and applying it belong to highFrameRateTapped.
void PreviewVC::viewDidAppear() {
    ViewController::viewDidAppear();
    if (auto value = cameraValue()) value->setStringValue(cameraName(kpsdk::shared().kp_getDevice(KPDeviceType::camera)));
    if (auto highFps = highFpsBtn()) highFps->setState(Parameter::getParameterWithBool(Parameter::enableHFR) ? 1 : 0);
    kpsdk::shared().kp_enablePreview(true);
    kpsdk::shared().enableDeliverFrame(true);
    // Set last: a frame delivered while the two calls above are still running is dropped by
    // render.
    m_isNeedRender = true;
}

void PreviewVC::viewWillDisappear() {
    ViewController::viewWillDisappear();
    stopPreview();
}

void PreviewVC::windowWillClose() {
    stopPreview();
}

// The common end for a disappearance and a window's closing. Both can happen for the same page,
// one after the other; the second run just sets the same values again.
void PreviewVC::stopPreview() {
    closeCameraList();
    // Cleared before the SDK is told to stop, so a frame delivered during the calls below is no
    // longer drawn.
    m_isNeedRender = false;
    kpsdk::shared().kp_enablePreview(false);
    kpsdk::shared().enableDeliverFrame(false);
}

void PreviewVC::mouseDown(const pf::ui::Event& event) {
    ViewController::mouseDown(event);
    closeCameraList();
}

// Opens a closed list and closes an open one; the contents and frame are renewed in both cases.
void PreviewVC::toggleCameraList() {
    auto list = deviceView();
    if (!list) return;
    list->setHidden(!list->isHidden());
    // The rows must be loaded before the height is worked out, because listArr() is counted below.
    // With 32-point rows, three cameras give 3 * 32 + 8 = 104: the frame starts at y = 440 - 104 =
    // 336 and its top stays at 440, the lower edge of the camera box. An empty list keeps a height
    // of 8.
    list->reloadData(GeneralTableViewTypes::camera);
    const double height = GeneralTableView::kRowHeight * double(list->listArr().size()) + 8;
    if (auto constraint = deviceConstraint()) constraint->setConstant(height);
    // No layout engine: the list's frame takes the constraint's height, hanging from the box.
    list->setFrame({kBoxX, kCameraRowY - height, kBoxWidth, height});
}

// Works the same when the list is already hidden. The button is reset along with it, so it does
// not go on showing an open list.
void PreviewVC::closeCameraList() {
    if (auto list = deviceView()) list->setHidden(true);
    if (auto open = showCameraBtn()) open->setButtonState(QNSTAnswerButtonState::normal);
}

void PreviewVC::highFrameRateTapped() {
    auto highFps = highFpsBtn();
    if (!highFps) return;
    // The button has already changed its state when the tap arrives.
    Parameter::saveParameterWithBool(highFps->state() == 1, Parameter::enableHFR);
    // The value is read back from the settings, so the SDK follows what is stored rather than the
    // button.
    kpsdk::shared().kp_enableHighFPS(Parameter::getParameterWithBool(Parameter::enableHFR));
}

// Runs at load and at each language change. The camera's name is no translated text and is left
// alone; outlets that are gone are skipped.
void PreviewVC::changeLanguage() {
    if (auto caption = chooseCameraLb()) caption->setStringValue(homeTexts::text("chooseCamera"));
    if (auto caption = preViewLb()) caption->setStringValue(homeTexts::text("videoFrequency"));
    if (auto highFps = highFpsBtn()) highFps->setTitle(homeTexts::text("highframerate"));
    if (auto caption = highFpsLb()) caption->setStringValue(homeTexts::text("hdPrompt"));
}

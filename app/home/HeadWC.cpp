// HeadWC: the avatar window's controls, the open panel, the reset and the upload.
#include "app/home/HeadWC.h"

#include <cmath>
#include <initializer_list>
#include <iostream>
#include <string>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/KPUtils.h"
#include "app/core/Notifications.h"
#include "app/core/StringExtensions.h"
#include "app/core/toolsFile.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace {

// The window's size in points; makeWindow places every control relative to these two values, with
// y counted from the bottom edge.
constexpr double kWidth = 360;
constexpr double kHeight = 400;

} // namespace

std::shared_ptr<HeadWC> HeadWC::create() {
    return std::shared_ptr<HeadWC>(new HeadWC());
}

// The notification and tap handlers reach this object through weak references, so one that fires
// while it is being destroyed finds nothing to call.
HeadWC::~HeadWC() {
    m_disposeBag = pf::rx::DisposeBag(); // the bindings end before the outlets' views go
    m_closeObserver.reset();
    m_languageObserver.reset();
}

// Builds the controls and records them in the weak outlets. Tap handlers are not attached here:
// allRxActions looks the buttons up through those outlets, so this has to run first.
std::shared_ptr<pf::ui::Window> HeadWC::makeWindow() {
    using dialogParts::ButtonRole;
    auto window = pf::ui::Window::create(
        {0, 0, kWidth, kHeight}, pf::ui::styleTitled | pf::ui::styleClosable | pf::ui::styleMiniaturizable);
    window->setIdentifier(kWindowName);
    auto content = window->contentView();
    auto title =
        dialogParts::label("upLoadTitle", {24, kHeight - 44, kWidth - 48, 24}, homeTexts::text("head_title"));
    const double side = kCaptureSize;
    // Centred across, 64 points below the top: x = (360 - 200) / 2 = 80 and y = 400 - 64 - 200 =
    // 136. That leaves the hint, which ends at 116, clear below it.
    auto picture = pf::ui::Button::create({(kWidth - side) / 2, kHeight - 64 - side, side, side});
    picture->setIdentifier("uploadImage");
    picture->setBordered(false);
    picture->setImage(pf::ui::Image::named(kPlaceholder));
    auto hint =
        dialogParts::label("uploadSizeLb", {24, 96, kWidth - 48, 20}, homeTexts::text("head_sizehint"));
    auto choose =
        dialogParts::button("openBtn", {24, 24, 96, 36}, ButtonRole::secondary, homeTexts::text("head_open"));
    // The three buttons share one row: open spans 24 to 120, cancel 128 to 224 and upload 240 to
    // 336, which keeps a margin of 24 on both sides.
    auto cancel = dialogParts::button("cancelBtn", {kWidth - 232, 24, 96, 36}, ButtonRole::secondary,
                                      homeTexts::text("head_cancel"));
    auto send = dialogParts::button("uploadBtn", {kWidth - 120, 24, 96, 36}, ButtonRole::primary,
                                    homeTexts::text("head_upload"));
    // The outlets below are weak, so after the locals go out of scope it is the content view that
    // keeps the controls alive. A control left out of this list would leave its outlet null.
    for (const std::shared_ptr<pf::ui::View>& view :
         std::initializer_list<std::shared_ptr<pf::ui::View>>{title, picture, hint, choose, cancel, send})
        content->addSubview(view);
    m_upLoadTitle = title;
    m_uploadImage = picture;
    m_uploadSizeLb = hint;
    m_openBtn = choose;
    m_cancelBtn = cancel;
    m_uploadBtn = send;
    return window;
}

void HeadWC::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    floatKeepingClose(*own);
    // This object owns the observer tokens, and its destructor releases them. A strong capture in
    // the handlers would keep it alive, and the destructor would not run.
    auto weak = pf::weakSelf(this);
    // The closing of any window of the application resets this one.
    m_closeObserver = pf::NotificationCenter::defaultCenter().addObserver(
        pf::ui::kWindowWillCloseNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->windowWillClose();
        });
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    centerWindow();
    allRxActions();
    if (auto button = openBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
    if (auto button = cancelBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
    setUploadState(QNSTAnswerButtonState::disabled);
}

// Fills m_disposeBag without emptying it first. windowDidLoad calls it once; another call would
// add a second set of bindings, and one tap would then run its action twice.
void HeadWC::allRxActions() {
    auto weak = pf::weakSelf(this);
    // The home window shows the outcome; this window only keeps the subscription.
    kpsdk::shared()
        .rx()
        .uploadUserImageComplete()
        .subscribe([](const std::string&) {})
        .disposed(m_disposeBag);
    pf::rx::onTap(openBtn(), weak, m_disposeBag, &HeadWC::open);
    pf::rx::onTap(cancelBtn(), weak, m_disposeBag, &HeadWC::cancel);
    pf::rx::onTap(uploadBtn(), weak, m_disposeBag, &HeadWC::upload);
}

void HeadWC::changeLanguage() {
    centerWindow();
}

// Starts the panel and leaves the result to panelDidEnd. With multiple selection off, the list
// holds at most one path, which is why only its front is used there.
void HeadWC::open() {
    auto panel = pf::ui::OpenPanel::create();
    panel->setAllowsMultipleSelection(false);
    panel->setCanChooseDirectories(false);
    panel->setCanChooseFiles(true);
    panel->setAllowedFileTypes({"png", "jpeg", "jpg"});
    panel->begin([weak = pf::weakSelf(this)](int response, const std::vector<std::filesystem::path>& paths) {
        if (auto self = weak.lock()) self->panelDidEnd(response, paths);
    });
    // The avatar window floats, so a panel at the normal level could open behind it.
    if (auto shown = panel->window()) shown->setLevel(pf::ui::levelFloating);
}

void HeadWC::panelDidEnd(int response, const std::vector<std::filesystem::path>& paths) {
    if (response != pf::ui::kModalResponseOK) return setUploadState(QNSTAnswerButtonState::disabled);
    setUploadState(QNSTAnswerButtonState::normal);
    const std::string path = paths.empty() ? std::string() : paths.front().string();
    if (path.empty()) return showPicture(pf::ui::Image::named(kPlaceholder));
    auto read = pf::ui::Image::fromFile(path);
    auto picture = read.ok() ? read.value() : nullptr;
    auto area = uploadImage();
    // The image set here is also what capture reads later, so this resize to the 200 x 200 area
    // shapes the uploaded file as well as the display.
    showPicture(area ? KPUtils::resizeImage(picture, area->frame().size) : picture);
}

void HeadWC::cancel() {
    setUploadState(QNSTAnswerButtonState::disabled);
    showPicture(pf::ui::Image::named(kPlaceholder));
    // Ordering out hides the window without closing it, so no closing notification comes back to
    // windowWillClose, and the same window can be shown again.
    if (auto own = window()) own->orderOut();
}

void HeadWC::windowWillClose() {
    cancel();
}

void HeadWC::showPicture(std::shared_ptr<pf::ui::Image> picture) {
    if (auto area = uploadImage()) area->setImage(std::move(picture));
}

void HeadWC::setUploadState(QNSTAnswerButtonState state) {
    if (auto button = uploadBtn()) button->setButtonState(state);
}

// Draws the button's image, not the screen, onto a 200 x 200 canvas, so nothing else in the window
// can appear in the result.
std::optional<pf::ui::Bitmap> HeadWC::capture() const {
    auto area = uploadImage();
    auto picture = area ? area->image() : nullptr;
    if (!picture) return std::nullopt;
    // The capture starts at the picture's lower left corner, as the picture's own coordinates do;
    // pixel rows run from the top.
    auto canvas = pf::ui::Image::create(pf::ui::Bitmap(kCaptureSize, kCaptureSize));
    const int width = static_cast<int>(std::lround(picture->size().width));
    const int height = static_cast<int>(std::lround(picture->size().height));
    // Aligns the picture's bottom edge with the canvas's. A height of 150 gives y = 50 and leaves
    // the top 50 rows bare; a height of 300 gives y = -100, so its top 100 rows fall outside.
    canvas->draw(*picture, {0, kCaptureSize - height, width, height});
    return canvas->bitmap();
}

// Capture, encoding and writing can each fail; every failure leaves its text in `problem` and
// falls through to the single report at the end, while success returns early.
bool HeadWC::saveCapture(const std::filesystem::path& file, double quality) {
    std::string problem;
    if (auto bitmap = capture()) {
        auto data = pf::ui::encodeJpeg(*bitmap, quality);
        if (data) {
            const pf::Data& bytes = data.value();
            auto written =
                m_writeFile ? m_writeFile(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})
                            : pf::writeFileAtomically(
                                  file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
            if (written) return true;
            problem = written.error().message;
        } else {
            problem = data.error().message;
        }
    } else {
        problem = "no picture to save";
    }
    std::cout << "Error: " << problem << std::endl;
    ProgressHUD::show(localized("alert.savefailed"), "", ProgressHUDMode::info, ProgressHUDStyle::dark,
                      ProgressHUDMaskType::clear, ProgressHUDPosition::center, true);
    return false;
}

// Saves first, then hands over the path, so the engine is given a file only after its last write
// succeeded. The path is fixed, and each upload replaces the previous picture.
void HeadWC::upload() {
    const std::filesystem::path file =
        std::filesystem::path(toolsFile::getDocumentsFailePath()) / kAvatarFile;
    // Whatever lies at the path after a failed save is not this picture: nothing is uploaded.
    if (!saveCapture(file, kFirstQuality)) return;
    // A file of 1048575 bytes goes out as it is; from 1048576 on, the capture is encoded again
    // over the same file. The size is checked once, so the second result is sent whatever its
    // size, and a failed second save ends the upload.
    if (KPUtils::getFileSize(file.string()) >= kSecondEncodingBytes && !saveCapture(file, kSecondQuality))
        return;
    (void)kpsdk::shared().kp_uploadUserImage(file.string());
}

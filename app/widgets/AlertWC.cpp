// AlertWC: the alert's window, its filling per category, its two buttons and its watch over
// closing windows.
#include "app/widgets/AlertWC.h"

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/toolsFile.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/ChangePasswordSeam.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kTable = "alertwc";
// The key is shared by confirm and windowWillClose, which both store true under it; a change made
// in one place only would split the setting in two.
constexpr const char* kCanClickBackBtn = "canClickBackBtn";

std::string text(const char* key) {
    return LanguageTool::localizedString(key, kTable);
}

using outlet::setHidden;

// The outlets are weak references that give null before loading or once the views are gone, so a
// null field is skipped instead of dereferenced.
void setText(const std::shared_ptr<pf::ui::TextField>& field, const std::string& value) {
    if (field) field->setStringValue(value);
}

} // namespace

std::shared_ptr<AlertWC> AlertWC::create(std::string nibName) {
    return std::shared_ptr<AlertWC>(new AlertWC(std::move(nibName)));
}

// Builds the whole view tree in code and hands back the window; the category plays no part here,
// since fill adapts the result later.
std::shared_ptr<pf::ui::Window> AlertWC::makeWindow() {
    using dialogParts::ButtonRole;
    auto window = pf::ui::Window::create({0, 0, 400, 230}, pf::ui::styleTitled | pf::ui::styleClosable);
    window->setIdentifier(kNibName);
    auto content = window->contentView();
    auto picture = pf::ui::ImageView::create({20, 146, 48, 48});
    picture->setIdentifier("imageView");
    auto number = dialogParts::label("meetingNumberLb", {80, 170, 300, 24});
    auto line = dialogParts::label("meetingContentLb", {80, 140, 300, 24});
    auto message = dialogParts::label("centerLb", {20, 80, 360, 50});
    auto bar = pf::ui::View::create({0, 0, 400, 64});
    bar->setIdentifier("bottomView");
    auto first = dialogParts::button("firstBtn", {176, 16, 100, 32}, ButtonRole::secondary);
    auto sure = dialogParts::button("sureBtn", {284, 16, 100, 32}, ButtonRole::primary);
    bar->addSubview(first);
    bar->addSubview(sure);
    for (const std::shared_ptr<pf::ui::View>& view :
         std::initializer_list<std::shared_ptr<pf::ui::View>>{picture, number, line, message, bar})
        content->addSubview(view);
    // The content line's distance below the meeting number.
    using Attribute = pf::ui::LayoutConstraint::Attribute;
    // The constant matches the frames above: the number's lower edge is at y 170 and the line's
    // upper edge at 140 + 24 = 164, which leaves 6. The constraint is kept as an outlet because
    // fill changes it for the plain message.
    auto offset = pf::ui::LayoutConstraint::create(line, Attribute::top, number, Attribute::bottom, 6);
    offset->setIdentifier("contentConstraint");
    content->addConstraint(offset);

    // The members hold weak references, so from here on the window's view tree has to keep the
    // controls alive. A control left out of the tree would be gone when this method returns, and
    // its outlet would read as null.
    m_imageView = picture;
    m_meetingNumberLb = number;
    m_meetingContentLb = line;
    m_centerLb = message;
    m_contentConstraint = offset;
    m_bottomView = bar;
    m_firstBtn = first;
    m_sureBtn = sure;
    return window;
}

// Prepares what is common to the six categories. It relies on makeWindow having set the outlets,
// and it runs before fill, whose titles replace the defaults set here.
void AlertWC::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    floatKeepingClose(*own);
    if (auto content = own->contentView())
        content->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());

    // The observer token and the dispose bag are members of this alert, so handlers holding a
    // strong reference would form a cycle and the alert would never be released.
    auto weak = pf::weakSelf(this);
    m_closeObserver = pf::NotificationCenter::defaultCenter().addObserver(
        pf::ui::kWindowWillCloseNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->windowWillClose();
        });

    if (auto bar = bottomView()) setBackgroundColor(*bar, pf::ui::Color::rgb255(247, 247, 247));
    if (auto sure = sureBtn()) {
        sure->setButtonState(QNSTAnswerButtonState::normal);
        pf::rx::onTap(sure, weak, m_disposeBag, &AlertWC::confirm);
    }
    // The secondary button just closes the window. Of the six categories, passwordAboutToExpire is
    // the one that leaves this button visible.
    pf::rx::onTap(firstBtn(), weak, m_disposeBag, &AlertWC::close);
    own->setTitle(text("at.prompt"));
    // This is the default confirm title; fill overwrites it with the "change" text for the two
    // password categories.
    if (auto sure = sureBtn()) sure->setTitle(text("at_sure"));
}

// The order matters: the category and text are stored first because fill reads them, and the
// window is loaded before fill because loading creates the outlets and sets the default titles.
// Filling first would find null outlets, and the default confirm title would then replace
// "change".
void AlertWC::setAlertCategory(alertCategory category, std::optional<std::string> extention) {
    m_alertType = category;
    m_extention = std::move(extention).value_or("");
    (void)window(); // the outlets exist once the window is loaded
    fill();
    centerWindow();
}

// A scoped enum does not convert to int, so the argument's type picks the overload. With 6, for
// example, the method returns before anything is stored, and the earlier category, text and window
// content stay as they were.
void AlertWC::setAlertCategory(int category, std::optional<std::string> extention) {
    auto known = fromRawValue<alertCategory>(category);
    if (!known) {
        DDlogWrapper::info("AlertWC: " + std::to_string(category) + " is not an alert category; ignored");
        return;
    }
    // The dereferenced value has the enum type, so this calls the other overload and does not
    // recurse.
    setAlertCategory(*known, std::move(extention));
}

// Changes just what differs from the freshly loaded window. The switch names the six categories
// and has no default, so a new category needs a case here and in confirm, as well as a higher
// RawValueRange limit for the integer entry.
void AlertWC::fill() {
    // The one-message variants show only the centred message.
    auto centredMessage = [this](const char* key) {
        setHidden(imageView(), true);
        setHidden(meetingNumberLb(), true);
        setHidden(meetingContentLb(), true);
        setText(centerLb(), text(key));
    };
    switch (m_alertType) {
    case alertCategory::callend:
        setText(meetingNumberLb(), m_extention);
        setText(meetingContentLb(), text("at_callendAlert"));
        setHidden(firstBtn(), true);
        break;
    case alertCategory::message:
        setHidden(meetingNumberLb(), true);
        // Widens the gap from the 6 set in makeWindow to 7.
        if (auto offset = contentConstraint()) offset->setConstant(7);
        setHidden(firstBtn(), true);
        break;
    case alertCategory::attendenceCheck:
        centredMessage("at.clickingok");
        setHidden(firstBtn(), true);
        break;
    case alertCategory::checkInEnd:
        centredMessage("checkInEnd");
        setHidden(firstBtn(), true);
        break;
    case alertCategory::passwordExpiration:
        centredMessage("expired");
        setHidden(firstBtn(), true);
        if (auto sure = sureBtn()) sure->setTitle(text("change"));
        break;
    case alertCategory::passwordAboutToExpire:
        setPasswordAboutToExpire();
        break;
    }
}

void AlertWC::setPasswordAboutToExpire() {
    setHidden(imageView(), true);
    setHidden(meetingNumberLb(), true);
    setHidden(meetingContentLb(), true);
    // The stored days text is passed through toolsFile to get the message, unlike the centred
    // variants, whose message is a fixed entry of the table.
    setText(centerLb(), toolsFile::translationPasswordExpiration(m_extention));
    // The button is shown explicitly because the other five categories hide it, and the same alert
    // may have been filled for one of them before.
    if (auto first = firstBtn()) {
        first->setHidden(false);
        first->setTitle(text("ok"));
    }
    if (auto sure = sureBtn()) sure->setTitle(text("change"));
}

// Acts on the category stored at the time of the tap. The four conference variants end by ordering
// the window out, while the two password variants end in close().
void AlertWC::confirm() {
    auto self = shared_from_this(); // closing may release the last holder
    switch (m_alertType) {
    case alertCategory::attendenceCheck:
        (void)kpsdk::shared().kp_setAttendanceCheck(m_extention);
        // The roll call first reports its attendance id and then shares the ordering out with the
        // three cases below.
        [[fallthrough]];
    case alertCategory::callend:
    case alertCategory::message:
    case alertCategory::checkInEnd:
        if (auto own = window()) own->orderOut();
        break;
    case alertCategory::passwordExpiration:
        // An unset hand-over is skipped, and the setting is still stored and the window closed.
        if (auto handOver = changePassword) handOver(); // a copy: the hand-over may replace it
        // Stored here directly, without waiting for a closing notice; when one arrives while the
        // alert is alive, windowWillClose writes the same value again.
        toolsFile::savePlistFile(true, kCanClickBackBtn);
        close();
        break;
    case alertCategory::passwordAboutToExpire:
        openChangePasswordWindow();
        close();
        break;
    }
}

// Without a registered page this returns early, and confirm still closes the alert.
void AlertWC::openChangePasswordWindow() {
    auto page =
        seam::controller<ChangePasswordSeam>(windowCenter::Window::changePasswordWindow, "AlertWC sureBtn");
    if (!page) return;
    // The seam interface is not itself used as a window controller, so the page's window is
    // brought forward only if the object is one too. The language and clearing calls below run
    // either way.
    if (auto controller = std::dynamic_pointer_cast<pf::ui::WindowController>(page))
        if (auto pageWindow = controller->window()) pageWindow->makeKeyAndOrderFront();
    page->changeLanguage();
    page->clearInfo();
}

// The handler passes no window along, so this cannot tell its own closing from another's. With
// category 4 the token stays and later closings are handled as well; otherwise the first closing
// ends the watch, and only windowDidLoad creates the token.
void AlertWC::windowWillClose() {
    if (m_alertType == alertCategory::passwordExpiration) {
        toolsFile::savePlistFile(true, kCanClickBackBtn);
        return;
    }
    m_closeObserver.reset(); // the notice being delivered keeps the handler alive
}

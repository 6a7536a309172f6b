// AnonymousJoinWindow: its nib, its texts and switches, the name rule and the guest join.
#include "app/call/AnonymousJoinWindow.h"

#include "app/bridge/kpsdk.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/PortNumber.h"
#include "app/core/StringExtensions.h"
#include "app/core/UtilsClass.h"
#include "app/core/windowCenter.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// The parts below share side margins of 40: a full-width line takes 40 + 320 + 40 = 400, and the
// two buttons take 40 to 190 and 210 to 360, with a gap of 20 between them.
const pf::ui::Rect kFrame{0, 0, 400, 300};

// Made without a title: changeLanguage() sets the title and the state, so a switch shows neither
// until the window has loaded.
std::shared_ptr<pf::ui::Button> switchButton(const std::string& id, pf::ui::Rect frame) {
    auto button = pf::ui::Button::create(frame);
    button->setIdentifier(id);
    button->setButtonType(pf::ui::ButtonType::switchButton);
    return button;
}

} // namespace

std::shared_ptr<AnonymousJoinWindow> AnonymousJoinWindow::create() {
    return std::shared_ptr<AnonymousJoinWindow>(new AnonymousJoinWindow());
}

void AnonymousJoinWindow::registerNib() {
    // The builder makes a fresh window on every load and returns it as the nib's top-level object.
    // An owner of another type still gets the window, but no outlets are set.
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        using dialogParts::ButtonRole;
        auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable);
        window->setIdentifier(kNibName);
        auto title = dialogParts::label("meetingTitleLb", {40, 250, 320, 24});
        auto number = dialogParts::label("meetingNum", {40, 210, 320, 28});
        auto name = modifiedTextFieldBorderColor::create({40, 160, 320, 36});
        name->setIdentifier("nameTF");
        auto camera = switchButton("enableCameraBtn", {40, 120, 160, 22});
        auto mic = switchButton("enableMicPhoneBtn", {200, 120, 160, 22});
        auto cancel = dialogParts::button("cancelBtn", {40, 40, 150, 40}, ButtonRole::secondary);
        auto join = dialogParts::button("joinBtn", {210, 40, 150, 40}, ButtonRole::primary);
        // The content view must take the parts before the builder returns: the controller's
        // outlets are weak, so a part left out here would die with its local pointer and its
        // outlet would read null.
        for (const auto& view : std::initializer_list<std::shared_ptr<pf::ui::View>>{
                 title, number, name, camera, mic, cancel, join})
            window->contentView()->addSubview(view);
        if (auto* controller = dynamic_cast<AnonymousJoinWindow*>(&owner)) {
            controller->m_meetingTitleLb = title;
            controller->m_meetingNum = number;
            controller->m_nameTF = name;
            controller->m_enableCameraBtn = camera;
            controller->m_enableMicPhoneBtn = mic;
            controller->m_cancelBtn = cancel;
            controller->m_joinBtn = join;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void AnonymousJoinWindow::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    // Without a window nothing is observed or bound, since every later step works on the window or
    // its outlets.
    if (!own) return;
    own->contentView()->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    // The close button stays: closing is a way to cancel.
    floatKeepingClose(*own);
    // A guest join replaces a join the signed-in user had begun.
    if (auto dialog = windowCenter::shared().get(windowCenter::Window::joinMeetingWindow))
        if (auto dialogWindow = dialog.value()->window()) dialogWindow->orderOut();
    // The controller owns the observer token, so the handler holds the controller weakly; a strong
    // capture would keep both alive for good. A notice that comes without a loaded window changes
    // nothing.
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            auto self = weak.lock();
            auto shown = self ? self->window() : nullptr;
            if (shown && shown->contentView())
                self->changeLanguage(joinFormDevices::onLanguageChange(*shown->contentView()));
        });
    // The default argument applies the stored settings, so the engine and both switches agree
    // before the first tap is bound.
    changeLanguage();
    allRxActions();
}

// Each outlet is checked on its own, so a missing one skips only its own text or state. With
// `apply` the engine receives the stored settings even when no switch exists to show them.
void AnonymousJoinWindow::changeLanguage(DeviceSwitches devices) {
    if (auto title = meetingTitleLb()) title->setStringValue("");
    if (auto button = cancelBtn()) button->setTitle(localized("alert.cancel"));
    if (auto button = joinBtn()) button->setTitle(localized("login.window.join"));
    auto camera = enableCameraBtn();
    auto mic = enableMicPhoneBtn();
    if (camera) camera->setTitle(LanguageTool::localizedString("muteCamera", "Login"));
    if (mic) mic->setTitle(LanguageTool::localizedString("muteMicPhone", "Login"));
    if (auto name = nameTF()) name->setPlaceholderString(localized("login.window.displayname"));
    // The texts above follow every language change; with `keep` the switches and the engine stay
    // as the user last tapped them.
    if (devices == DeviceSwitches::keep) return;

    // Every load, and a language change while the window is on screen outside a meeting, undoes
    // the switches' taps since.
    const bool cameraOn = Parameter::getParameterWithBool(Parameter::enableCamera);
    // One pair of values drives both the engine and the switches. With the camera setting true and
    // the microphone setting false, the camera is enabled and its switch gets 0, while the
    // microphone is disabled and its switch gets 1.
    const bool micOn = Parameter::getParameterWithBool(Parameter::enableMicphone);
    (void)kpsdk::shared().kp_enableCamera(cameraOn);
    (void)kpsdk::shared().kp_enableMic(micOn);
    // A switch on keeps its device off.
    if (camera) camera->setState(cameraOn ? 0 : 1);
    if (mic) mic->setState(micOn ? 0 : 1);
}

void AnonymousJoinWindow::allRxActions() {
    // The subscriptions live in this controller's dispose bag, so they may refer to it only
    // weakly; a strong reference would form a cycle.
    auto weak = pf::weakSelf(this);
    if (auto name = nameTF())
        pf::rx::text(*name)
            .subscribe([field = std::weak_ptr(name)](const std::string& typed) {
                // Writing the cleaned text back means that join() can take the field's value as it
                // stands, without applying the name rule again.
                if (auto shown = field.lock()) shown->setStringValue(cleanDisplayName(typed));
            })
            .disposed(m_disposeBag);
    pf::rx::onTap(joinBtn(), weak, m_disposeBag, &AnonymousJoinWindow::join);
    pf::rx::onTap(cancelBtn(), weak, m_disposeBag, [](AnonymousJoinWindow& self) {
        // Cancelling only hides the window: the link's query stays stored until the next
        // setInfo(), and the engine's camera and microphone keep what the switches last set.
        if (auto own = self.window()) own->orderOut();
    });
    // The switches hold their own state: each tap reads the button it came from.
    auto camera = enableCameraBtn();
    // State 0 is a switch that is off, so the tap enables the camera; state 1 disables it. This is
    // the same inversion as in changeLanguage(), and the two must change together.
    pf::rx::onTap(camera, std::weak_ptr(camera), m_disposeBag,
                  [](pf::ui::Button& on) { (void)kpsdk::shared().kp_enableCamera(on.state() == 0); });
    auto mic = enableMicPhoneBtn();
    pf::rx::onTap(mic, std::weak_ptr(mic), m_disposeBag,
                  [](pf::ui::Button& on) { (void)kpsdk::shared().kp_enableMic(on.state() == 0); });
}

void AnonymousJoinWindow::setInfo(const std::map<std::string, std::string>& query) {
    window(); // the number line comes with the window
    // The whole query is replaced, not merged: after a link with a "password", one without it
    // joins with an empty password instead of the earlier one.
    m_confDic = query;
    if (auto number = meetingNum()) number->setStringValue(value("confid"));
}

// A missing key reads as empty text, the same as a key present without a value. The callers rely
// on this: without "confid" the number line is blank, and without "protocol" the join is secure.
std::string AnonymousJoinWindow::value(const char* key) const {
    auto found = m_confDic.find(key);
    return found == m_confDic.end() ? std::string() : found->second;
}

// Reads the name and the stored query at the moment of the tap, hands them to the bridge, then
// closes the login window and this one without waiting for the outcome.
void AnonymousJoinWindow::join() {
    auto self = shared_from_this(); // the join may drop the window's last outside holder
    auto field = nameTF();
    std::string name = field ? field->stringValue() : std::string();
    // An empty field falls back to the stored login name, so a guest who types nothing need not
    // join nameless.
    if (name.empty()) name = KPUtils::judgeString(UtilsClass::loginName());
    auto& sdk = kpsdk::shared();
    // Set ahead of the join so that it is in force when the join starts. The comparison is exact:
    // "http" turns security off, while "https", "HTTP" and a missing protocol leave it on.
    sdk.kp_enableSecure(value("protocol") != "http");
    // A port that is no unsigned 32-bit number is sent as 0; the engine reports what it makes of it.
    sdk.ui_anonymousJoin(value("server"), parsePortNumber(value("port")).value_or(0), value("confid"), name,
                         value("password"));
    // Also when the bridge refused the join: the guest follows it in the bridge's notices.
    pf::NotificationCenter::defaultCenter().post(kCloseLoginWindowNotification);
    if (auto own = window()) own->orderOut();
}

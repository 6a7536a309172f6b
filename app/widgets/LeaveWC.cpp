// LeaveWC: the host's leave dialog.
#include "app/widgets/LeaveWC.h"

#include "app/bridge/kpsdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/toolsFile.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Window.h"

namespace {

// Builds the leave dialog in code, fills in its texts and binds its three buttons. makeWindow
// creates the controls without texts and keeps weak references to them. windowDidLoad then
// subscribes to language changes, calls changeLanguage for the first texts and connects the taps.
// Every tap ends in orderOut, which hides the window and leaves the controller and its bindings in
// place.
constexpr const char* kTable = "leavewc";

std::string text(const char* key) {
    return LanguageTool::localizedString(key, kTable);
}

} // namespace

std::shared_ptr<LeaveWC> LeaveWC::create(std::string nibName) {
    return std::shared_ptr<LeaveWC>(new LeaveWC(std::move(nibName)));
}

std::shared_ptr<pf::ui::Window> LeaveWC::makeWindow() {
    using dialogParts::ButtonRole;
    auto window = pf::ui::Window::create({0, 0, 420, 170}, pf::ui::styleTitled | pf::ui::styleClosable);
    window->setIdentifier(kNibName);
    auto content = window->contentView();
    auto question = dialogParts::label("contentLb", {20, 80, 380, 60});
    auto cancel = dialogParts::button("cancelBtn", {20, 20, 120, 32}, ButtonRole::secondary);
    auto terminate = dialogParts::button("terminateBtn", {150, 20, 120, 32}, ButtonRole::secondary);
    auto leave = dialogParts::button("leaveBtn", {280, 20, 120, 32}, ButtonRole::primary);
    // The list type is spelled out because a label and buttons are different pointer types, from
    // which no common element type could be deduced.
    for (const std::shared_ptr<pf::ui::View>& view :
         std::initializer_list<std::shared_ptr<pf::ui::View>>{question, cancel, terminate, leave})
        content->addSubview(view);
    // The members are weak, so the controls must already be in the content view here. Otherwise
    // they would die with these locals and the outlets would return null.
    m_contentLb = question;
    m_cancelBtn = cancel;
    m_terminateBtn = terminate;
    m_leaveBtn = leave;
    return window;
}

void LeaveWC::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    floatWithoutTitleButtons(*own);

    // The controller owns both the observer token and the dispose bag, so a strong reference in
    // their handlers would form a cycle that keeps it alive.
    auto weak = pf::weakSelf(this);
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    changeLanguage();

    for (const auto& button : {cancelBtn(), terminateBtn(), leaveBtn()})
        if (button) button->setButtonState(QNSTAnswerButtonState::normal);
    // The meeting's end or leave first, then the window goes.
    using Meeting = void (kpsdk::*)(); // the operations live on the facade's layers
    // The null operation marks cancel, whose tap only hides the window. This list is gone once the
    // loop ends, so each handler captures its own copy of the operation.
    for (const auto& [button, meeting] :
         {std::pair<std::shared_ptr<QNSTAnswerButton>, Meeting>{cancelBtn(), nullptr},
          std::pair<std::shared_ptr<QNSTAnswerButton>, Meeting>{terminateBtn(), &kpsdk::kp_terminateConference},
          std::pair<std::shared_ptr<QNSTAnswerButton>, Meeting>{leaveBtn(), &kpsdk::kp_leaveConference}})
        pf::rx::onTap(button, weak, m_disposeBag, [meeting = meeting](LeaveWC& self) {
            if (meeting) (kpsdk::shared().*meeting)();
            self.orderOut();
        });
}

void LeaveWC::changeLanguage() {
    if (auto own = window()) own->setTitle(text("endConf"));
    if (auto question = contentLb()) question->setStringValue(text("title"));
    if (auto cancel = cancelBtn()) cancel->setTitle(text("cancel"));
    if (auto terminate = terminateBtn()) terminate->setTitle(text("endConf"));
    if (auto leave = leaveBtn()) leave->setTitle(text("leaveConf"));
    // This also runs on a language change, so a dialog that the user has moved returns to the
    // centre.
    centerWindow();
}

void LeaveWC::isNeedHideTerminateBtn() {
    auto meetingType = toolsFile::getPlistParameter("meetingType");
    // Null stands for both a missing setting and one that is not text. The value stays in a local
    // while its text is read through the pointer.
    const std::string* type = meetingType ? meetingType->asString() : nullptr;
    // Sets the state both ways, so a button hidden for one call comes back for the next.
    if (auto terminate = terminateBtn()) terminate->setHidden(type && *type == "p2p");
}

void LeaveWC::orderOut() {
    if (auto own = window()) own->orderOut();
}

// ConnectingWindow: its nib, its ring and number line, and cancel.
#include "app/call/ConnectingWindow.h"

#include "app/call/CallTexts.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace {

const pf::ui::Rect kFrame{0, 0, 360, 200};

} // namespace

std::shared_ptr<ConnectingWindow> ConnectingWindow::create() {
    return std::shared_ptr<ConnectingWindow>(new ConnectingWindow());
}

void ConnectingWindow::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        using dialogParts::ButtonRole;
        auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable);
        window->setIdentifier(kNibName);
        auto label = dialogParts::label("confInfoLb", {20, 110, 320, 30});
        label->setAlignment(pf::ui::TextAlignment::center);
        auto cancel = dialogParts::button("callendBtn", {130, 30, 100, 36}, ButtonRole::secondary, "Cancel");
        window->contentView()->addSubview(label);
        window->contentView()->addSubview(cancel);
        if (auto* controller = dynamic_cast<ConnectingWindow*>(&owner)) {
            controller->m_confInfoLb = label;
            controller->m_callendBtn = cancel;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void ConnectingWindow::windowDidLoad() {
    CallSetupWindow::windowDidLoad();
    auto weak = pf::weakSelf(this);
    applyTexts();
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->applyTexts();
        });
    pf::rx::onTap(callendBtn(), weak, m_disposeBag, &ConnectingWindow::cancel);
}

void ConnectingWindow::startMusic(bool start, const std::optional<std::string>& text) {
    window(); // the ring and the number line come with the window
    if (!start) {
        stopRing();
        return;
    }
    startRing();
    // The number as the join flows stored it: without a password part a link carried in it.
    const std::string meetingNumber = Parameter::getParameterWithString(Parameter::joinMeetingNumber);
    if (auto label = confInfoLb()) label->setStringValue(text.value_or(meetingNumber));
    // The in-call window is titled now, so the title is in place when the call connects; but not
    // during a call: the engine refuses a second one, and the window goes on showing this call,
    // whose own title it keeps rather than the number of a meeting the user is not in.
    if (BoolClass::getIsInMeeting()) return;
    if (auto inCall = windowCenter::shared().get(windowCenter::Window::videoHomeWindow))
        if (auto inCallWindow = inCall.value()->window()) inCallWindow->setTitle(meetingNumber);
}

void ConnectingWindow::cancel() {
    // The join is not withdrawn: its outcome still arrives and is handled as usual.
    stopRing();
    if (auto own = window()) own->orderOut();
}

void ConnectingWindow::applyTexts() {
    if (auto button = callendBtn()) button->setTitle(callTexts::text("cancel"));
}

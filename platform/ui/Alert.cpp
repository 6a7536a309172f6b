// Alerts: the panel that shows them, modal runs answered by automation, and sheets.
#include "platform/ui/Alert.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

namespace pf::ui {

// Builds an alert's panel on demand and carries one integer response from a button or the
// automation layer back to the caller. Adding a button discards the panel, and the next request
// for it lays out a new one from the current texts and buttons. A modal run gets its response
// before returning, while a sheet returns at once and delivers it later through the parent window.
// Clicks and queued answers for a sheet take the same route, which works while the sheet is
// attached and its parent alive.
std::shared_ptr<Alert> Alert::create() { return std::shared_ptr<Alert>(new Alert()); }

Alert::~Alert() = default;

std::shared_ptr<Button> Alert::addButton(const std::string& title) {
    PF_UI_MAIN_THREAD();
    auto button = Button::create({}, title);
    button->setIdentifier("alert.button." + std::to_string(m_buttons.size() + 1));
    if (m_buttons.empty()) button->setKeyEquivalent(kReturnKey);
    else if (title == "Cancel") button->setKeyEquivalent(kEscapeKey);
    // The size is read before the button is appended, so the first gets 1000 and the third 1002.
    int response = kAlertFirstButtonReturn + static_cast<int>(m_buttons.size());
    // The alert owns its buttons, so a strong capture here would form a cycle and keep both alive.
    button->onClick = [weak = weakSelf(this), response] {
        if (auto self = weak.lock()) self->answer(response);
    };
    m_buttons.push_back(button);
    m_window.reset(); // rebuilt with the new button
    return button;
}

void Alert::buildWindow() {
    // This has to come before the panel is created, because addButton resets m_window.
    if (m_buttons.empty()) addButton("OK"); // the platform gives an alert without buttons an OK
    double width = 420, height = 150;
    m_window = Panel::create({0, 0, width, height}, 1u /* titled */);
    m_window->setLevel(levelModalPanel);
    m_window->setIdentifier("alert");
    auto content = m_window->contentView();
    auto message = TextField::label(m_message, {20, 100, 380, 30});
    message->setIdentifier("alert.message");
    content->addSubview(message);
    auto informative = TextField::label(m_informative, {20, 60, 380, 36});
    informative->setIdentifier("alert.informative");
    informative->setHidden(m_informative.empty());
    content->addSubview(informative);
    double x = width - 20;
    for (auto& button : m_buttons) { // right to left, the first button rightmost
        // With a width of 420 the first button starts at 304 and the second at 208, leaving 6
        // between them.
        x -= 96;
        // After a rebuild the same button objects may still sit in the previous panel's content
        // view.
        button->removeFromSuperview();
        button->setFrame({x, 16, 90, 28});
        content->addSubview(button);
    }
    m_window->center();
}

std::shared_ptr<Panel> Alert::window() {
    if (!m_window) buildWindow();
    return m_window;
}

int Alert::runModal() {
    PF_UI_MAIN_THREAD();
    auto self = shared_from_this();
    auto& app = Application::shared();
    auto panel = window();
    panel->makeKeyAndOrderFront();
    app.alertWillRunModal(self);
    int response = kAlertFirstButtonReturn;
    // The handler is consulted when no answer was queued; with neither, the response stays 1000.
    if (!app.takeAlertAnswer(response) && app.modalAlertHandler) response = app.modalAlertHandler(*this);
    app.alertDidEndModal(*this);
    panel->orderOut();
    return response;
}

void Alert::beginSheetModal(const std::shared_ptr<Window>& parent, std::function<void(int)> completion) {
    PF_UI_MAIN_THREAD();
    PF_CHECK(parent != nullptr, "beginSheetModal: no window to attach the alert to");
    auto self = shared_from_this();
    auto panel = window();
    m_sheetParent = parent;
    m_sheetRunning = true;
    Application::shared().alertWillRunModal(self);
    // The sheet keeps the alert alive until it ends.
    parent->beginSheet(panel, [self, completion = std::move(completion)](int response) {
        // The running state is cleared before the completion is called, so the callback sees an
        // alert that has ended.
        self->m_sheetRunning = false;
        Application::shared().alertDidEndModal(*self);
        if (completion) completion(response);
    });
    int queued = 0;
    if (Application::shared().takeAlertAnswer(queued))
        RunLoop::main().post([weak = weakSelf(this), queued] {
            if (auto alert = weak.lock()) alert->answer(queued);
        });
}

bool Alert::isShownAsSheet() const { return m_sheetRunning && m_window && m_window->isSheet(); }

bool Alert::answer(int response) {
    PF_UI_MAIN_THREAD();
    if (!isShownAsSheet()) return false;
    auto parent = m_sheetParent.lock();
    if (!parent) return false;
    parent->endSheet(m_window, response);
    return true;
}

} // namespace pf::ui

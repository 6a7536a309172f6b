// A small sign-in window for the console demo and its test: two fields, a button enabled only
// while both hold text, a status line, and a sheet alert for a wrong password ("secret" is the
// demo's only password; it is not a credential of anything).
#pragma once

#include <memory>

#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

namespace pf::ui::demo {

// Builds a sign-in window and ties its controls together through callbacks. makeWindow() creates
// the controls and keeps weak references to them, and windowDidLoad() then attaches the handlers,
// so it has to run second. Typing in either field re-evaluates the button, and a click compares
// the password and either greets the account or opens an alert whose answer resets the form.
class DemoWindowController : public WindowController {
public:
    // The constructor is private, so make_shared could not reach it. Shared ownership is needed
    // because the callbacks hold weak references to the controller.
    static std::shared_ptr<DemoWindowController> create() {
        return std::shared_ptr<DemoWindowController>(new DemoWindowController());
    }

protected:
    std::shared_ptr<Window> makeWindow() override {
        auto window = Window::create({200, 200, 360, 220});
        window->setTitle("Sign in");
        auto content = window->contentView();
        auto account = TextField::create({20, 150, 320, 24});
        account->setIdentifier("account");
        account->setPlaceholderString("Account");
        auto password = SecureTextField::create({20, 115, 320, 24});
        password->setIdentifier("password");
        password->setPlaceholderString("Password");
        auto signIn = Button::create({240, 70, 100, 28}, "Sign In");
        signIn->setIdentifier("signIn");
        signIn->setKeyEquivalent(kReturnKey);
        signIn->setEnabled(false);
        auto status = TextField::label("", {20, 30, 320, 20});
        status->setIdentifier("status");
        // The list type is spelled out because the elements have different pointer types, which
        // have to convert to shared_ptr<View>.
        for (auto& v : std::initializer_list<std::shared_ptr<View>>{account, password, signIn, status}) content->addSubview(v);
        m_account = account;
        m_password = password;
        m_signIn = signIn;
        m_status = status;
        return window;
    }

    void windowDidLoad() override {
        // The new text is ignored because the button depends on both fields, so either change
        // rereads both. The weak capture keeps a control's handler from prolonging the
        // controller's life.
        auto update = [weak = weakSelf(this)](const std::string&) {
            if (auto self = weak.lock()) self->updateButton();
        };
        m_account.lock()->onTextChange = update;
        m_password.lock()->onTextChange = update;
        m_signIn.lock()->onClick = [weak = weakSelf(this)] {
            if (auto self = weak.lock()) self->signIn();
        };
    }

private:
    DemoWindowController() = default;

    void updateButton() {
        // With account "ann" and an empty password this is false, and it turns true at the first
        // password character.
        bool complete = !m_account.lock()->stringValue().empty() && !m_password.lock()->stringValue().empty();
        m_signIn.lock()->setEnabled(complete);
    }

    void signIn() {
        if (m_password.lock()->stringValue() == "secret") {
            m_status.lock()->setStringValue("Welcome, " + m_account.lock()->stringValue());
            return;
        }
        auto alert = Alert::create();
        alert->setMessageText("Wrong password");
        alert->addButton("Try Again");
        alert->addButton("Cancel");
        alert->beginSheetModal(window(), [weak = weakSelf(this)](int response) {
            auto self = weak.lock();
            if (!self) return;
            // "Try Again" was added first, so it is the one that returns kAlertFirstButtonReturn.
            // Swapping the addButton() calls would swap the two status texts.
            self->m_status.lock()->setStringValue(response == kAlertFirstButtonReturn ? "Try again" : "Cancelled");
            self->m_password.lock()->setStringValue("");
            // Disables the button for the emptied password without relying on setStringValue() to
            // call onTextChange.
            self->updateButton();
        });
    }

    std::weak_ptr<TextField> m_account;
    std::weak_ptr<TextField> m_password;
    std::weak_ptr<Button> m_signIn;
    std::weak_ptr<TextField> m_status;
};

} // namespace pf::ui::demo

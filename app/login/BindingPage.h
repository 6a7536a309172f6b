// BindingPage: an account-binding form (title, account and password fields, and a binding
// button whose click does nothing). No window creates or shows it; the console can show it.
// Like the other pages it has a white background and keeps clicks on its background.
// Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/TextField.h"

class BindingPage : public NibView {
public:
    static std::shared_ptr<BindingPage> create(pf::ui::Rect frame = {});
    // Registers the nib "BindingPage".
    static void registerNib();

    void draw(pf::ui::Rect dirtyRect) override;
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> titleLb() const { return m_titleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> accoutTf() const { return m_accoutTf.lock(); }
    std::shared_ptr<pf::ui::TextField> passwordTf() const { return m_passwordTf.lock(); }
    std::shared_ptr<QNSTAnswerButton> bindingBtn() const { return m_bindingBtn.lock(); }

protected:
    explicit BindingPage(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::TextField> m_titleLb;
    std::weak_ptr<pf::ui::TextField> m_accoutTf;
    std::weak_ptr<pf::ui::TextField> m_passwordTf;
    std::weak_ptr<QNSTAnswerButton> m_bindingBtn;
};

// SSOPage: the page on which a user enters the company domain (or, in the second mode, the
// company e-mail address) for single sign-on. It shows the address stored for the current
// server kind ("privatessoAddress" or "cloudssoAddress") and labels itself for the mode; the
// login window binds its buttons and stores the typed address. The mode button is always
// hidden. Clicks on its background reach no view below it. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/core/StateHolders.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

class SSOPage : public NibView {
public:
    static std::shared_ptr<SSOPage> create(pf::ui::Rect frame = {});
    // Registers the nib "SSOPage".
    static void registerNib();

    // Texts for `type`, the hint shown only for the company-domain mode, and the stored
    // address of enumClass::loginType's kind (a missing or non-text value: empty).
    void changeLanguage(SSOTypes type);

    // Every redraw: the content's white background.
    void draw(pf::ui::Rect dirtyRect) override;
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> ssoTitleLb() const { return m_ssoTitleLb.lock(); }
    std::shared_ptr<pf::ui::Button> changeModeBtn() const { return m_changeModeBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> inputTf() const { return m_inputTf.lock(); }
    std::shared_ptr<pf::ui::TextField> explainLb() const { return m_explainLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> loginBtn() const { return m_loginBtn.lock(); }

protected:
    explicit SSOPage(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::TextField> m_ssoTitleLb;
    std::weak_ptr<pf::ui::Button> m_changeModeBtn;
    std::weak_ptr<pf::ui::TextField> m_inputTf;
    std::weak_ptr<pf::ui::TextField> m_explainLb;
    std::weak_ptr<QNSTAnswerButton> m_loginBtn;
    pf::rx::DisposeBag m_disposeBag; // no binding uses it
};

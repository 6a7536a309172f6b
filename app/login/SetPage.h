// SetPage: the page on which a user enters the private conference server: its address, an
// optional port and whether the connection is secure. It fills itself from the settings
// ("privateAddress", "port", "enableSecure"), hands the stored secure switch to the engine
// whenever it applies its texts, and keeps its save button disabled while the address is
// empty (a binding each page makes at its first drawing). The login
// window binds the save button and the fields' Enter keys and does the saving. Clicks on its
// background reach no view below it. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

class SetPage : public NibView {
public:
    static std::shared_ptr<SetPage> create(pf::ui::Rect frame = {});
    // Registers the nib "SetPage".
    static void registerNib();

    // Texts and placeholders; the fields refilled from the settings (unsaved edits are
    // replaced); the secure switch (missing or not a Boolean: on) set and handed to the engine
    // with kp_enableSecure.
    void changeLanguage();

    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> setTitleLb() const { return m_setTitleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> explainLb() const { return m_explainLb.lock(); }
    std::shared_ptr<pf::ui::TextField> serverTf() const { return m_serverTf.lock(); }
    std::shared_ptr<pf::ui::TextField> portTf() const { return m_portTf.lock(); }
    std::shared_ptr<pf::ui::Button> httpsBtn() const { return m_httpsBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> saveBtn() const { return m_saveBtn.lock(); }

protected:
    explicit SetPage(pf::ui::Rect frame) : NibView(frame) {}
    // At the first drawing: the white background and the binding of the save button to
    // whether the address holds text.
    void setUpAtFirstDraw() override;

private:
    std::weak_ptr<pf::ui::TextField> m_setTitleLb;
    std::weak_ptr<pf::ui::TextField> m_explainLb;
    std::weak_ptr<pf::ui::TextField> m_serverTf;
    std::weak_ptr<pf::ui::TextField> m_portTf;
    std::weak_ptr<pf::ui::Button> m_httpsBtn;
    std::weak_ptr<QNSTAnswerButton> m_saveBtn;
    pf::rx::DisposeBag m_disposeBag; // the save button's binding
};

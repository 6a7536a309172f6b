// JoinModes: the page after the server kind is chosen: join a meeting as a guest (`joinBtn`)
// or sign in (`loginBtn`), with the chosen kind's name and background picture ("cloudBg" or
// "privateBg"). The login window binds the two buttons. Clicks on its background reach no
// view below it. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/core/StateHolders.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

class JoinModes : public NibView {
public:
    static std::shared_ptr<JoinModes> create(pf::ui::Rect frame = {});
    // Registers the nib "JoinModes".
    static void registerNib();

    // The kind's name ("cloudUser" or "privateUser"), the button titles ("joinMeeting",
    // "login") and the kind's background picture.
    void changeLanguage(LoginTypes type);

    // Every redraw: the content's white background and both buttons back in state 0.
    void draw(pf::ui::Rect dirtyRect) override;
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> loginModeLb() const { return m_loginModeLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> joinBtn() const { return m_joinBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> loginBtn() const { return m_loginBtn.lock(); }
    std::shared_ptr<pf::ui::ImageView> joinModesBg() const { return m_joinModesBg.lock(); }

protected:
    explicit JoinModes(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::TextField> m_loginModeLb;
    std::weak_ptr<QNSTAnswerButton> m_joinBtn;
    std::weak_ptr<QNSTAnswerButton> m_loginBtn;
    std::weak_ptr<pf::ui::ImageView> m_joinModesBg;
};

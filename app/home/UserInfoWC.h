// UserInfoWC: the profile window, opened from the home window's avatar. It shows the signed-in
// account as the last sign-in stored it in the settings (display name, account, mobile number,
// telephone, e-mail, department, organisation, avatar) and offers a rename of the display name
// in place, the avatar window, and three entries: the self-service portal (opened in the
// browser), the change-password window and signing out. windowCenter makes it once
// (userInfoWindow) and keeps it; it is shown and hidden, never destroyed. Every outlet is a view
// of its own name. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/home/ProfileWindowSeam.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "app/widgets/UserInfoButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/WindowController.h"

class UserInfoWC : public pf::ui::WindowController, public ProfileWindowSeam {
public:
    static constexpr const char* kWindowName = "userInfoWindow";
    static constexpr const char* kAvatarFile = "header.jpg";
    static constexpr const char* kDefaultAvatar = "image_defaultuser.png";

    static std::shared_ptr<UserInfoWC> create();
    ~UserInfoWC() override;

    // The one-time set-up: title-bar buttons hidden, colours, the entries' kinds and actions, the
    // avatar's hover area, the language observation, the texts, the profile, the subscriptions.
    void windowDidLoad() override;
    // Refills every field, the entries' visibility and the avatar from the settings; an
    // unfinished rename ends here without being committed.
    void setUserInfo() override;
    // Captions and entry titles from the table "home".
    void changeLanguage();
    // Commits a rename: a name of spaces only changes nothing (the field stays editable);
    // otherwise the engine is asked and, only when it accepts, the name is stored under
    // "userDisplayName" and the rename ends. A refusal puts the stored name back in the field
    // and says so in a notice; the rename goes on.
    void changeNameAction();

    // The avatar's overlay and its button show while the pointer is over the avatar.
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    // A click in the window outside the name field commits a rename, only while the field is
    // editable and either it holds the focus or nothing does.
    void mouseDown(const pf::ui::Event& event) override;

    // The self-service portal's address from the settings: the stored prefix, the path the
    // server's version calls for, then the token.
    static std::string selfServiceLink();

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> disPlayNameTF() const { return m_disPlayNameTF.lock(); }
    std::shared_ptr<QNSTAnswerButton> changeNameBtn() const { return m_changeNameBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> accoutLb() const { return m_accoutLb.lock(); }
    std::shared_ptr<pf::ui::ImageView> headImg() const { return m_headImg.lock(); }
    std::shared_ptr<pf::ui::View> toastBg() const { return m_toastBg.lock(); }
    std::shared_ptr<pf::ui::Button> changeHeadImgBtn() const { return m_changeHeadImgBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> cellPhoneLb() const { return m_cellPhoneLb.lock(); }
    std::shared_ptr<pf::ui::TextField> cellPhoneValue() const { return m_cellPhoneValue.lock(); }
    std::shared_ptr<pf::ui::TextField> telePhoneLb() const { return m_telePhoneLb.lock(); }
    std::shared_ptr<pf::ui::TextField> telePhoneValue() const { return m_telePhoneValue.lock(); }
    std::shared_ptr<pf::ui::TextField> mailLb() const { return m_mailLb.lock(); }
    std::shared_ptr<pf::ui::TextField> mailValue() const { return m_mailValue.lock(); }
    std::shared_ptr<pf::ui::TextField> departmentLb() const { return m_departmentLb.lock(); }
    std::shared_ptr<pf::ui::TextField> departmentValue() const { return m_departmentValue.lock(); }
    std::shared_ptr<pf::ui::TextField> companyLb() const { return m_companyLb.lock(); }
    std::shared_ptr<pf::ui::TextField> companyValue() const { return m_companyValue.lock(); }
    std::shared_ptr<pf::ui::TextField> titleLb() const { return m_titleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> titleValue() const { return m_titleValue.lock(); }
    std::shared_ptr<UserInfoButton> selfServerView() const { return m_selfServerView.lock(); }
    std::shared_ptr<UserInfoButton> changePasswordView() const { return m_changePasswordView.lock(); }
    std::shared_ptr<UserInfoButton> logOutView() const { return m_logOutView.lock(); }

protected:
    UserInfoWC() = default;
    // The window "userInfoWindow" with its controls.
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    // The entries' title colours, kinds and actions.
    void setUpEntries();
    void allRxActions();
    void filterName(const std::string& typed);
    void startRename();
    void showAvatar(const std::string& path);
    // The entries' actions (UserInfoWCEntries.cpp).
    void openSelfService();
    void openChangePassword();
    void askToSignOut();
    void signOut();

    std::weak_ptr<pf::ui::TextField> m_disPlayNameTF;
    std::weak_ptr<QNSTAnswerButton> m_changeNameBtn;
    std::weak_ptr<pf::ui::TextField> m_accoutLb;
    std::weak_ptr<pf::ui::ImageView> m_headImg;
    std::weak_ptr<pf::ui::View> m_toastBg;
    std::weak_ptr<pf::ui::Button> m_changeHeadImgBtn;
    std::weak_ptr<pf::ui::TextField> m_cellPhoneLb, m_cellPhoneValue;
    std::weak_ptr<pf::ui::TextField> m_telePhoneLb, m_telePhoneValue;
    std::weak_ptr<pf::ui::TextField> m_mailLb, m_mailValue;
    std::weak_ptr<pf::ui::TextField> m_departmentLb, m_departmentValue;
    std::weak_ptr<pf::ui::TextField> m_companyLb, m_companyValue;
    std::weak_ptr<pf::ui::TextField> m_titleLb, m_titleValue;
    std::weak_ptr<UserInfoButton> m_selfServerView;
    std::weak_ptr<UserInfoButton> m_changePasswordView;
    std::weak_ptr<UserInfoButton> m_logOutView;
    std::shared_ptr<pf::ui::TrackingArea> m_headArea; // over headImg, reporting to this controller
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};

// HomeVC: the home view, content of the home window. Three tabs (Meetings, Contacts, Settings)
// as three buttons, each showing its view and hiding the other two (the selected tab's button in
// state 3, the others in state 0); the avatar button, which opens the profile window and shows
// the downloaded or uploaded picture; and the registration indicator. The Contacts tab button
// hides when the service turned the contacts page off ("contactWebPage" false). logOut() signs
// the user out and brings back the login window (HomeWindowSeam). Every outlet is a view of its
// own name. The Meetings and Contacts tabs hold the service's pages (MymeetingWebVC,
// ContactWebVC), which live as long as the home view. Main thread only.
#pragma once

#include <memory>

#include "app/core/HomeWindowSeam.h"
#include "app/home/ContactWebVC.h"
#include "app/home/MymeetingWebVC.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

// Posted (no object) each time the home view is about to appear: the embedded pages rebuild
// their web views.
inline constexpr const char* kCreateWKWebViewNotification = "createWKWebView";

class HomeVC : public pf::ui::ViewController, public HomeWindowSeam {
public:
    static constexpr double kWidth = 960;
    static constexpr double kHeight = 640;
    static constexpr double kAvatarCornerRadius = 24;
    static constexpr double kProfileOffset = 96; // the profile window's left edge from the home window's
    static constexpr const char* kDefaultAvatar = "image_defaultuser.png";

    static std::shared_ptr<HomeVC> create();

    // The view with its outlets.
    void loadView() override;
    // Language observation, tab titles, the subscriptions, the Meetings tab, the round avatar.
    void viewDidLoad() override;
    // Posts "createWKWebView", then hides the Contacts tab button exactly when "contactWebPage"
    // holds the Boolean false.
    void viewWillAppear() override;
    // The tab titles from the table "home".
    void changeLanguage();
    // After the default handling, the profile window is ordered out.
    void mouseDown(const pf::ui::Event& event) override;
    // After the default handling, the home window comes forward as key.
    void mouseEntered(const pf::ui::Event& event) override;

    // isLogin false, the engine's sign-out, "SHOWLOGINWINDOW", then the avatar, incoming-call,
    // meeting-password and change-password windows and the home window ordered out. Resets
    // nothing in the view.
    void logOut() override;

    // Outlets; null before the view is loaded.
    std::shared_ptr<pf::ui::Button> userHeadBtn() const { return m_userHeadBtn.lock(); }
    std::shared_ptr<pf::ui::ImageView> registerBtn() const { return m_registerBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> meetingBtn() const { return m_meetingBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> contactBtn() const { return m_contactBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> settingBtn() const { return m_settingBtn.lock(); }
    std::shared_ptr<pf::ui::View> meetingView() const { return m_meetingView.lock(); }
    std::shared_ptr<pf::ui::View> contactView() const { return m_contactView.lock(); }
    std::shared_ptr<pf::ui::View> settingView() const { return m_settingView.lock(); }
    // The service's pages of the Meetings and Contacts tabs; null before the view is loaded.
    std::shared_ptr<MymeetingWebVC> meetingPage() const { return m_meetingPage; }
    std::shared_ptr<ContactWebVC> contactPage() const { return m_contactPage; }

protected:
    HomeVC() = default;

private:
    enum class Tab { meetings, contacts, settings };
    void allRxActions();
    void select(Tab tab);
    void showAvatar(const std::shared_ptr<pf::ui::Image>& image);
    void showDefaultAvatar();
    void showProfileWindow();
    // The service's pages in their tabs (HomeVCPages.cpp).
    void embedPages();
    // A tap on a tab button: the tab is selected, and a page that was hidden loads anew.
    void showTab(Tab tab);

    std::weak_ptr<pf::ui::Button> m_userHeadBtn;
    std::weak_ptr<pf::ui::ImageView> m_registerBtn;
    std::weak_ptr<QNSTAnswerButton> m_meetingBtn;
    std::weak_ptr<QNSTAnswerButton> m_contactBtn;
    std::weak_ptr<QNSTAnswerButton> m_settingBtn;
    std::weak_ptr<pf::ui::View> m_meetingView;
    std::weak_ptr<pf::ui::View> m_contactView;
    std::weak_ptr<pf::ui::View> m_settingView;
    std::shared_ptr<MymeetingWebVC> m_meetingPage;
    std::shared_ptr<ContactWebVC> m_contactPage;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};

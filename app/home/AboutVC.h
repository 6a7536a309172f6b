// AboutVC: the about page of the settings: the application's icon, version and rights notice,
// the company logo of the UI language, a manual update check, the feedback window, and the
// deployment's service agreement and privacy policy opened in the default browser. The two
// links are hidden only when the deployment's "showServiceAgreement" is exactly "false".
// The settings screen hosts it from the storyboard "Main", scene "AboutVC". Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/StackView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class AboutVC : public pf::ui::ViewController {
public:
    static constexpr const char* kIdentifier = "AboutVC"; // its scene in the storyboard "Main"

    static std::shared_ptr<AboutVC> create();

    void loadView() override;
    // In order: language observation, the texts, the button actions, the links' visibility and
    // the two action buttons' normal state.
    void viewDidLoad() override;
    // Every text and the company logo from the UI language; empty texts without a bundle.
    void changeLanguage();

    // A deployment link as it is opened: every backslash removed.
    static std::string linkAddress(const std::string& stored);

    // Outlets; null before the view is loaded.
    std::shared_ptr<pf::ui::ImageView> iconImg() const { return m_iconImg.lock(); }
    std::shared_ptr<pf::ui::ImageView> companyImg() const { return m_companyImg.lock(); }
    std::shared_ptr<pf::ui::TextField> versionLb() const { return m_versionLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> checkVersionBtn() const { return m_checkVersionBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> feedBackBtn() const { return m_feedBackBtn.lock(); }
    std::shared_ptr<pf::ui::StackView> privateView() const { return m_privateView.lock(); }
    std::shared_ptr<QNSTAnswerButton> agreementBtn() const { return m_agreementBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> andLb() const { return m_andLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> privateBtn() const { return m_privateBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> copyRightLb() const { return m_copyRightLb.lock(); }

protected:
    AboutVC() = default;

private:
    void allRxActions();
    void showFeedback();
    static void openLink(const std::string& stored, const char* what);

    std::weak_ptr<pf::ui::ImageView> m_iconImg;
    std::weak_ptr<pf::ui::ImageView> m_companyImg;
    std::weak_ptr<pf::ui::TextField> m_versionLb;
    std::weak_ptr<QNSTAnswerButton> m_checkVersionBtn;
    std::weak_ptr<QNSTAnswerButton> m_feedBackBtn;
    std::weak_ptr<pf::ui::StackView> m_privateView;
    std::weak_ptr<QNSTAnswerButton> m_agreementBtn;
    std::weak_ptr<pf::ui::TextField> m_andLb;
    std::weak_ptr<QNSTAnswerButton> m_privateBtn;
    std::weak_ptr<pf::ui::TextField> m_copyRightLb;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag; // last: the subscriptions end first
};

// AlertWC: the alert window whose content an alert category chooses. The login pages use it
// for an expired password (4: the user must change it; the change button runs the page's
// changePassword hand-over) and a password about to expire (5: the extra text is the number of
// days; the change button opens the change-password window through ChangePasswordSeam). The
// class also carries the call-ended (0), plain-message (1), roll-call (2) and check-in-ended
// (3) variants, which confirm by ordering the window out. Texts come from the table
// "alertwc". While a category-4 alert exists, every window's closing stores the setting
// "canClickBackBtn" as true. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/StateHolders.h"
#include "app/widgets/CustomWindowController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"

class AlertWC : public CustomWindowController {
public:
    static constexpr const char* kNibName = "AlertWC";

    enum class alertCategory : int {
        callend = 0,               // extra text: the meeting number
        message = 1,               // a plain message
        attendenceCheck = 2,       // extra text: the roll call's attendance id
        checkInEnd = 3,            // check-in has ended
        passwordExpiration = 4,    // the password has expired
        passwordAboutToExpire = 5, // extra text: the number of days left
    };

    // An alert whose window, built on first use, comes from `nibName` (the creator names it).
    static std::shared_ptr<AlertWC> create(std::string nibName = kNibName);

    // Stores the category and the extra text (a missing one as the empty text), fills the
    // window for the category (loading it first when needed) and centres it over the main
    // window.
    void setAlertCategory(alertCategory category, std::optional<std::string> extention = std::nullopt);
    // The integer entry: a raw value outside 0 to 5 is ignored after one log line.
    void setAlertCategory(int category, std::optional<std::string> extention);

    alertCategory alertType() const { return m_alertType; }
    const std::string& extention() const { return m_extention; }

    // The creator's hand-over, run by the change button of category 4.
    std::function<void()> changePassword;

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::ImageView> imageView() const { return m_imageView.lock(); }
    std::shared_ptr<pf::ui::TextField> meetingNumberLb() const { return m_meetingNumberLb.lock(); }
    std::shared_ptr<pf::ui::TextField> meetingContentLb() const { return m_meetingContentLb.lock(); }
    std::shared_ptr<pf::ui::TextField> centerLb() const { return m_centerLb.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> contentConstraint() const { return m_contentConstraint.lock(); }
    std::shared_ptr<pf::ui::View> bottomView() const { return m_bottomView.lock(); }
    std::shared_ptr<QNSTAnswerButton> firstBtn() const { return m_firstBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> sureBtn() const { return m_sureBtn.lock(); }

    // Floating level, no miniaturise or zoom button, the white content and grey button bar, the
    // closing observation, the two taps, then the window and confirm titles.
    void windowDidLoad() override;
    // A window is about to close (any window): a category-4 alert stores "canClickBackBtn" as
    // true and goes on listening; any other category stops listening.
    void windowWillClose();

protected:
    explicit AlertWC(std::string nibName) : CustomWindowController(std::move(nibName)) {}
    // The picture, the meeting number and content lines, the centred message, and the button
    // bar with the secondary and confirm buttons, all shown, the texts empty.
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    void fill();
    void setPasswordAboutToExpire();
    void confirm();
    void openChangePasswordWindow();

    alertCategory m_alertType = alertCategory::callend;
    std::string m_extention;
    std::weak_ptr<pf::ui::ImageView> m_imageView;
    std::weak_ptr<pf::ui::TextField> m_meetingNumberLb;
    std::weak_ptr<pf::ui::TextField> m_meetingContentLb;
    std::weak_ptr<pf::ui::TextField> m_centerLb;
    std::weak_ptr<pf::ui::LayoutConstraint> m_contentConstraint;
    std::weak_ptr<pf::ui::View> m_bottomView;
    std::weak_ptr<QNSTAnswerButton> m_firstBtn;
    std::weak_ptr<QNSTAnswerButton> m_sureBtn;
    std::unique_ptr<pf::ObserverToken> m_closeObserver;
    pf::rx::DisposeBag m_disposeBag;
};

template <> struct RawValueRange<AlertWC::alertCategory> { static constexpr int last = 5; };

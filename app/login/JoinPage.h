// JoinPage: the guest-join page of the login window: meeting number (with a drop-down list of
// the numbers joined lately), display name, the server row for a private server, the check
// boxes that join with the camera or the microphone off, and the buttons that join with video
// or with audio only. It fills itself from the settings and switches the engine's camera and
// microphone to the stored choices whenever it is laid out; the login window binds the join
// buttons, the check boxes, the server button and the fields. A click on its background closes
// the history list and reaches no view below it.
//
// The home window's join dialog hosts a second JoinPage that it fills and wires itself: such a
// page is marked hosted by a dialog before it is first drawn and then skips the set-up the
// login window's page makes at its first drawing. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/core/StateHolders.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/widgets/GeneralTableView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/StackView.h"
#include "platform/ui/TextField.h"

class JoinPage : public NibView {
public:
    // Distances of the join options below the fields, in points.
    static constexpr double kCloudOptionsDistance = 24;   // no server row
    static constexpr double kPrivateOptionsDistance = 64; // below the server row
    // The history list's height: a row per number plus the panel's margin, in points.
    static constexpr double kHistoryRowHeight = 32;
    static constexpr double kHistoryMargin = 8;

    static std::shared_ptr<JoinPage> create(pf::ui::Rect frame = {});
    // Registers the nib "JoinPage".
    static void registerNib();

    // Lays the page out for the server kind `type` and fills it from the settings: texts, the
    // server row ("privateAddress"), the meeting number and display name last used, the camera
    // and microphone choices (also handed to the engine; missing or not a Boolean: on, box
    // off), the history button (shown only with at least one stored number) and the history
    // list, closed. Subscribes to nothing.
    void changeLanguage(LoginTypes type);

    // Whether a dialog hosts this page and sets it up itself; set before the first drawing.
    bool isHostedByDialog() const { return m_hostedByDialog; }
    void setHostedByDialog(bool hosted) { m_hostedByDialog = hosted; }

    // Closes the history list; the click goes no further.
    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;
    // Inspection adds the two layout distances.
    pf::ui::AutomationProperties automationProperties() const override;

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::TextField> titleLb() const { return m_titleLb.lock(); }
    std::shared_ptr<modifiedTextFieldBorderColor> confNumTf() const { return m_confNumTf.lock(); }
    std::shared_ptr<pf::ui::TextField> userTf() const { return m_userTf.lock(); }
    std::shared_ptr<pf::ui::StackView> serverStackView() const { return m_serverStackView.lock(); }
    std::shared_ptr<pf::ui::TextField> serverLb() const { return m_serverLb.lock(); }
    std::shared_ptr<pf::ui::TextField> serverValue() const { return m_serverValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> serverBtn() const { return m_serverBtn.lock(); }
    std::shared_ptr<pf::ui::Button> cameraBtn() const { return m_cameraBtn.lock(); }
    std::shared_ptr<pf::ui::Button> micBtn() const { return m_micBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> videoBtn() const { return m_videoBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> audioBtn() const { return m_audioBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> showHistoryBtn() const { return m_showHistoryBtn.lock(); }
    std::shared_ptr<GeneralTableView> historyView() const { return m_historyView.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> historyViewConstraint() const {
        return m_historyViewConstraint.lock();
    }
    std::shared_ptr<pf::ui::TextField> joinOptionLb() const { return m_joinOptionLb.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> optionsConstraint() const { return m_optionsConstraint.lock(); }
    std::shared_ptr<pf::ui::TextField> memberOptionLb() const { return m_memberOptionLb.lock(); }

protected:
    explicit JoinPage(pf::ui::Rect frame) : NibView(frame) {}
    // At the first drawing, unless a dialog hosts the page: the white background, the list's
    // shadow, the history button's toggle and the hiding of that button once the last stored
    // number is deleted from the list.
    void setUpAtFirstDraw() override;

private:
    // Opens or closes the list when numbers are stored; nothing otherwise.
    void toggleHistory();
    // A number picked in the list: into the number field, the buttons enabled.
    void chooseHistoryNumber(const std::string& number);
    void showHistoryButtonForStoredNumbers();
    void sizeHistoryList(std::size_t entries);

    std::weak_ptr<pf::ui::TextField> m_titleLb;
    std::weak_ptr<modifiedTextFieldBorderColor> m_confNumTf;
    std::weak_ptr<pf::ui::TextField> m_userTf;
    std::weak_ptr<pf::ui::StackView> m_serverStackView;
    std::weak_ptr<pf::ui::TextField> m_serverLb;
    std::weak_ptr<pf::ui::TextField> m_serverValue;
    std::weak_ptr<QNSTAnswerButton> m_serverBtn;
    std::weak_ptr<pf::ui::Button> m_cameraBtn;
    std::weak_ptr<pf::ui::Button> m_micBtn;
    std::weak_ptr<QNSTAnswerButton> m_videoBtn;
    std::weak_ptr<QNSTAnswerButton> m_audioBtn;
    std::weak_ptr<QNSTAnswerButton> m_showHistoryBtn;
    std::weak_ptr<GeneralTableView> m_historyView;
    std::weak_ptr<pf::ui::LayoutConstraint> m_historyViewConstraint;
    std::weak_ptr<pf::ui::TextField> m_joinOptionLb;
    std::weak_ptr<pf::ui::LayoutConstraint> m_optionsConstraint;
    std::weak_ptr<pf::ui::TextField> m_memberOptionLb;
    bool m_hostedByDialog = false;
    pf::rx::DisposeBag m_disposeBag; // the one-time set-up's subscriptions
};

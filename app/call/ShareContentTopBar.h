// ShareContentTopBar: the control bar along the top edge of the share control window. It holds
// the share's buttons in `viewBg`, the sharer's name in the tab `nameBg` below it and the badge
// of waiting participants. It slides up out of sight after a countdown of three one-second
// ticks, keeps its window in front while hidden, and slides back in while the pointer is over
// the bar or its name tab. The share control window drives it. Made from the nib
// "ShareContentTopBar". Main thread only; the timer runs on the main run loop.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/StackView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"

class ShareContentTopBar : public NibView {
public:
    static constexpr const char* kNibName = "ShareContentTopBar";
    static constexpr double kShownOffset = 0;
    static constexpr double kHiddenOffset = -88; // the bar's own height: slid up out of sight
    static constexpr double kNameTabHeight = 24;
    static constexpr double kHeight = 88 + kNameTabHeight; // the bar and the tab hanging below it
    static constexpr int kCountDownStart = 3;
    static constexpr pf::Millis kTickMs = 1000;
    // Entered and exited, active always.
    static constexpr std::uint32_t kTrackingOptions =
        pf::ui::trackingMouseEnteredAndExited | pf::ui::trackingActiveAlways;

    static std::shared_ptr<ShareContentTopBar> create(pf::ui::Rect frame = {});
    ~ShareContentTopBar() override;
    // Registers the nib: `viewBg` with the row `buttonStackView` of the buttons and the badge
    // `holdView` (with `holdNumber`), and the tab `nameBg` with `shareName`.
    static void registerNib();

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::ui::View> viewBg() const { return m_viewBg.lock(); }
    std::shared_ptr<pf::ui::View> nameBg() const { return m_nameBg.lock(); }
    std::shared_ptr<QNSTAnswerButton> shareAudioBtn() const { return m_shareAudioBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> micBtn() const { return m_micBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> micDevicesBtn() const { return m_micDevicesBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> cameraBtn() const { return m_cameraBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> cameraDevicesBtn() const { return m_cameraDevicesBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> meetingBtn() const { return m_meetingBtn.lock(); }
    std::shared_ptr<pf::ui::Button> saveBtn() const { return m_saveBtn.lock(); }
    std::shared_ptr<pf::ui::Button> pauseBtn() const { return m_pauseBtn.lock(); }
    std::shared_ptr<pf::ui::Button> stopBtn() const { return m_stopBtn.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> viewBgConstraint() const { return m_viewBgConstraint; }
    std::shared_ptr<pf::ui::TextField> shareName() const { return m_shareName.lock(); }
    std::shared_ptr<pf::ui::StackView> buttonStackView() const { return m_buttonStackView.lock(); }
    std::shared_ptr<pf::ui::View> holdView() const { return m_holdView.lock(); }
    std::shared_ptr<pf::ui::TextField> holdNumber() const { return m_holdNumber.lock(); }

    // The open pickers, kept by the share control window.
    bool isShowAudiosView = false;
    bool isShowCamerasView = false;
    // The countdown: ticks left before the bar hides, and whether it counts.
    bool needCountDown = true;
    int countDown = 0;
    std::shared_ptr<pf::Timer> timer() const { return m_timer; }
    // The tracking areas over `nameBg` and `viewBg`; null while there is none.
    std::shared_ptr<pf::ui::TrackingArea> area() const { return m_area; }
    std::shared_ptr<pf::ui::TrackingArea> viewArea() const { return m_viewArea; }

    // Sets `viewBgConstraint` (kShownOffset or kHiddenOffset) and moves the bar and its tab.
    void slide(double offset);
    // Restarts the countdown at 3 with counting on; a second call keeps the one timer.
    void startTimer();
    // Counting off and the timer invalidated and dropped.
    void stopCountDown();

    // One area over each of `nameBg` and `viewBg`, replacing the earlier ones.
    void updateTrackingAreas() override;
    // Over the bar or its tab: shown, counting off. Leaving: counting on again unless a picker
    // is open.
    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    // The bar across the view's width, the tab centred below it, offset by the constraint.
    void layout() override;
    // Whether the bar shows, the countdown and the open pickers, for inspection.
    pf::ui::AutomationProperties automationProperties() const override;

protected:
    explicit ShareContentTopBar(pf::ui::Rect frame) : NibView(frame) {}

private:
    void tick();
    std::shared_ptr<pf::ui::TrackingArea> trackOver(pf::ui::View& view);

    std::weak_ptr<pf::ui::View> m_viewBg; // the nib's content owns the views
    std::weak_ptr<pf::ui::View> m_nameBg;
    std::weak_ptr<QNSTAnswerButton> m_shareAudioBtn;
    std::weak_ptr<QNSTAnswerButton> m_micBtn;
    std::weak_ptr<QNSTAnswerButton> m_micDevicesBtn;
    std::weak_ptr<QNSTAnswerButton> m_cameraBtn;
    std::weak_ptr<QNSTAnswerButton> m_cameraDevicesBtn;
    std::weak_ptr<QNSTAnswerButton> m_meetingBtn;
    std::weak_ptr<pf::ui::Button> m_saveBtn;
    std::weak_ptr<pf::ui::Button> m_pauseBtn;
    std::weak_ptr<pf::ui::Button> m_stopBtn;
    std::shared_ptr<pf::ui::LayoutConstraint> m_viewBgConstraint =
        pf::ui::LayoutConstraint::create(0, "viewBgConstraint");
    std::weak_ptr<pf::ui::TextField> m_shareName;
    std::weak_ptr<pf::ui::StackView> m_buttonStackView;
    std::weak_ptr<pf::ui::View> m_holdView;
    std::weak_ptr<pf::ui::TextField> m_holdNumber;
    std::shared_ptr<pf::ui::TrackingArea> m_area;
    std::shared_ptr<pf::ui::TrackingArea> m_viewArea;
    std::shared_ptr<pf::Timer> m_timer; // invalidated by stopCountDown and our destructor
};

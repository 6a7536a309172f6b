// NetworkStartView: the start panel of the network test. Idle it shows a hint and the start
// button; while a test runs it shows the testing title and the progress text instead. Its texts
// come from the table "Network". Made from the nib "NetworkStartView"; every outlet is a view of
// its own name. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"

class NetworkStartView : public NibView {
public:
    static std::shared_ptr<NetworkStartView> create(pf::ui::Rect frame = {});
    // Registers the nib "NetworkStartView".
    static void registerNib();

    // The title, hint, testing title and start button's title; the button's width follows its
    // title (its width in the button's font plus 30).
    void changeLanguage();
    // Testing: the hint and the start button hidden, the progress and the testing title shown;
    // idle: the opposite.
    void changeStartState(bool testing);

    // The base view draws, then the panel is layer-backed with an opaque white background.
    void draw(pf::ui::Rect dirtyRect) override;

    // Outlets, set by the nib; null before it is loaded.
    std::shared_ptr<pf::ui::TextField> netWorkTitle() const { return m_netWorkTitle.lock(); }
    std::shared_ptr<pf::ui::TextField> startLb() const { return m_startLb.lock(); }
    std::shared_ptr<pf::ui::TextField> progressValue() const { return m_progressValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> startBtn() const { return m_startBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> startTitle() const { return m_startTitle.lock(); }
    std::shared_ptr<pf::ui::LayoutConstraint> startBtnConstraint() const { return m_startBtnConstraint; }

protected:
    explicit NetworkStartView(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::TextField> m_netWorkTitle;
    std::weak_ptr<pf::ui::TextField> m_startLb;
    std::weak_ptr<pf::ui::TextField> m_progressValue;
    std::weak_ptr<QNSTAnswerButton> m_startBtn;
    std::weak_ptr<pf::ui::TextField> m_startTitle;
    std::shared_ptr<pf::ui::LayoutConstraint> m_startBtnConstraint; // the start button's width
};

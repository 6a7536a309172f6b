// ShareManagerBottomView: the share picker's bottom bar: the check buttons "shareAudioBtn"
// (share the computer's sound) and "fluencyBtn" (a high frame rate), and the Share button
// "shareBtn". It has no behaviour of its own: the picker reads and sets the buttons. Made from
// the nib "ShareManagerBottomView", whose texts are read when it loads. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/Button.h"

class ShareManagerBottomView : public NibView {
public:
    static constexpr const char* kNibName = "ShareManagerBottomView";
    static constexpr double kHeight = 56;

    static std::shared_ptr<ShareManagerBottomView> create(pf::ui::Rect frame = {});
    static void registerNib();

    std::shared_ptr<pf::ui::Button> shareAudioBtn() const { return m_shareAudioBtn.lock(); }
    std::shared_ptr<pf::ui::Button> fluencyBtn() const { return m_fluencyBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> shareBtn() const { return m_shareBtn.lock(); }

protected:
    explicit ShareManagerBottomView(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::Button> m_shareAudioBtn; // the nib's content owns them
    std::weak_ptr<pf::ui::Button> m_fluencyBtn;
    std::weak_ptr<QNSTAnswerButton> m_shareBtn;
};

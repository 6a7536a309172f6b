// NetworkFailedView: the failure panel of the network test: a title, a hint and the re-check
// button, whose click the test binds. Its texts are set once, by its nib, from the table
// "Network" of the UI language at that time; no code changes them later. Made from the nib
// "NetworkFailedView"; every outlet is a view of its own name. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/ui/TextField.h"

class NetworkFailedView : public NibView {
public:
    static std::shared_ptr<NetworkFailedView> create(pf::ui::Rect frame = {});
    // Registers the nib "NetworkFailedView".
    static void registerNib();

    // The base view draws, then the panel is layer-backed with an opaque white background.
    void draw(pf::ui::Rect dirtyRect) override;

    // Outlets, set by the nib; null before it is loaded.
    std::shared_ptr<pf::ui::TextField> failedTitle() const { return m_failedTitle.lock(); }
    std::shared_ptr<QNSTAnswerButton> reCheckBtn() const { return m_reCheckBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> failedToastTitle() const { return m_failedToastTitle.lock(); }

protected:
    explicit NetworkFailedView(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::weak_ptr<pf::ui::TextField> m_failedTitle;
    std::weak_ptr<QNSTAnswerButton> m_reCheckBtn;
    std::weak_ptr<pf::ui::TextField> m_failedToastTitle;
};

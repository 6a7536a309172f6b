// ChangeNameView: the in-call panel where a participant changes the name the others see: a
// caption, one field and cancel and confirm buttons. What is typed is cleaned by the shared
// display-name rule; confirm is disabled while the field is empty and renames the user in the
// meeting's chat and then in the conference. The in-call view sets the caption and placeholder
// and shows the panel; the panel binds its controls at its first drawing. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "app/core/modifiedTextFieldBorderColor.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class ChangeNameView : public NibView {
public:
    static std::shared_ptr<ChangeNameView> create(pf::ui::Rect frame = {});
    // Registers the nib "ChangeNameView": caption, field, cancel and confirm.
    static void registerNib();

    // Confirm: with a non-empty field, the chat's display name, then the conference's, then
    // the panel hides. An empty field does nothing.
    void renameAction();

    // Outlets, set by the nib.
    std::shared_ptr<pf::ui::TextField> renameLb() const { return m_renameLb.lock(); }
    std::shared_ptr<modifiedTextFieldBorderColor> renameTf() const { return m_renameTf.lock(); }
    std::shared_ptr<QNSTAnswerButton> cancelBtn() const { return m_cancelBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> sureBtn() const { return m_sureBtn.lock(); }

protected:
    explicit ChangeNameView(pf::ui::Rect frame) : NibView(frame) {}
    // The first drawing binds the buttons and the field (once per panel).
    void setUpAtFirstDraw() override;

private:
    void clean(const std::string& typed);

    std::weak_ptr<pf::ui::TextField> m_renameLb;
    std::weak_ptr<modifiedTextFieldBorderColor> m_renameTf;
    std::weak_ptr<QNSTAnswerButton> m_cancelBtn;
    std::weak_ptr<QNSTAnswerButton> m_sureBtn;
    pf::rx::DisposeBag m_disposeBag;
};

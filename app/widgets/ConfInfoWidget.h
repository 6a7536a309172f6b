// ConfInfoWidget: the in-call view's conference information card: the meeting's name, number,
// join link and password, each with a copy button, and a button that copies a whole invitation.
// Every fill and every copy reads the conference information from the SDK again. The copy
// buttons are bound at the card's first drawing; the texts come from the table
// "ConfInfoWidget" of the UI language. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/kpsdk/Forward.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class ConfInfoWidget : public NibView {
public:
    static constexpr const char* kTable = "ConfInfoWidget";

    static std::shared_ptr<ConfInfoWidget> create(pf::ui::Rect frame = {});
    // Registers the nib "ConfInfoWidget": the name, the three rows and the invitation button.
    static void registerNib();

    // Fills the card from the SDK's conference information and answers the size it needs:
    // the link's width in its field's font plus 180, and 200 high with a password row, 160
    // without one (the row is hidden).
    pf::ui::Size setAllInfo();
    // Row labels and button titles in the current UI language, every button back to normal.
    void changeLanguage();
    // The invitation text of `info`, lines ended by CRLF.
    static std::string invitationText(const KPConferenceInfo& info);

    // A click on the card stops here, so it does not reach the video behind it.
    void mouseDown(const pf::ui::Event& event) override;

    // Outlets, set by the nib.
    std::shared_ptr<pf::ui::TextField> confNameLb() const { return m_confNameLb.lock(); }
    std::shared_ptr<pf::ui::TextField> confNumberLb() const { return m_confNumberLb.lock(); }
    std::shared_ptr<pf::ui::TextField> confNumberValue() const { return m_confNumberValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> confNumberBtn() const { return m_confNumberBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> confLinkLb() const { return m_confLinkLb.lock(); }
    std::shared_ptr<pf::ui::TextField> confLinkValue() const { return m_confLinkValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> confLinkBtn() const { return m_confLinkBtn.lock(); }
    std::shared_ptr<pf::ui::TextField> confPasswordLb() const { return m_confPasswordLb.lock(); }
    std::shared_ptr<pf::ui::TextField> confPasswordValue() const { return m_confPasswordValue.lock(); }
    std::shared_ptr<QNSTAnswerButton> confPasswordBtn() const { return m_confPasswordBtn.lock(); }
    std::shared_ptr<pf::ui::View> passwordStackView() const { return m_passwordStackView.lock(); }
    std::shared_ptr<QNSTAnswerButton> copyInfoBtn() const { return m_copyInfoBtn.lock(); }

protected:
    explicit ConfInfoWidget(pf::ui::Rect frame) : NibView(frame) {}
    // The first drawing binds the copy buttons and titles them (once per card).
    void setUpAtFirstDraw() override;

private:
    enum class Copied { number, link, password, invitation };
    void copy(Copied what);
    void markCopied(Copied what);
    std::shared_ptr<QNSTAnswerButton> button(Copied what) const;

    std::weak_ptr<pf::ui::TextField> m_confNameLb;
    std::weak_ptr<pf::ui::TextField> m_confNumberLb;
    std::weak_ptr<pf::ui::TextField> m_confNumberValue;
    std::weak_ptr<QNSTAnswerButton> m_confNumberBtn;
    std::weak_ptr<pf::ui::TextField> m_confLinkLb;
    std::weak_ptr<pf::ui::TextField> m_confLinkValue;
    std::weak_ptr<QNSTAnswerButton> m_confLinkBtn;
    std::weak_ptr<pf::ui::TextField> m_confPasswordLb;
    std::weak_ptr<pf::ui::TextField> m_confPasswordValue;
    std::weak_ptr<QNSTAnswerButton> m_confPasswordBtn;
    std::weak_ptr<pf::ui::View> m_passwordStackView;
    std::weak_ptr<QNSTAnswerButton> m_copyInfoBtn;
    pf::rx::DisposeBag m_disposeBag;
};

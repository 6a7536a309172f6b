// HoldView: the banner the in-call view lays over the meeting while the participant is on hold
// (kind 0: a line of text and a hang-up button that leaves the meeting) or is being moved to
// another meeting (kind 1: the transfer text and the target meeting's number, no button). The
// in-call view decides when it shows; the banner sets only its own texts, from the table
// "HoldView", when told to with changeTitle. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/NibView.h"
#include "app/core/StateHolders.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "app/widgets/WidgetTexts.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class HoldView : public NibView {
public:
    using Texts = std::map<std::string, std::string>;

    static std::shared_ptr<HoldView> create(pf::ui::Rect frame = {});
    // Registers the nib "HoldView": the line of text and the hang-up button.
    static void registerNib();

    // Stores the kind and sets the texts: kind 1, the text "transferTitle" directly followed by
    // the value under "confid" of `texts` (nothing appended without one) and the button hidden;
    // kind 0, the button shown with the caption "hangUp" and the line "holdTitle".
    void changeTitle(HoldTypes kind, const std::optional<Texts>& texts = std::nullopt);
    // The in-call view's integer entry: a kind other than 0 or 1 is ignored after a log line.
    void changeTitle(int kind, const std::optional<Texts>& texts);
    HoldTypes holdType() const { return m_holdType; }

    // The hang-up button's action: leaves the meeting (kp_leaveConference).
    void callendAction();

    // After the base view's drawing, the hang-up button back in its normal look.
    void draw(pf::ui::Rect dirtyRect) override;
    // Inspection adds the kind ("hold" or "transfer").
    pf::ui::AutomationProperties automationProperties() const override;

    // Outlets, set by the nib.
    std::shared_ptr<pf::ui::TextField> holdTitle() const { return m_holdTitle.lock(); }
    std::shared_ptr<QNSTAnswerButton> hangUpBtn() const { return m_hangUpBtn.lock(); }

protected:
    explicit HoldView(pf::ui::Rect frame) : NibView(frame) {}

private:
    // The text of `key` in the table "HoldView" of the current UI language.
    static std::string localized(std::string_view key) { return widgetTexts::holdView(key); }

    HoldTypes m_holdType = HoldTypes::hold;
    std::weak_ptr<pf::ui::TextField> m_holdTitle;
    std::weak_ptr<QNSTAnswerButton> m_hangUpBtn;
    pf::rx::DisposeBag m_disposeBag;
};

// GeneralPromptWC: the one-message prompt of conference situations that need the user's
// acknowledgement: the host ended the call (0), the network is unavailable (1), a roll call
// (2, the extra text being the attendance id), check-in ended (3) and a participant's leave
// prompt (6). The category is fixed at creation; 4 and 5 are valid but set no texts. The texts
// come from the tables "video" and "leavewc" and follow "changeLanguage" once the window is
// loaded. firstBtn and secondBtn close the window; thirdBtn answers the roll call (2), leaves
// the meeting (6) or only closes. It is the registry's call-ended prompt (PromptWindowSeam),
// and GeneralPromptMaker makes the bridge's new prompts. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/bridge/PromptWindowSeam.h"
#include "app/core/StateHolders.h"
#include "app/widgets/CustomWindowController.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/TextField.h"

class GeneralPromptWC : public CustomWindowController, public PromptWindowSeam {
public:
    static constexpr const char* kNibName = "GeneralPromptWC";

    // A prompt of `category` whose window is built on first use; a missing extra text is
    // stored as the empty text. Without arguments: the leave prompt (6).
    static std::shared_ptr<GeneralPromptWC> create(PromptCategory category = PromptCategory::leaveConference,
                                                   std::optional<std::string> extention = std::nullopt);
    // The integer entry of the in-call view: null, after one log line, for a raw value that is
    // no category (below 0 or above 6).
    static std::shared_ptr<GeneralPromptWC> create(int category, std::optional<std::string> extention);

    PromptCategory category() const { return m_category; }
    const std::string& extention() const { return m_extention; }

    // The texts of the current UI language for the category, then the window re-centred over
    // the main window (4 and 5 keep their texts and are only re-centred). Also run on every
    // "changeLanguage" once the window is loaded, shown or not.
    void changeLanguage() override;

    // Outlets; null before the window is loaded.
    std::shared_ptr<pf::ui::TextField> mainTitleLb() const { return m_mainTitleLb.lock(); }
    std::shared_ptr<pf::ui::TextField> subTitleLb() const { return m_subTitleLb.lock(); }
    std::shared_ptr<QNSTAnswerButton> firstBtn() const { return m_firstBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> secondBtn() const { return m_secondBtn.lock(); }
    std::shared_ptr<QNSTAnswerButton> thirdBtn() const { return m_thirdBtn.lock(); }

    // Floating level, no title-bar buttons, the buttons in their normal look, the language
    // observation, the texts, then the three taps.
    void windowDidLoad() override;

protected:
    GeneralPromptWC(PromptCategory category, std::string extention)
        : CustomWindowController(kNibName), m_category(category), m_extention(std::move(extention)) {}
    // The window and its outlets, as the nib lays them out: a title, a message and three
    // buttons, all shown, with the nib's own texts.
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    void thirdButtonTapped();

    PromptCategory m_category;
    std::string m_extention;
    std::weak_ptr<pf::ui::TextField> m_mainTitleLb;
    std::weak_ptr<pf::ui::TextField> m_subTitleLb;
    std::weak_ptr<QNSTAnswerButton> m_firstBtn;
    std::weak_ptr<QNSTAnswerButton> m_secondBtn;
    std::weak_ptr<QNSTAnswerButton> m_thirdBtn;
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    pf::rx::DisposeBag m_disposeBag;
};

// The bridge's maker of new prompts (the network-unavailable one): a new GeneralPromptWC each
// time. The caller brings its window forward; the shown window keeps the prompt alive.
class GeneralPromptMaker final : public PromptWindowMaker {
public:
    std::shared_ptr<pf::ui::WindowController> makePrompt(PromptCategory category,
                                                         const std::string& extra) override;
};

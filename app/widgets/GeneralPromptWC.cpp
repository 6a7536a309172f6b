// GeneralPromptWC: the prompt's window, its texts per category and its three buttons.
#include "app/widgets/GeneralPromptWC.h"

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Window.h"

namespace {

// Shows one message for a conference situation and carries out the user's answer. create() fixes
// the category; makeWindow builds the window with its placeholder texts, and windowDidLoad then
// wires the language observer and the taps. changeLanguage chooses texts and visible buttons by
// category, both at load and on each language notification. A tap on the third button makes the
// SDK call the category asks for, if it has one, and closes the window, while the other two
// buttons only close it.
constexpr const char* kVideoTable = "video";
constexpr const char* kLeaveTable = "leavewc";

// The messages of the four situation prompts, by category 0 to 3.
constexpr const char* kSituationMessages[] = {"callendbyhost", "networkunavailable", "attendenceCheck",
                                              "checkInEnd"};

// Unhides as well as titles the button, so a category's branch in changeLanguage states the full
// look of each button it shows.
void showButton(const std::shared_ptr<QNSTAnswerButton>& button, const std::string& title) {
    if (!button) return;
    button->setHidden(false);
    button->setTitle(title);
}

void setText(const std::shared_ptr<pf::ui::TextField>& field, const std::string& text) {
    if (field) field->setStringValue(text);
}

} // namespace

std::shared_ptr<GeneralPromptWC> GeneralPromptWC::create(PromptCategory category,
                                                         std::optional<std::string> extention) {
    return std::shared_ptr<GeneralPromptWC>(new GeneralPromptWC(category, std::move(extention).value_or("")));
}

std::shared_ptr<GeneralPromptWC> GeneralPromptWC::create(int category, std::optional<std::string> extention) {
    // The integer is checked before it becomes a PromptCategory, because changeLanguage uses the
    // raw value as an array index.
    auto known = fromRawValue<PromptCategory>(category);
    if (!known) {
        DDlogWrapper::info("GeneralPromptWC: " + std::to_string(category) +
                           " is not a prompt category; no prompt is made");
        return nullptr;
    }
    return create(*known, std::move(extention));
}

std::shared_ptr<pf::ui::Window> GeneralPromptWC::makeWindow() {
    using dialogParts::ButtonRole;
    auto window = pf::ui::Window::create({0, 0, 380, 190}, pf::ui::styleTitled | pf::ui::styleClosable);
    window->setIdentifier(kNibName);
    auto content = window->contentView();
    auto title = dialogParts::label("mainTitleLb", {20, 140, 340, 24}, "Notice");
    auto message = dialogParts::label("subTitleLb", {20, 70, 340, 60});
    // The three 104-point buttons span 20 to 124, 138 to 242 and 256 to 360: gaps of 14 points and
    // margins of 20 in a window 380 wide.
    auto first = dialogParts::button("firstBtn", {20, 20, 104, 32}, ButtonRole::secondary, "Cancel");
    auto second = dialogParts::button("secondBtn", {138, 20, 104, 32}, ButtonRole::secondary, "Close");
    auto third = dialogParts::button("thirdBtn", {256, 20, 104, 32}, ButtonRole::primary, "OK");
    for (const std::shared_ptr<pf::ui::View>& view :
         std::initializer_list<std::shared_ptr<pf::ui::View>>{title, message, first, second, third})
        content->addSubview(view);
    // The outlets are weak because the content view owns the controls; they turn null once the
    // window is gone.
    m_mainTitleLb = title;
    m_subTitleLb = message;
    m_firstBtn = first;
    m_secondBtn = second;
    m_thirdBtn = third;
    return window;
}

void GeneralPromptWC::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    floatWithoutTitleButtons(*own);
    for (const auto& button : {firstBtn(), secondBtn(), thirdBtn()})
        if (button) button->setButtonState(QNSTAnswerButtonState::normal);

    auto weak = pf::weakSelf(this);
    // The closure holds the prompt weakly, so observing the language does not keep a closed prompt
    // alive. The token is a member and so lives as long as the prompt.
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    // Sets the first texts and the first position; before this call the window still shows the
    // placeholders from makeWindow.
    changeLanguage();

    // These taps make no SDK call: cancelling the leave prompt keeps the user in the meeting.
    for (const auto& button : {firstBtn(), secondBtn()})
        pf::rx::onTap(button, weak, m_disposeBag, [](GeneralPromptWC& self) { self.close(); });
    pf::rx::onTap(thirdBtn(), weak, m_disposeBag, &GeneralPromptWC::thirdButtonTapped);
}

void GeneralPromptWC::changeLanguage() {
    auto text = [](const char* key, const char* table) { return LanguageTool::localizedString(key, table); };
    const int raw = rawValue(m_category);
    // The raw value indexes kSituationMessages, so this range has to match its four entries: raw
    // value 2 takes "attendenceCheck". A new situation category needs both an entry there and a
    // wider range here.
    if (raw >= 0 && raw <= 3) {
        setText(mainTitleLb(), text("prompt", kVideoTable));
        setText(subTitleLb(), text(kSituationMessages[raw], kVideoTable));
        // Only the third button remains, so the one way to answer these prompts in the window is
        // thirdButtonTapped.
        outlet::setHidden(firstBtn(), true);
        outlet::setHidden(secondBtn(), true);
        showButton(thirdBtn(), text("sure", kVideoTable));
    } else if (m_category == PromptCategory::leaveConference) {
        setText(mainTitleLb(), text("endConf", kLeaveTable));
        setText(subTitleLb(), text("leaveConference", kLeaveTable));
        // This title comes from the "video" table, while the other texts of the leave prompt come
        // from "leavewc".
        showButton(firstBtn(), text("cancel", kVideoTable));
        outlet::setHidden(secondBtn(), true);
        showButton(thirdBtn(), text("leave", kLeaveTable));
    }
    // 4 and 5 have no texts of their own: the window keeps what it shows.
    centerWindow();
}

void GeneralPromptWC::thirdButtonTapped() {
    auto self = shared_from_this(); // closing may release the last holder
    switch (m_category) {
    // The extra text given at creation goes to the SDK as it is. The call's result is not used, so
    // the prompt closes whatever the outcome.
    case PromptCategory::attendenceCheck:
        (void)kpsdk::shared().kp_setAttendanceCheck(m_extention);
        break;
    case PromptCategory::leaveConference:
        kpsdk::shared().kp_leaveConference();
        break;
    // The remaining categories need no SDK call; the tap only acknowledges the message.
    default:
        break;
    }
    close();
}

std::shared_ptr<pf::ui::WindowController> GeneralPromptMaker::makePrompt(PromptCategory category,
                                                                         const std::string& extra) {
    // The category is already an enum value, so this picks the overload that makes a prompt
    // without a range check.
    return GeneralPromptWC::create(category, extra);
}

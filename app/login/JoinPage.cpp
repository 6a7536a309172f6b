// JoinPage: its nib, the layout for the server kind, the history list and its toggle.
#include "app/login/JoinPage.h"

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/Parameter.h"
#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Storyboard.h"

namespace {

// Builds the guest-join page in code and fills it from the stored settings. The nib closure
// creates the controls at fixed positions and hands them to the page as weak outlets;
// changeLanguage then sets texts, moves the options for the server kind and closes the history
// list. The first drawing adds the subscriptions, kept apart because changeLanguage may run many
// times. The history button, the toggle and the list's height all work from the count of stored
// numbers, read anew each time.
constexpr double kMargin = 40;
constexpr double kFieldHeight = 36;
constexpr double kHistoryButtonWidth = 28;
constexpr double kNameFieldTop = 144;
constexpr double kOptionsHeight = 140;

// A missing list counts as 0, which hides the history button and makes the toggle do nothing.
std::size_t storedNumberCount() {
    auto history = Parameter::getHistoryCallNumberList();
    return history ? history->size() : 0;
}

// The box gets no title here; changeLanguage sets it along with the other texts.
std::shared_ptr<pf::ui::Button> checkBox(const std::string& id, pf::ui::Rect frame) {
    auto box = pf::ui::Button::create(frame);
    box->setIdentifier(id);
    box->setButtonType(pf::ui::ButtonType::switchButton);
    return box;
}

// The server row: its label, the address and the button that opens the server settings.
std::shared_ptr<pf::ui::StackView> serverRow(double width, std::shared_ptr<pf::ui::TextField>& label,
                                             std::shared_ptr<pf::ui::TextField>& value,
                                             std::shared_ptr<QNSTAnswerButton>& button) {
    // The top is 144 + 36 + 12 = 192 and the row ends at 216, so it fits above the join options
    // only when they stand at their private-server position, 244.
    auto row =
        pf::ui::StackView::create({kMargin, kNameFieldTop + kFieldHeight + 12, width - 2 * kMargin, 24});
    row->setIdentifier("serverStackView");
    label = dialogParts::label("serverLb", {0, 0, 90, 24});
    // At page width 420 this is 340 - 190 = 150; with the 90-point label and the 90-point button
    // the parts take 330 of the row's 340 points.
    value = dialogParts::label("serverValue", {0, 0, width - 2 * kMargin - 190, 24});
    button = dialogParts::button("serverBtn", {0, 0, 90, 24}, dialogParts::ButtonRole::secondary);
    row->addArrangedSubview(label);
    row->addArrangedSubview(value);
    row->addArrangedSubview(button);
    return row;
}

} // namespace

std::shared_ptr<JoinPage> JoinPage::create(pf::ui::Rect frame) {
    // The constructor is protected, which rules out std::make_shared. The page already has its
    // shared owner when loadContent starts.
    std::shared_ptr<JoinPage> page(new JoinPage(frame));
    page->loadContent();
    return page;
}

void JoinPage::registerNib() {
    pf::ui::Nib::registerNib("JoinPage", [](pf::ui::Responder& owner) {
        auto* page = dynamic_cast<JoinPage*>(&owner);
        // For an owner that is not a JoinPage the content is still built, at 420 by 560, and the
        // outlet assignments at the end are skipped.
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        const double fieldWidth = w - 2 * kMargin;
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});
        auto title = dialogParts::label("titleLb", {kMargin, 40, fieldWidth, 28});
        auto number = modifiedTextFieldBorderColor::create({kMargin, 92, fieldWidth, kFieldHeight});
        number->setIdentifier("confNumTf");
        // Lies inside the right end of the number field: at width 420 it spans 352 to 376 while
        // the field ends at 380, and 96 to 124 vertically within the field's 92 to 128.
        auto showHistory = dialogParts::button(
            "showHistoryBtn",
            {w - kMargin - kHistoryButtonWidth, 96, kHistoryButtonWidth - 4, kFieldHeight - 8},
            dialogParts::ButtonRole::secondary, "▾");
        auto name = loginParts::field("userTf", {kMargin, kNameFieldTop, fieldWidth, kFieldHeight});
        std::shared_ptr<pf::ui::TextField> serverLabel, serverAddress;
        std::shared_ptr<QNSTAnswerButton> serverButton;
        auto server = serverRow(w, serverLabel, serverAddress, serverButton);

        // The join options, moved down by optionsConstraint below the name field.
        auto options = pf::ui::View::create({0, kNameFieldTop + kFieldHeight, w, kOptionsHeight});
        // The frame starts directly under the name field, at 180; changeLanguage adds the distance
        // for the server kind. The parts inside use coordinates relative to this view, so they
        // move with it.
        options->setIdentifier("joinOptions");
        auto memberOption = dialogParts::label("memberOptionLb", {kMargin, 0, fieldWidth, 20});
        auto camera = checkBox("cameraBtn", {kMargin, 24, fieldWidth / 2, 22});
        auto mic = checkBox("micBtn", {kMargin + fieldWidth / 2, 24, fieldWidth / 2, 22});
        auto joinOption = dialogParts::label("joinOptionLb", {kMargin, 54, fieldWidth, 20});
        // Each join button gives up 6 points at the middle, leaving a gap of 12: at width 420 they
        // span 40 to 204 and 216 to 380.
        auto video = dialogParts::button("videoBtn", {kMargin, 80, fieldWidth / 2 - 6, 40},
                                         dialogParts::ButtonRole::primary);
        auto audio =
            dialogParts::button("audioBtn", {kMargin + fieldWidth / 2 + 6, 80, fieldWidth / 2 - 6, 40},
                                dialogParts::ButtonRole::secondary);
        for (const auto& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{
                 memberOption, camera, mic, joinOption, video, audio})
            options->addSubview(part);

        // The history list drops down over everything below the number field.
        auto history = GeneralTableView::create({kMargin, 92 + kFieldHeight + 2, fieldWidth, kHistoryMargin});
        history->setIdentifier("historyView");
        history->setHidden(true);
        // The order matters where frames overlap: the history button comes after the number field
        // it sits in, and the list comes last because it opens over the name field, the server row
        // and the options.
        for (const auto& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{
                 title, number, showHistory, name, server, options, history})
            content->addSubview(part);
        // These constraints carry the two changing distances, but the frames are also set by hand
        // in changeLanguage and sizeHistoryList. Change both together, or the reported distance
        // and the visible layout will disagree.
        auto historyHeight = pf::ui::LayoutConstraint::create(kHistoryMargin, "historyViewConstraint");
        auto optionsDistance = pf::ui::LayoutConstraint::create(kCloudOptionsDistance, "optionsConstraint");
        content->addConstraint(historyHeight);
        content->addConstraint(optionsDistance);

        if (page) {
            // The outlets are weak, so the controls and constraints live as long as the content
            // that they were added to.
            page->m_titleLb = title;
            page->m_confNumTf = number;
            page->m_userTf = name;
            page->m_serverStackView = server;
            page->m_serverLb = serverLabel;
            page->m_serverValue = serverAddress;
            page->m_serverBtn = serverButton;
            page->m_cameraBtn = camera;
            page->m_micBtn = mic;
            page->m_videoBtn = video;
            page->m_audioBtn = audio;
            page->m_showHistoryBtn = showHistory;
            page->m_historyView = history;
            page->m_historyViewConstraint = historyHeight;
            page->m_joinOptionLb = joinOption;
            page->m_optionsConstraint = optionsDistance;
            page->m_memberOptionLb = memberOption;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// Can run again at any time, since it sets values and replaces one callback but adds no
// subscription. Each run overwrites the number and name fields with the stored values, so typed
// text that was not stored is lost.
void JoinPage::changeLanguage(LoginTypes type, DeviceSwitches devices) {
    if (auto label = memberOptionLb()) label->setStringValue(loginTexts::text("memberOption"));
    if (auto label = titleLb()) label->setStringValue(loginTexts::text("joinConf"));
    auto number = confNumTf();
    auto name = userTf();
    if (number) number->setPlaceholderString(loginTexts::text("enterMeetingNumber"));
    if (name) name->setPlaceholderString(loginTexts::text("enterDisplayName"));

    const bool privateServer = type == LoginTypes::privateServer;
    if (auto row = serverStackView()) row->setHidden(!privateServer);
    const double distance = privateServer ? kPrivateOptionsDistance : kCloudOptionsDistance;
    if (auto options = optionsConstraint()) options->setConstant(distance);
    // The options container is reached as the superview of one of its labels, as it has no outlet
    // of its own. Its top becomes 180 + 24 = 204 without the server row and 180 + 64 = 244 with
    // it; at 204 it would overlap the row, which is hidden then.
    if (auto label = memberOptionLb())
        if (auto options = label->superview())
            options->setFrameOrigin({0, kNameFieldTop + kFieldHeight + distance});

    // Filled for both kinds, so the row is ready when the kind changes.
    const std::string address = Parameter::getParameterWithString(Parameter::privateAddress);
    if (auto label = serverLb())
        label->setStringValue(loginTexts::text(address.empty() ? "noServer" : "server"));
    if (auto value = serverValue()) {
        value->setStringValue(address);
        value->setHidden(address.empty());
    }
    if (auto button = serverBtn())
        button->setTitle(loginTexts::text(address.empty() ? "goToSet" : "goToModify"));

    auto camera = cameraBtn();
    auto mic = micBtn();
    if (camera) camera->setTitle(loginTexts::text("muteCamera"));
    if (mic) mic->setTitle(loginTexts::text("muteMicPhone"));
    if (auto button = videoBtn()) button->setTitle(loginTexts::text("joinWithVideo"));
    if (auto button = audioBtn()) button->setTitle(loginTexts::text("joinWithAudio"));

    if (number) number->setStringValue(Parameter::getParameterWithString(Parameter::joinMeetingNumber));
    if (name) name->setStringValue(Parameter::getParameterWithString(Parameter::userNameInMeeting));

    // The boxes say "off": on exactly when the stored switch is off.
    if (devices == DeviceSwitches::apply) {
        // Runs only for DeviceSwitches::apply; otherwise neither the engine nor the boxes are
        // touched. The engine call's result is dropped, so the box shows the stored choice
        // whatever the engine answered.
        const bool cameraOn = Parameter::getParameterWithBool(Parameter::enableCamera);
        (void)kpsdk::shared().kp_enableCamera(cameraOn);
        if (camera) camera->setState(cameraOn ? 0 : 1);
        const bool micOn = Parameter::getParameterWithBool(Parameter::enableMicphone);
        (void)kpsdk::shared().kp_enableMic(micOn);
        if (mic) mic->setState(micOn ? 0 : 1);
    }

    showHistoryButtonForStoredNumbers();
    sizeHistoryList(storedNumberCount());
    auto list = historyView();
    if (list) {
        // Assigning replaces the callback of an earlier run, so one pick is handled once. The weak
        // capture keeps the list, which is part of this page, from holding the page alive.
        list->chooseHistoryNumber = [weak = pf::weakSelf(this)](const std::string& chosen) {
            if (auto self = weak.lock()) self->chooseHistoryNumber(chosen);
        };
        list->setHidden(true);
    }
    if (auto button = showHistoryBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
}

void JoinPage::setUpAtFirstDraw() {
    // The flag is consulted here and not later, so marking a page as hosted after its first
    // drawing would leave these subscriptions in place.
    if (m_hostedByDialog) return; // a hosting dialog sets its page up itself
    loginParts::whiteBackground(view());
    if (auto list = historyView()) setAroundshadow(*list);
    pf::rx::onTap(showHistoryBtn(), pf::weakSelf(this), m_disposeBag, &JoinPage::toggleHistory);
    // The event's string is ignored and the stored numbers are counted again, so the button hides
    // only if the deletion has already reached the settings when the event arrives.
    kpsdk::shared()
        .rx()
        .deleteHistory()
        .subscribe([weak = pf::weakSelf(this)](const std::string&) {
            if (auto self = weak.lock()) self->showHistoryButtonForStoredNumbers();
        })
        .disposed(m_disposeBag);
}

// The list is reloaded and resized on each toggle, so numbers stored since the last layout appear
// without another changeLanguage.
void JoinPage::toggleHistory() {
    const std::size_t entries = storedNumberCount();
    auto list = historyView();
    if (entries == 0 || !list) return;
    list->setHidden(!list->isHidden());
    list->reloadData(GeneralTableViewTypes::historyNumber);
    sizeHistoryList(entries);
}

void JoinPage::chooseHistoryNumber(const std::string& number) {
    if (auto field = confNumTf()) field->setStringValue(number);
    // The page has no binding of its own from the number field to the join buttons, so they are
    // set to normal here directly. An outlet that is null is skipped.
    for (const auto& button : {showHistoryBtn(), videoBtn(), audioBtn()})
        if (button) button->setButtonState(QNSTAnswerButtonState::normal);
}

void JoinPage::showHistoryButtonForStoredNumbers() {
    if (auto button = showHistoryBtn()) button->setHidden(storedNumberCount() == 0);
}

void JoinPage::sizeHistoryList(std::size_t entries) {
    // One row per number plus the margin: 3 numbers give 32 * 3 + 8 = 104, and none give 8. The
    // constraint and the frame get the same height; the width stays as it was.
    const double height = kHistoryRowHeight * static_cast<double>(entries) + kHistoryMargin;
    if (auto constraint = historyViewConstraint()) constraint->setConstant(height);
    if (auto list = historyView()) list->setFrameSize({list->frame().width(), height});
}

void JoinPage::mouseDown(const pf::ui::Event&) {
    if (auto list = historyView()) list->setHidden(true);
    // Reset together with the list, so the button does not keep another state after the list was
    // closed by a click elsewhere.
    if (auto button = showHistoryBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
}

void JoinPage::mouseUp(const pf::ui::Event&) {}

pf::ui::AutomationProperties JoinPage::automationProperties() const {
    auto properties = NibView::automationProperties();
    // A constraint that does not exist yet adds no entry, rather than a 0. For a cloud page with 2
    // stored numbers the entries are 24 and 72.
    if (auto constraint = optionsConstraint()) properties.add("optionsConstraint", constraint->constant());
    if (auto constraint = historyViewConstraint())
        properties.add("historyViewConstraint", constraint->constant());
    return properties;
}

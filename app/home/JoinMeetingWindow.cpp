// JoinMeetingWindow: its nib, the mode and refresh of the form, the history list and the join.
#include "app/home/JoinMeetingWindow.h"

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/KPUtils.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/StringExtensions.h"
#include "app/core/UtilsClass.h"
#include "app/core/toolsFile.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/AppKitCategories.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

const pf::ui::Rect kFrame{0, 0, 420, 560};

// The dialog switches the engine's camera and microphone at once, also while a meeting runs:
// then the call's camera and microphone buttons are made to say what the engine now does, as
// after the share control bar's switches.
void showDevicesInCall(const char* caller) {
    // Outside a meeting there are no call buttons to bring into line.
    if (!BoolClass::getIsInMeeting()) return;
    if (auto view = seam::content<InCallViewSeam>(windowCenter::Window::videoHomeWindow, caller))
        view->getUserSet();
}

// The stored numbers; none when the setting is missing, no list of texts, or empty.
std::size_t storedNumberCount() {
    // A missing list counts as zero, so callers need no null check of their own.
    auto history = Parameter::getHistoryCallNumberList();
    return history ? history->size() : 0;
}

} // namespace

std::shared_ptr<JoinMeetingWindow> JoinMeetingWindow::create() {
    // The constructor is protected, which std::make_shared cannot reach. Shared ownership is
    // required, because weakSelf and join's shared_from_this depend on it.
    return std::shared_ptr<JoinMeetingWindow>(new JoinMeetingWindow());
}

void JoinMeetingWindow::registerNib() {
    // The builder runs when the nib is loaded, not at registration, and gets the loading
    // controller as `owner`.
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder& owner) {
        // No resizable style is given, so the user cannot drag the window to another size.
        auto window = pf::ui::Window::create(kFrame, pf::ui::styleTitled | pf::ui::styleClosable |
                                                         pf::ui::styleMiniaturizable);
        window->setIdentifier(kNibName);
        auto page = JoinPage::create({0, 0, kFrame.width(), kFrame.height()});
        page->setIdentifier("joinPage");
        page->setHostedByDialog(true); // before its first drawing: the dialog sets it up
        window->contentView()->addSubview(page);
        // Every other method reaches the form through this pointer. It is weak; the returned
        // window's content view keeps the page alive.
        if (auto* controller = dynamic_cast<JoinMeetingWindow*>(&owner)) controller->m_joinPage = page;
        return std::vector<std::shared_ptr<pf::ui::Responder>>{window};
    });
}

void JoinMeetingWindow::windowDidLoad() {
    CustomWindowController::windowDidLoad();
    auto own = window();
    if (!own) return;
    own->contentView()->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    hideResizeButtons(*own);
    // Made once per loaded window: a second call would add a second set of subscriptions, and each
    // tap would then act twice.
    allRxActions();
    if (auto page = joinPage()) {
        // The signed-in user joins on the server of the sign-in: no server row.
        using Views = std::initializer_list<std::shared_ptr<pf::ui::View>>;
        for (const auto& part : Views{page->serverStackView(), page->serverLb(), page->serverBtn()})
            if (part) part->setHidden(true);
        if (auto list = page->historyView()) setAroundshadow(*list);
    }
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            auto self = weak.lock();
            // Either the controller or its page may be gone when the notification arrives; then
            // nothing is refreshed.
            auto page = self ? self->joinPage() : nullptr;
            if (page) self->changeLanguage(joinFormDevices::onLanguageChange(*page));
        });
    // The first refresh uses the default `apply`, so loading the window already sets the engine's
    // camera and microphone from the settings.
    changeLanguage();
}

void JoinMeetingWindow::setJoinMeetingMode(joinMeetingTypes type, const std::string& number) {
    // Asking for the window loads the nib when needed, and that sets m_joinPage. Without this call
    // the first use would find no page, and the mode would be lost.
    window();
    auto page = joinPage();
    if (!page) return;
    m_joinType = type;
    if (auto field = page->confNumTf()) {
        // A given number is the one to join; a started meeting's number is not chosen here.
        const bool join = type == joinMeetingTypes::join;
        // Join without a number gives an editable field; join with "123" a fixed one marked
        // disabled; initiate a fixed one not marked disabled.
        field->setEditable(join && number.empty());
        field->setIsDisabled(join && !number.empty());
    }
    if (auto list = page->historyView()) list->setHidden(true);
    // The type and the number must both be stored before changeLanguage, which takes the title,
    // the field's text and the button states from them.
    m_joinNumberId = number;
    changeLanguage();
    if (auto name = page->userTf()) {
        // The account's display name is used when the service fixes it.
        const bool fixedName = !Parameter::getParameterWithBool(Parameter::sitenameIsChangeable);
        name->setHidden(fixedName);
        // This comes after changeLanguage, which fills the same field with the last meeting name
        // and would overwrite the account's name.
        if (fixedName) name->setStringValue(Parameter::getParameterWithString(Parameter::userDisplayName));
    }
}

// The number and name fields are refilled on every call, so text typed but not yet joined with is
// replaced.
void JoinMeetingWindow::changeLanguage(DeviceSwitches devices) {
    centerWindow();
    auto page = joinPage();
    if (!page) return;
    const bool join = m_joinType == joinMeetingTypes::join;
    if (auto options = page->optionsConstraint())
        options->setConstant(enumClass::isLoginCloudType() ? JoinPage::kCloudOptionsDistance
                                                           : JoinPage::kPrivateOptionsDistance);
    if (auto label = page->memberOptionLb()) label->setStringValue(loginTexts::text("memberOption"));
    if (auto label = page->titleLb())
        label->setStringValue(loginTexts::text(join ? "joinConf" : "initiateMeeting"));
    if (auto field = page->confNumTf()) {
        field->setPlaceholderString(loginTexts::text("enterMeetingNumber"));
        // Join shows the stored number even when it is empty, so the placeholder can appear.
        // Initiate shows a given number such as "123", and the "randomNumber" text only when there
        // is none.
        field->setStringValue(join || !m_joinNumberId.empty() ? m_joinNumberId
                                                              : loginTexts::text("randomNumber"));
    }
    if (auto name = page->userTf()) {
        name->setPlaceholderString(loginTexts::text("enterDisplayName"));
        const std::string last = Parameter::getParameterWithString(Parameter::userNameInMeeting);
        name->setStringValue(last.empty() ? KPUtils::judgeString(UtilsClass::loginName()) : last);
    }
    if (auto button = page->cameraBtn()) button->setTitle(loginTexts::text("muteCamera"));
    if (auto button = page->micBtn()) button->setTitle(loginTexts::text("muteMicPhone"));
    if (auto button = page->videoBtn())
        button->setTitle(loginTexts::text(join ? "joinWithVideo" : "initiate"));
    if (auto button = page->audioBtn()) {
        button->setTitle(loginTexts::text("joinWithAudio"));
        button->setHidden(!Parameter::getParameterWithBool(Parameter::switchingToAudioConference));
    }
    if (auto list = page->historyView())
        list->chooseHistoryNumber = [weak = pf::weakSelf(this)](const std::string& number) {
            if (auto self = weak.lock()) self->chooseHistoryNumber(number);
        };
    // Must follow the refill of the number field, whose text decides whether a join is possible.
    applyJoinButtonStates();
    if (devices == DeviceSwitches::apply) applyDevices();
    showHistoryButtonForStoredNumbers();
}

// The text binding in bindNumberAndName looks only at whether the field is empty; this method also
// takes the mode into account.
void JoinMeetingWindow::applyJoinButtonStates() {
    auto page = joinPage();
    if (!page) return;
    auto field = page->confNumTf();
    // A started meeting needs no number; a join needs one.
    const bool usable = m_joinType == joinMeetingTypes::initiate || (field && !field->stringValue().empty());
    const auto state = usable ? QNSTAnswerButtonState::normal : QNSTAnswerButtonState::disabled;
    outlet::setState(page->videoBtn(), state);
    outlet::setState(page->audioBtn(), state);
}

void JoinMeetingWindow::applyDevices() {
    auto page = joinPage();
    // Discards the boxes' changes since: the stored choices hold until the user joins.
    const bool cameraOn = Parameter::getParameterWithBool(Parameter::enableCamera);
    // Both settings are read before the engine is changed. The engine calls do not depend on the
    // page, so the devices are set even when the form is gone.
    const bool micOn = Parameter::getParameterWithBool(Parameter::enableMicphone);
    (void)kpsdk::shared().kp_enableCamera(cameraOn);
    // The box means "muted", the reverse of the setting: with the camera enabled in the settings
    // the engine gets true and the box 0, otherwise false and 1.
    if (auto box = page ? page->cameraBtn() : nullptr) box->setState(cameraOn ? 0 : 1);
    (void)kpsdk::shared().kp_enableMic(micOn);
    if (auto box = page ? page->micBtn() : nullptr) box->setState(micOn ? 0 : 1);
    // Called after both devices are set, so the call's buttons are refreshed once for the two
    // changes.
    showDevicesInCall("JoinMeetingWindow.changeLanguage");
}

void JoinMeetingWindow::showHistoryButtonForStoredNumbers() {
    if (auto page = joinPage())
        if (auto button = page->showHistoryBtn()) button->setHidden(storedNumberCount() == 0);
}

void JoinMeetingWindow::allRxActions() {
    auto page = joinPage();
    if (!page) return;
    bindNumberAndName(*page);
    bindButtons(*page);
    // The deleted number is not looked at: the stored list is counted again, and the button
    // disappears once the last entry is gone.
    kpsdk::shared()
        .rx()
        .deleteHistory()
        .subscribe([weak = pf::weakSelf(this)](const std::string&) {
            if (auto self = weak.lock()) self->showHistoryButtonForStoredNumbers();
        })
        .disposed(m_disposeBag);
}

void JoinMeetingWindow::bindNumberAndName(JoinPage& page) {
    auto number = page.confNumTf();
    auto video = page.videoBtn();
    auto audio = page.audioBtn();
    // The binding drives both join buttons together, so it is made only when the field and both
    // buttons exist.
    if (number && video && audio) {
        number->setIsNeedLeft(true); // room for the history button
        pf::rx::text(*number)
            .map([](const std::string& typed) { return !typed.empty(); })
            .subscribe(
                [videoValid = video->ex_validState(), audioValid = audio->ex_validState()](bool filled) {
                    audioValid(filled);
                    videoValid(filled);
                })
            .disposed(m_disposeBag);
    }
    if (auto name = page.userTf())
        pf::rx::text(*name)
            .subscribe([field = std::weak_ptr(name)](const std::string& typed) {
                // The cleaned text is written back into the field being typed in, so the user sees
                // the name that will be used. The field is held weakly, so the subscription does
                // not keep it alive.
                if (auto shown = field.lock()) shown->setStringValue(cleanDisplayName(typed));
            })
            .disposed(m_disposeBag);
}

void JoinMeetingWindow::bindButtons(JoinPage& page) {
    auto weak = pf::weakSelf(this);
    // The switches hold their own state: each tap reads the button it came from.
    auto camera = page.cameraBtn();
    // The box has already changed its state when the tap is handled: ticking it gives 1, so the
    // engine gets false and the camera goes off. Nothing is written to the settings, and the next
    // refresh with `apply` undoes the choice.
    pf::rx::onTap(camera, std::weak_ptr(camera), m_disposeBag, [](pf::ui::Button& on) {
        (void)kpsdk::shared().kp_enableCamera(on.state() == 0);
        showDevicesInCall("JoinMeetingWindow cameraBtn");
    });
    auto mic = page.micBtn();
    pf::rx::onTap(mic, std::weak_ptr(mic), m_disposeBag, [](pf::ui::Button& on) {
        (void)kpsdk::shared().kp_enableMic(on.state() == 0);
        showDevicesInCall("JoinMeetingWindow micBtn");
    });
    pf::rx::onTap(page.showHistoryBtn(), weak, m_disposeBag, &JoinMeetingWindow::toggleHistory);
    // Both buttons run the same join. The medium is copied into each callback, as the loop
    // variable ends with its pass.
    for (auto [button, media] :
         {std::pair{page.videoBtn(), Media::video}, std::pair{page.audioBtn(), Media::audioOnly}})
        pf::rx::onTap(button, weak, m_disposeBag, [media](JoinMeetingWindow& self) { self.join(media); });
}

void JoinMeetingWindow::toggleHistory() {
    const std::size_t entries = storedNumberCount();
    auto page = joinPage();
    auto list = page ? page->historyView() : nullptr;
    // With nothing stored the list is left as it is, neither opened nor filled.
    if (entries == 0 || !list) return;
    list->setHidden(!list->isHidden());
    list->reloadData(GeneralTableViewTypes::historyNumber);
    // The list grows with its entries: three stored numbers give three row heights plus one
    // margin. No upper limit is applied here.
    const double height =
        JoinPage::kHistoryRowHeight * static_cast<double>(entries) + JoinPage::kHistoryMargin;
    // The constraint and the frame get the same height, so the size set now agrees with the one
    // the next layout works out.
    if (auto constraint = page->historyViewConstraint()) constraint->setConstant(height);
    list->setFrameSize({list->frame().width(), height});
}

// Only the field gets the number; m_joinNumberId is unchanged, and join reads the field.
void JoinMeetingWindow::chooseHistoryNumber(const std::string& number) {
    auto page = joinPage();
    if (!page) return;
    if (auto field = page->confNumTf()) field->setStringValue(number);
    // A chosen number is ready to join with, so the buttons are made usable here directly rather
    // than through the typed-text binding.
    for (const auto& button : {page->videoBtn(), page->audioBtn(), page->showHistoryBtn()})
        outlet::setState(button, QNSTAnswerButtonState::normal);
}

void JoinMeetingWindow::join(Media media) {
    auto self = shared_from_this(); // hiding the home window may drop other holders
    auto page = joinPage();
    // Without the form nothing is joined and the window stays open.
    if (!page) return;
    auto number = page->confNumTf();
    auto name = page->userTf();
    // As shown: the bridge drops blanks from the number and names an empty name itself.
    kpsdk::shared().ui_joinConference(number ? number->stringValue() : std::string(),
                                      name ? name->stringValue() : std::string(), m_joinType);
    // Also when the bridge refused the join: the choice of media stays for the next call.
    const bool video = media == Media::video;
    (void)kpsdk::shared().kp_setVideoActive(video ? 3 : 0);
    // Stored as true for video and false for audio only.
    toolsFile::savePlistFile(pf::Value(video), Parameter::joinConferenceWithVideo);
    // The window is only hidden. The controller keeps it, and the next setJoinMeetingMode prepares
    // the form again.
    if (auto own = window()) own->orderOut();
}

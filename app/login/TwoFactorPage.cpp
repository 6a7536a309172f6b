// TwoFactorPage: its nib, texts, the code request with its countdown and the sign-in.
#include "app/login/TwoFactorPage.h"

#include "app/bridge/kpsdk.h"
#include "app/core/Countdown.h"
#include "app/core/toolsFile.h"
#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Storyboard.h"

namespace {

// Lays out the second-factor form in code and drives its two requests to the engine. The nib
// factory builds the views and stores them as weak outlets, so the methods check an outlet before
// using it. Taps are bound once, at the first drawing, and reach the page through weak references.
// Requesting a code sets a flag that blocks further requests until the countdown ends or fails;
// signing in empties the code field after handing its text over. Neither request's result is read
// here.
constexpr double kMargin = 40;
constexpr double kSendWidth = 130;

} // namespace

std::shared_ptr<TwoFactorPage> TwoFactorPage::create(pf::ui::Rect frame) {
    std::shared_ptr<TwoFactorPage> page(new TwoFactorPage(frame));
    page->loadContent();
    return page;
}

TwoFactorPage::~TwoFactorPage() {
    // The bindings and a running countdown end before the outlets' views go.
    m_disposeBag = pf::rx::DisposeBag();
}

void TwoFactorPage::registerNib() {
    pf::ui::Nib::registerNib("TwoFactorPage", [](pf::ui::Responder& owner) {
        auto* page = dynamic_cast<TwoFactorPage*>(&owner);
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        const double fieldWidth = w - 2 * kMargin;
        auto content = pf::ui::View::create({0, 0, w, bounds.height()});
        auto title = dialogParts::label("twoFactorTitle", {kMargin, 60, fieldWidth, 28});
        auto prompt = dialogParts::label("twoFactorPrompt", {kMargin, 100, fieldWidth, 60});
        // The code field and send button share a row: at width 420 the field spans 40 to 242 and
        // the button 250 to 380, which leaves the 8-point gap subtracted here.
        auto code = loginParts::field("verificationTf", {kMargin, 176, fieldWidth - kSendWidth - 8, 36});
        auto send = dialogParts::button("sendBtn", {w - kMargin - kSendWidth, 176, kSendWidth, 36},
                                        dialogParts::ButtonRole::secondary);
        auto signIn = AnimationButton::create({kMargin, 236, fieldWidth, 40});
        signIn->setIdentifier("loginBtn");
        for (const auto& part :
             std::initializer_list<std::shared_ptr<pf::ui::View>>{title, prompt, code, send, signIn})
            content->addSubview(part);
        // An owner of another type still gets the views at the default size, but no outlets are
        // set.
        if (page) {
            page->m_twoFactorTitle = title;
            page->m_twoFactorPrompt = prompt;
            page->m_verificationTf = code;
            page->m_sendBtn = send;
            page->m_loginBtn = signIn;
        }
        // The outlets are weak, so the returned view tree must keep these views alive once the
        // local pointers are gone.
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

// May run before the nib is loaded: the texts are kept, and changeLanguage builds the prompt from
// them at the first drawing.
void TwoFactorPage::setInfo(const std::string& sessionCode, const std::string& phoneNumberList,
                            const std::string& emailList) {
    m_sessionCode = sessionCode;
    m_phoneNumberList = phoneNumberList;
    m_emailList = emailList;
    if (auto prompt = twoFactorPrompt())
        prompt->setStringValue(toolsFile::twoFactorPrompt(m_phoneNumberList));
}

void TwoFactorPage::changeLanguage() {
    if (auto title = twoFactorTitle()) title->setStringValue(loginTexts::text("twoFactor"));
    if (auto prompt = twoFactorPrompt())
        prompt->setStringValue(toolsFile::twoFactorPrompt(m_phoneNumberList));
    if (auto field = verificationTf()) field->setPlaceholderString(loginTexts::text("enterCode"));
    if (auto button = sendBtn()) button->setTitle(loginTexts::text("getCode"));
    if (auto signIn = loginBtn())
        if (auto face = signIn->customButton()) face->setTitle(loginTexts::text("login"));
}

void TwoFactorPage::setUpAtFirstDraw() {
    loginParts::whiteBackground(view());
    changeLanguage();
    auto send = sendBtn();
    auto signIn = loginBtn();
    auto face = signIn ? signIn->customButton() : nullptr;
    // Without the send button or the sign-in button's inner face, neither tap is bound.
    if (!send || !face) return;
    pf::rx::onTap(send, pf::weakSelf(this), m_disposeBag, &TwoFactorPage::requestCode);
    face->setButtonState(QNSTAnswerButtonState::normal);
    pf::rx::onTap(face, pf::weakSelf(this), m_disposeBag, &TwoFactorPage::signInWithCode);
}

void TwoFactorPage::requestCode() {
    // A tap that slipped in while the button showed enabled during a countdown asks nothing.
    if (m_countingDown) return;
    // Its result is not read: a failed request shows as an engine error, and the countdown
    // runs either way.
    (void)kpsdk::shared().kp_getTwoFactorAuthCode();
    // Set before subscribing, so that a countdown ending at once has its reset kept rather than
    // overwritten.
    m_countingDown = true;
    // Held weakly because the countdown lives in the page's bag and must not keep the button
    // alive.
    std::weak_ptr<QNSTAnswerButton> weakSend = sendBtn();
    // Each tick sets title and state again, so second 42 shows "42s" plus the text, and a button
    // enabled meanwhile is disabled at the next tick.
    auto showSecond = [weakSend](std::int64_t second) {
        auto send = weakSend.lock();
        if (!send) return;
        send->setTitle(std::to_string(second) + "s" + loginTexts::text("getCodeAgain"));
        send->setButtonState(QNSTAnswerButtonState::disabled);
    };
    // Runs on completion and on error alike, so a failed countdown cannot leave the button locked.
    auto restore = [weakSend, weak = pf::weakSelf(this)] {
        // Cleared before the button is checked, so the page accepts requests again even if the
        // button is gone.
        if (auto self = weak.lock()) self->m_countingDown = false;
        auto send = weakSend.lock();
        if (!send) return;
        send->setTitle(loginTexts::text("getCode"));
        send->setButtonState(QNSTAnswerButtonState::normal);
    };
    // Kept in the page's bag, so it runs to its end even while the page is hidden.
    countdown(kResendSeconds, Immediately::yes, showSecond)
        .subscribe([restore](const pf::rx::Unit&) { restore(); }, [restore](const pf::Error&) { restore(); })
        .disposed(m_disposeBag);
}

// Does nothing during a countdown, whose end enables the button itself.
void TwoFactorPage::enableSendButton() {
    if (m_countingDown) return;
    if (auto send = sendBtn()) send->setButtonState(QNSTAnswerButtonState::normal);
}

void TwoFactorPage::signInWithCode() {
    auto field = verificationTf();
    // Only an empty field stops the sign-in; a code of spaces is passed on.
    if (!field || field->stringValue().empty()) return;
    if (auto signIn = loginBtn()) signIn->startLoading();
    // Copied before the field is emptied below; a further attempt needs the code typed again.
    const std::string code = field->stringValue();
    (void)kpsdk::shared().kp_loginWithTwoFactorAuthCode(code);
    field->setStringValue("");
}

void TwoFactorPage::mouseDown(const pf::ui::Event&) {}

void TwoFactorPage::mouseUp(const pf::ui::Event&) {}

// LoginPage: layout by method and server kind, the form bindings and the engine reactions.
#include "app/login/LoginPage.h"

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/InfoDictionary.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "app/login/LoginPageParts.h"
#include "app/login/LoginTexts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/rx/CombineLatest.h"
#include "platform/rx/ControlBindings.h"

namespace {

const pf::ui::Color kWarningRed = pf::ui::Color::fromHex("0xff2f44");

// Only length counts: a single space is text.
bool holdsText(const std::string& text) {
    return !text.empty();
}

} // namespace

std::shared_ptr<LoginPage> LoginPage::create(pf::ui::Rect frame) {
    std::shared_ptr<LoginPage> page(new LoginPage(frame));
    page->setUp();
    return page;
}

void LoginPage::setUp() {
    loadContent();
    // Made once with the page and kept by it, so changeLanguage does not replace it.
    m_alert = AlertWC::create(AlertWC::kNibName);
}

// The order matters: the method is stored first because setCloudMode and setPrivateMode read it,
// the form is bound before they fill the fields, and enableWhenPrefilled, called at their end,
// corrects the button for what was filled.
void LoginPage::changeLanguage(LoginMethod method) {
    m_method = method;
    const bool account = method == LoginMethod::account;
    // Takes back the space that handleError opened for the warning.
    if (auto space = errConstraint()) space->setConstant(0); // the warning itself stays as it is
    m_disposeBag = pf::rx::DisposeBag();                      // ends the previous call's bindings
    bindForm(method);

    if (auto label = titleLb()) label->setStringValue(loginTexts::text(account ? "accountLogin" : "mobileLogin"));
    // The switch button names the other method, the one a click would lead to, while the title
    // names the current one.
    auto switchButton = changeLoginMethodBtn();
    if (switchButton) switchButton->setTitle(loginTexts::text(account ? "mobileLogin" : "accountLogin"));
    if (auto field = accoutTf()) field->setPlaceholderString(loginTexts::text(account ? "enterAccout" : "enterPhoneNum"));
    if (auto field = passwordTf()) {
        // Of the password and code fields exactly one shows. Hiding does not clear: the password
        // field keeps its text while the mobile method is laid out.
        field->setHidden(!account);
        field->setPlaceholderString(loginTexts::text("enterPassword"));
    }
    if (auto field = secureTf()) {
        field->setHidden(account);
        field->setPlaceholderString(loginTexts::text("enterCode"));
    }
    if (auto signIn = animationButton())
        if (auto face = signIn->customButton()) face->setTitle(loginTexts::text("login"));
    if (auto button = getVCodeBtn()) {
        button->setHidden(account);
        button->setTitle(loginTexts::text("getCode"));
    }
    // Only the exact text "false" hides the button; an empty or different setting leaves it
    // showing. The WeChat button below follows the same rule.
    if (switchButton) switchButton->setHidden(InfoDictionary::mobileLogin() == "false");
    if (auto button = wxBtn()) button->setHidden(InfoDictionary::wechatLogin() == "false");

    // Any login type other than privateServer is laid out as cloud.
    if (enumClass::loginType() == LoginTypes::privateServer)
        setPrivateMode();
    else
        setCloudMode();
    if (auto overlay = webPage())
        if (auto cancel = overlay->cancelBtn()) cancel->setTitle(loginTexts::text("cancel"));
    subscribeToEngine();
}

// The second field is the password or the code, depending on the method; for the mobile method
// `second` and `code` are the same field.
void LoginPage::bindForm(LoginMethod method) {
    auto account = accoutTf();
    auto second = method == LoginMethod::account ? passwordTf() : secureTf();
    auto code = secureTf();
    auto signIn = animationButton();
    auto face = signIn ? signIn->customButton() : nullptr;
    // Nothing is bound unless all four controls exist. The previous bindings have already ended by
    // then, so the form is left without any.
    if (!account || !second || !code || !face) return;
    // Tested at once on the fields as they are, then again on each edit a person makes in
    // either of them. Each test reads both fields as they are then, so a field the page filled
    // counts once the other one is edited.
    pf::rx::combineLatest(pf::rx::text(*account), pf::rx::text(*second),
                          [weakAccount = std::weak_ptr(account), weakSecond = std::weak_ptr(second)](
                              const std::string&, const std::string&) {
                              // The fields are held weakly, so the binding does not keep them
                              // alive; a field that is gone makes the form count as incomplete.
                              auto first = weakAccount.lock();
                              auto other = weakSecond.lock();
                              return first && other && holdsText(first->stringValue()) &&
                                     holdsText(other->stringValue());
                          })
        .bind(face->ex_validState())
        .disposed(m_disposeBag);
    // Bound for both methods, though the code field is hidden for an account sign-in.
    pf::rx::text(*code)
        .subscribe([weak = pf::weakSelf(this)](const std::string& typed) {
            // The page owns the bag that holds this subscription, so a strong capture would keep
            // the page alive through its own member.
            auto self = weak.lock();
            if (!self) return;
            if (auto distance = self->vcodeConstraint())
                distance->setConstant(typed.empty() ? kCodeEmptyDistance : kCodeTypedDistance);
        })
        .disposed(m_disposeBag);
}

void LoginPage::subscribeToEngine() {
    // Assigning a new bag ends the old pair. Without this, a page laid out twice would handle each
    // error twice.
    m_disposable = pf::rx::DisposeBag(); // exactly one live pair after each call
    auto streams = kpsdk::shared().rx();
    streams.error()
        .subscribe([weak = pf::weakSelf(this)](const std::shared_ptr<KPError>& error) {
            // handleError is virtual, so a subclass's override receives the event.
            if (auto self = weak.lock()) self->handleError(error);
        })
        .disposed(m_disposable);
    streams.loginSucceed()
        .subscribe([weak = pf::weakSelf(this)](const std::shared_ptr<KPUserInfo>& info) {
            if (auto self = weak.lock()) self->handleLoginSucceed(info);
        })
        .disposed(m_disposable);
}

// The account method restores the cloud account and password; the mobile method restores the phone
// number and starts with an empty code.
void LoginPage::setCloudMode() {
    const bool account = m_method == LoginMethod::account;
    if (auto row = serverStack()) row->setHidden(true);
    // Asked for the record; whether the WeChat button shows is the deployment's decision alone.
    (void)kpsdk::shared().kp_isThirdPartySupported(InfoDictionary::cloudLocationServerAddress(), "wechat");
    if (auto field = accoutTf())
        field->setStringValue(
            toolsFile::getParameterTokeychain(account ? Parameter::cloudAccout : Parameter::userPhoneAccout));
    if (account) {
        if (auto field = passwordTf()) field->setStringValue(toolsFile::getParameterTokeychain(Parameter::cloudPassword));
    } else if (auto field = secureTf()) {
        field->setStringValue("");
    }
    enableWhenPrefilled();
}

// The server row depends on whether an address is stored. Without one it reads "noServer", hides
// the value and offers "goToSet"; with one it reads "server", shows the address and offers
// "goToModify". The phone number comes from the same keychain entry as in cloud mode.
void LoginPage::setPrivateMode() {
    const bool account = m_method == LoginMethod::account;
    if (auto row = serverStack()) row->setHidden(false);
    const std::string address = Parameter::getParameterWithString(Parameter::privateAddress);
    if (auto label = serverLb()) label->setStringValue(loginTexts::text(address.empty() ? "noServer" : "server"));
    if (auto value = serverValue()) {
        value->setStringValue(address);
        value->setHidden(address.empty());
    }
    if (auto button = serverBtn()) button->setTitle(loginTexts::text(address.empty() ? "goToSet" : "goToModify"));
    if (auto field = accoutTf())
        field->setStringValue(
            toolsFile::getParameterTokeychain(account ? Parameter::privateAccout : Parameter::userPhoneAccout));
    if (account) {
        if (auto field = passwordTf())
            field->setStringValue(toolsFile::getParameterTokeychain(Parameter::privatePassword));
    } else if (auto field = secureTf()) {
        field->setStringValue("");
    }
    // Must follow the filling above, since it reads the fields as they now stand.
    enableWhenPrefilled();
}

void LoginPage::enableWhenPrefilled() {
    // The password field is read for both methods: a mobile sign-in whose hidden password
    // field still holds text is enabled too, until the next edit recomputes the form.
    auto account = accoutTf();
    // This step can only enable. If both fields were empty when bindForm tested them and the
    // keychain then filled both, the button is set to normal here; if either is still empty, the
    // state from the binding stays.
    auto password = passwordTf();
    if (!account || !password || account->stringValue().empty() || password->stringValue().empty()) return;
    if (auto signIn = animationButton())
        if (auto face = signIn->customButton()) face->setButtonState(QNSTAnswerButtonState::normal);
}

// Every error stops the spinner, a null one included, so the button does not go on spinning after
// a failure that shows no warning here.
void LoginPage::handleError(const std::shared_ptr<KPError>& error) {
    if (auto signIn = animationButton()) signIn->stopLoading();
    if (!error || (error->code != KPServerCode::kWrongPassword && error->code != KPServerCode::kTooManyAttempts))
        return;
    auto warning = passwordErrAlertLb();
    if (!warning) return;
    warning->setHidden(false);
    warning->setTextColor(kWarningRed);
    // Opened only once the warning label is known to exist, so no gap appears without a text; the
    // next changeLanguage closes it again.
    if (auto space = errConstraint()) space->setConstant(kWarningSpace);
    // Without args the sentence still shows, with an empty count.
    const std::string attempts = error->args && !error->args->empty() ? error->args->front() : std::string();
    // With args {"3"} the sentence is built from "3"; later elements are not used.
    warning->setStringValue(toolsFile::loginPasswordErr(attempts));
}

void LoginPage::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect);
    // Set again on each redraw, so another state given to this button lasts only until the next
    // one.
    if (auto button = serverBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
    loginParts::whiteBackground(view());
}

// Left empty in place of the inherited handling, as is mouseUp; both are needed to keep a whole
// click on this page.
void LoginPage::mouseDown(const pf::ui::Event&) {}

void LoginPage::mouseUp(const pf::ui::Event&) {}

// A distance is listed only if its constraint exists. errConstraint reads 0 after a layout and 8
// once the warning has been shown.
pf::ui::AutomationProperties LoginPage::automationProperties() const {
    auto properties = NibView::automationProperties();
    if (auto space = errConstraint()) properties.add("errConstraint", space->constant());
    if (auto distance = vcodeConstraint()) properties.add("vcodeConstraint", distance->constant());
    return properties;
}

// AboutVC: the about page's controls, texts and four actions.
#include "app/home/AboutVC.h"

#include <algorithm>

#include "app/core/AppDelegate.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/ui/Image.h"
#include "platform/web/UrlParts.h"
#include "platform/web/Workspace.h"

namespace {

// Builds the about page in code and wires its four buttons. loadView makes and places the controls
// without their texts; viewDidLoad then fills them through changeLanguage, binds the taps and
// applies the deployment's choice about the links. changeLanguage also runs on each language
// notification, so a text set elsewhere would miss a switch. Taps lead to the update check, the
// feedback window or, through openLink, a web page.
constexpr double kWidth = 580;
constexpr double kHeight = 520;

// A link: a borderless button in the link colour.
std::shared_ptr<QNSTAnswerButton> linkButton(const char* id, pf::ui::Rect frame) {
    auto link = dialogParts::button(id, frame, dialogParts::ButtonRole::secondary);
    link->setHasBorder(false);
    return link;
}

} // namespace

std::shared_ptr<AboutVC> AboutVC::create() {
    return std::shared_ptr<AboutVC>(new AboutVC());
}

void AboutVC::loadView() {
    auto root = pf::ui::View::create({0, 0, kWidth, kHeight});
    root->setIdentifier("aboutPage");
    // Frames placed on the root are centred by hand on 580 / 2 = 290: the icon by 258 + 64 / 2,
    // the company logo by 230 + 120 / 2. Changing kWidth means changing their x values too.
    auto icon = pf::ui::ImageView::create({258, 380, 64, 64});
    icon->setIdentifier("iconImg");
    (void)icon->setImageNamed("aboutIcon");
    auto company = pf::ui::ImageView::create({230, 330, 120, 32});
    company->setIdentifier("companyImg");
    auto version = dialogParts::label("versionLb", {90, 290, 400, 24});
    version->setAlignment(pf::ui::TextAlignment::center);
    auto check =
        dialogParts::button("checkVersionBtn", {170, 230, 240, 36}, dialogParts::ButtonRole::primary);
    auto feedback =
        dialogParts::button("feedBackBtn", {170, 180, 240, 36}, dialogParts::ButtonRole::secondary);
    auto links = pf::ui::StackView::create({110, 80, 360, 24});
    links->setIdentifier("privateView");
    auto agreement = linkButton("agreementBtn", {0, 0, 150, 24});
    auto word = dialogParts::label("andLb", {0, 0, 40, 24});
    auto privacy = linkButton("privateBtn", {0, 0, 150, 24});
    // The list names the base pointer type because buttons and a label share no single type to
    // deduce. Their widths, 150 + 40 + 150 = 340, leave 20 of the stack's 360.
    for (const std::shared_ptr<pf::ui::View>& part :
         std::initializer_list<std::shared_ptr<pf::ui::View>>{agreement, word, privacy})
        links->addArrangedSubview(part);
    links->layout();
    auto rights = dialogParts::label("copyRightLb", {40, 30, 500, 24});
    rights->setAlignment(pf::ui::TextAlignment::center);
    for (const std::shared_ptr<pf::ui::View>& part : std::initializer_list<std::shared_ptr<pf::ui::View>>{
             icon, company, version, check, feedback, links, rights})
        root->addSubview(part);
    m_iconImg = icon;
    m_companyImg = company;
    m_versionLb = version;
    m_checkVersionBtn = check;
    m_feedBackBtn = feedback;
    m_privateView = links;
    m_agreementBtn = agreement;
    m_andLb = word;
    m_privateBtn = privacy;
    m_copyRightLb = rights;
    setView(root);
}

void AboutVC::viewDidLoad() {
    ViewController::viewDidLoad();
    // The callback holds the page weakly, so it does not keep a closed page alive, and a
    // notification after the page is gone does nothing.
    m_languageObserver = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr, [weak = pf::weakSelf(this)](const pf::Notification&) {
            if (auto self = weak.lock()) self->changeLanguage();
        });
    changeLanguage();
    allRxActions();
    // Only the exact text hides the links: a deployment that says "False" or nothing shows them.
    if (auto links = privateView()) links->setHidden(InfoDictionary::showServiceAgreement() == "false");
    if (auto button = checkVersionBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
    if (auto button = feedBackBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
}

void AboutVC::changeLanguage() {
    // The text and the number are joined as they are, so any space or colon between them has to
    // come from the localized text.
    if (auto label = versionLb())
        label->setStringValue(homeTexts::text("version") + InfoDictionary::bundleVersion());
    if (auto label = copyRightLb())
        label->setStringValue(LanguageTool::localizedString("NSHumanReadableCopyright", "InfoPlist"));
    // The picture's name is itself a localized text, which lets each language bring its own logo.
    if (auto logo = companyImg()) logo->setImage(pf::ui::Image::named(homeTexts::text("companyImg")));
    if (auto button = checkVersionBtn()) button->setTitle(homeTexts::text("checkVersion"));
    if (auto button = feedBackBtn()) button->setTitle(homeTexts::text("feedBack"));
    if (auto button = agreementBtn()) button->setTitle(homeTexts::text("serviceAgreement"));
    if (auto button = privateBtn()) button->setTitle(homeTexts::text("privacyPolicy"));
    if (auto label = andLb()) label->setStringValue(homeTexts::text("and"));
}

void AboutVC::allRxActions() {
    // Not silent: the user asked, so the window opens even when the offered version is not newer.
    pf::rx::onTap(checkVersionBtn(), m_disposeBag, [] { toolsFile::checkVersion(false); });
    pf::rx::onTap(feedBackBtn(), pf::weakSelf(this), m_disposeBag, &AboutVC::showFeedback);
    // The address is read at the tap and not at binding, so the handler holds no copy that could
    // go stale.
    pf::rx::onTap(agreementBtn(), m_disposeBag,
                  [] { openLink(InfoDictionary::serviceAgreementUrl(), "service agreement"); });
    pf::rx::onTap(privateBtn(), m_disposeBag,
                  [] { openLink(InfoDictionary::privacyPolicyUrl(), "privacy policy"); });
}

void AboutVC::showFeedback() {
    auto& center = windowCenter::shared();
    // Opening comes first because it also creates the controller when needed; after a failure
    // there is no form to clear.
    if (auto shown = center.opFeedBackWin(true, false); !shown) {
        DDlogWrapper::info("AboutVC feedBack: " + shown.error().message);
        return;
    }
    // The window comes forward empty, whatever an earlier attempt left in it.
    if (auto form = center.getAs<FeedbackForm>(windowCenter::Window::feedBackWin)) form.value()->clearInfo();
}

std::string AboutVC::linkAddress(const std::string& stored) {
    std::string address = stored;
    // Every backslash goes, which turns slashes stored in escaped form back into plain ones: a\/b
    // becomes a/b. A backslash meant as part of the address is lost too.
    address.erase(std::remove(address.begin(), address.end(), '\\'), address.end());
    return address;
}

void AboutVC::openLink(const std::string& stored, const char* what) {
    const std::string address = linkAddress(stored);
    // A text that is no address opens nothing: the browser would only show an error.
    auto parts = pf::web::parseUrl(address);
    // Parsing alone is not enough: a text with an empty scheme, such as about/terms, is logged and
    // dropped too.
    if (!parts || parts->scheme.empty()) {
        DDlogWrapper::info(std::string("AboutVC: the ") + what + " address \"" + address + "\" is not a URL");
        return;
    }
    (void)pf::Workspace::shared().openURL(address);
}

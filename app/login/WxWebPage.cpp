// WxWebPage: its nib, set-up, message handling and trust answers.
#include "app/login/WxWebPage.h"

#include <optional>

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/StateHolders.h"
#include "app/login/LoginServer.h"
#include "app/login/LoginTexts.h"
#include "app/widgets/DialogParts.h"
#include "app/widgets/WebKitPage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr const char* kProvider = "wechat";
constexpr const char* kAppIdMarker = "pcLogin_wechat_";
constexpr std::size_t kAppIdMarkerLength = 15; // characters removed, wherever the marker stands
constexpr double kCancelHeight = 36;

struct Authorization {
    std::string code;
    std::string appId; // as posted, with its marker
};

// A text body as it is; any other body by its JSON text.
std::string messageText(const pf::Value& body) {
    if (const std::string* text = body.asString()) return *text;
    auto json = pf::Json::serialize(body);
    return json ? json.value() : std::string();
}

// The code and application id of an authorization message, or nothing when the text lacks
// "authInfo" or a "$", the text between the first "$" and the next (or the end) is empty or no
// JSON object of texts, or the object lacks "code" or "appid".
std::optional<Authorization> authorizationOf(const std::string& text) {
    if (text.find("authInfo") == std::string::npos) return std::nullopt;
    const std::size_t dollar = text.find('$');
    if (dollar == std::string::npos) return std::nullopt;
    const std::size_t next = text.find('$', dollar + 1);
    const std::string payload =
        text.substr(dollar + 1, next == std::string::npos ? std::string::npos : next - dollar - 1);
    if (payload.empty()) return std::nullopt;
    auto parsed = pf::Json::parse(payload, "WeChat authorization");
    if (!parsed) return std::nullopt;
    const pf::Dictionary* object = parsed.value().asDictionary();
    if (!object) return std::nullopt;
    for (const auto& entry : *object)
        if (!entry.second.asString()) return std::nullopt;
    const pf::Value* code = object->find("code");
    const pf::Value* appId = object->find("appid");
    if (!code || !appId) return std::nullopt;
    return Authorization{*code->asString(), *appId->asString()};
}

// `appId` without its first 15 characters (user-perceived ones): empty when it has no more.
std::string withoutMarker(const std::string& appId) {
    const auto characters = pf::splitCharacters(appId);
    std::string rest;
    for (std::size_t i = kAppIdMarkerLength; i < characters.size(); ++i) rest += characters[i];
    return rest;
}

} // namespace

std::shared_ptr<WxWebPage> WxWebPage::create(pf::ui::Rect frame) {
    std::shared_ptr<WxWebPage> page(new WxWebPage(frame));
    page->loadContent();
    // Trust is answered from the first load on, which the login window may start before the
    // overlay is first drawn.
    if (auto web = page->webView()) web->setNavigationDelegate(page);
    return page;
}

void WxWebPage::registerNib() {
    pf::ui::Nib::registerNib("WxWebPage", [](pf::ui::Responder& owner) {
        auto* page = dynamic_cast<WxWebPage*>(&owner);
        const pf::ui::Rect bounds = page ? page->bounds() : pf::ui::Rect{0, 0, 420, 560};
        const double w = bounds.width();
        const double h = bounds.height();
        auto content = pf::ui::View::create({0, 0, w, h});
        auto web = pf::web::WebView::create({20, 20, w - 40, std::max(0.0, h - kCancelHeight - 60)});
        web->setIdentifier("webView");
        web->setAutoresizingMask(pf::ui::autoresizeWidth | pf::ui::autoresizeHeight);
        auto cancel = dialogParts::button("cancelBtn", {w / 2 - 80, h - kCancelHeight - 20, 160, kCancelHeight},
                                          dialogParts::ButtonRole::secondary);
        cancel->setAutoresizingMask(pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMaxXMargin |
                                    pf::ui::autoresizeMaxYMargin);
        content->addSubview(web);
        content->addSubview(cancel);
        if (page) {
            page->m_webView = web;
            page->m_cancelBtn = cancel;
        }
        return std::vector<std::shared_ptr<pf::ui::Responder>>{content};
    });
}

void WxWebPage::setUpAtFirstDraw() {
    if (auto content = view()) content->ensureLayer().setBackgroundColor(pf::ui::Color::clear());
    if (auto button = cancelBtn()) button->setButtonState(QNSTAnswerButtonState::normal);
    auto web = webView();
    if (!web) return;
    auto& layer = web->ensureLayer();
    layer.setMasksToBounds(true);
    layer.setCornerRadius(4);
    auto self = std::static_pointer_cast<WxWebPage>(shared_from_this());
    if (auto added = web->configuration().userContentController->add(self, kHandlerName); !added)
        DDlogWrapper::info(std::string("WxWebPage: no script bridge: ") + added.error().message);
}

void WxWebPage::userContentController(pf::web::UserContentController&, const pf::web::ScriptMessage& message) {
    if (message.name != kHandlerName) return;
    auto authorization = authorizationOf(messageText(message.body));
    if (!authorization) return; // the page stays for another try
    if (authorization->appId.find(kAppIdMarker) != std::string::npos)
        signIn(withoutMarker(authorization->appId), authorization->code);
    setHidden(true);
}

void WxWebPage::signIn(const std::string& appId, const std::string& code) {
    const LoginServer target = LoginServer::current();
    if (enumClass::loginType() == LoginTypes::privateServer && target.server.empty()) {
        loginTexts::showNotice("noServerPrompt");
        return;
    }
    kpsdk::shared().kp_loginWithThirdParty(target.server, target.port, kProvider, appId, code);
}

void WxWebPage::didReceiveAuthenticationChallenge(pf::web::WebView&, const pf::web::AuthenticationChallenge& challenge,
                                                  ChallengeHandler completionHandler) {
    if (auto refused = WebKitPage::answerServiceChallenge(challenge, completionHandler))
        DDlogWrapper::info("WxWebPage: authorization server not trusted: " + *refused);
}

void WxWebPage::mouseDown(const pf::ui::Event&) {}

void WxWebPage::mouseUp(const pf::ui::Event&) {}

// HomeWebVC: the page's views, its web view and address, the navigation delegate and the
// engine's refresh events.
#include "app/home/HomeWebVC.h"

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StringExtensions.h"
#include "app/core/WebPageText.h"
#include "app/home/HomeVC.h"
#include "app/widgets/GifView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "app/widgets/WebKitPage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/rx/ControlBindings.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Layer.h"
#include "platform/web/UrlParts.h"

namespace {

// The attribute sits on the body of the loaded document and goes with it, so didFinishNavigation
// runs this again after each finished load.
constexpr const char* kNoContextMenu =
    "document.body.setAttribute('oncontextmenu', 'event.preventDefault();');";
constexpr unsigned kFill = pf::ui::autoresizeWidth | pf::ui::autoresizeHeight;

// Only the exact text "en" gives the English part; anything else ends in "&lang=cn".
std::string languagePart() {
    return LanguageTool::userLanguage() == std::optional<std::string>("en") ? "&lang=en" : "&lang=cn";
}

// What a script gave, as the log shows it: a text as it is, nothing as "NULL", else its JSON.
std::string describe(const pf::Result<pf::Value>& result) {
    // A script that failed and a script that gave null read the same in the log.
    if (!result || result.value().isNull()) return "NULL";
    if (const std::string* text = result.value().asString()) return *text;
    auto json = pf::Json::serialize(result.value());
    return json ? json.value() : "NULL";
}

} // namespace

// The pointer is weak, so nothing happens when the overlay was not built or is already gone.
HomeWebVC::~HomeWebVC() {
    // A still picture stops the loading animation's timer.
    if (auto gif = m_gift.lock()) gif->setImage(pf::ui::Image::create(pf::ui::Bitmap(1, 1)));
}

void HomeWebVC::loadView() {
    const pf::ui::Rect whole{0, 0, HomeVC::kWidth, HomeVC::kHeight - 72};
    auto root = pf::ui::View::create(whole);
    root->setAutoresizingMask(kFill);

    // The container goes in before the overlay, so the overlay lies on top. Web views are added
    // inside the container, not to the root, and so stay beneath the overlay however often they
    // are rebuilt.
    auto container = pf::ui::View::create(whole);
    container->setIdentifier("webView");
    container->setAutoresizingMask(kFill);
    root->addSubview(container);

    WebKitPage::LoadFailOverlay overlay = WebKitPage::makeLoadFailOverlay(whole);
    overlay.img->setImageNamed("status_fail");
    root->addSubview(overlay.loadFailView);

    // These members are weak: the view tree owns the parts, and the locals here keep them alive
    // until setView hands the tree over.
    m_webView = container;
    m_loadFailView = overlay.loadFailView;
    m_gift = overlay.gift;
    m_img = overlay.img;
    m_reloadBtn = overlay.reloadBtn;
    setView(root);
}

void HomeWebVC::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto root = view()) root->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    if (auto gif = gift()) gif->setImage(pf::ui::Image::named("loading.gif"));
    auto weak = pf::weakSelf(this);
    if (auto reload = reloadBtn()) {
        reload->setTitle(localized("alert.reload"));
        // After a failed load a person can try again; the address is built anew.
        pf::rx::onTap(reload, weak, m_disposeBag, &HomeWebVC::getWebUrl);
    }
    auto& center = pf::NotificationCenter::defaultCenter();
    // The stored token keeps the observation going, and the callback holds the page weakly, so a
    // notification cannot prolong the page's life.
    m_languageObserver = center.addObserver(kChangeLanguageNotification, nullptr, [weak](const pf::Notification&) {
        if (auto self = weak.lock()) self->getWebUrl();
    });
    m_createObserver = center.addObserver(kCreateWKWebViewNotification, nullptr, [weak](const pf::Notification&) {
        if (auto self = weak.lock()) self->createWKWebView();
    });
    subscribeToEngine();
    // The language is initialised before the first web view is made, because createWKWebView goes
    // on to getWebUrl, which reads the language for the address.
    LanguageTool::initUserLanguage();
    createWKWebView();
}

void HomeWebVC::subscribeToEngine() {
    auto streams = kpsdk::shared().rx();
    auto weak = pf::weakSelf(this);
    streams.commonInfo()
        .subscribe([weak](const std::shared_ptr<KPCommonInfo>& info) {
            auto self = weak.lock();
            if (!self) return;
            // Missing information or a missing text becomes an empty string: it is still logged,
            // but refreshes nothing.
            const std::string text = info ? info->info.value_or("") : std::string();
            self->log("received the commoninfo msg: " + text + " and onRefreshPage");
            // The word may stand anywhere in the text; other messages are only logged.
            if (text.find("confListChanged") != std::string::npos) self->onRefreshPage();
        })
        .disposed(m_disposeBag);
    streams.registered()
        .subscribe([weak](bool registered) {
            auto self = weak.lock();
            if (!self) return;
            self->log(std::string("received the register msg: ") + (registered ? "true" : "false") +
                      " and onRefreshPage");
            // A report of false ends with the log line; only true reaches the subclass's
            // didRegister.
            if (registered) self->didRegister();
        })
        .disposed(m_disposeBag);
}

void HomeWebVC::viewWillAppear() {
    ViewController::viewWillAppear();
    getWebUrl();
}

void HomeWebVC::viewDidLayout() {
    ViewController::viewDidLayout();
    auto root = view();
    // Layout can run before the web view exists, so both views are checked.
    if (m_webKit && root) m_webKit->setFrame(root->bounds());
}

void HomeWebVC::createWKWebView() {
    // The container holds the old web view too, so dropping m_webKit alone would leave that view
    // on the page under the new one.
    if (m_webKit) {
        m_webKit->removeFromSuperview();
        m_webKit.reset();
    }
    pf::web::WebViewConfiguration configuration;
    configuration.preferences.minimumFontSize = kMinimumFontSize;
    configuration.preferences.javaScriptEnabled = true;
    configuration.preferences.javaScriptCanOpenWindowsAutomatically = false;
    configuration.userContentController = pf::web::UserContentController::create();
    // The page must already be owned by a shared_ptr here, so this method cannot be called from a
    // constructor.
    auto self = std::static_pointer_cast<HomeWebVC>(shared_from_this());
    // The handler is registered before the configuration is moved into the new web view. If that
    // fails, the page still loads, but its script messages have no handler.
    if (auto added = configuration.userContentController->add(self, WebPageBridge::kHandlerName); !added)
        log(pageName() + ": no script bridge: " + added.error().message);

    auto root = view();
    // Without a root view the frame starts empty, and viewDidLayout gives it the page's bounds
    // later.
    m_webKit = CustomWebView::create(root ? root->bounds() : pf::ui::Rect{}, std::move(configuration));
    m_webKit->setIdentifier("webKit");
    m_webKit->setAutoresizingMask(kFill);
    m_webKit->setNavigationDelegate(self);
    if (auto container = webView()) container->addSubview(m_webKit);
    // A new web view has no content, so the address is built and loaded at once.
    getWebUrl();
}

void HomeWebVC::getWebUrl() {
    const std::string prefix = Parameter::getParameterWithString(Parameter::customizedH5UrlPrefix);
    const std::string token = Parameter::getParameterWithString(Parameter::token);
    // Set before load and log, since both can write the address and the masking needs the token
    // that is in it.
    m_urlToken = token;
    // With prefix P, path "/webapp/#/x?token=", token T and language "en", the result is
    // "P/webapp/#/x?token=T&compatible=true&lang=en". The path must end where the token begins,
    // because nothing is put between them.
    m_webUrl = prefix + pagePath() + token + "&compatible=true";
    m_webUrl += languagePart();
    load(kTimeoutSeconds);
    log(addressLogPrefix() + m_webUrl);
}

void HomeWebVC::reloadAfterCacheCleared(double timeoutSeconds) {
    // Loads the address as last built; a token or language changed since then is picked up only by
    // getWebUrl.
    load(timeoutSeconds);
}

void HomeWebVC::load(double timeoutSeconds) {
    // Without a web view the address just stays stored; createWKWebView builds and loads it again.
    if (!m_webKit) return;
    if (!pf::web::parseUrl(m_webUrl)) {
        // A stored prefix a URL cannot hold: nothing is loaded, and the page says it failed.
        log(m_webUrl + ": not a valid address, not loaded");
        // An earlier load still running could finish later, and didFinishNavigation would then
        // hide the failure overlay.
        m_webKit->stopLoading();
        setOverlay(Overlay::failed);
        return;
    }
    // The overlay is left as it is here; it changes when the navigation delegate hears of a
    // commit, a finish or a failure.
    m_webKit->load(pf::web::URLRequest(m_webUrl, pf::web::URLRequest::CachePolicy::useProtocolCachePolicy,
                                       timeoutSeconds));
}

void HomeWebVC::onRefreshPage() {
    // The result comes later through the callback, which logs it only if the page still exists.
    if (!m_webKit) return;
    // A property read, not a call: the page decides what reading it does.
    m_webKit->evaluateJavaScript(kRefreshScript, [weak = pf::weakSelf(this)](const pf::Result<pf::Value>& result) {
        if (auto self = weak.lock()) self->log(std::string(kRefreshScript) + " message: " + describe(result));
    });
}

void HomeWebVC::log(const std::string& text) const {
    // Log lines of this class go through here because most carry m_webUrl; writing to DDlogWrapper
    // directly would bypass the masking.
    DDlogWrapper::info(WebPageText::maskToken(text, m_urlToken));
}

// ---- Overlay ----

void HomeWebVC::setOverlay(Overlay overlay) {
    auto cover = loadFailView();
    if (!cover) return;
    cover->setHidden(overlay == Overlay::finished);
    if (overlay == Overlay::finished) return; // the overlay's parts keep their look
    // Loading shows the animation alone; failed shows the picture and the reload button instead.
    // Both cases set all three parts, so what an earlier state left behind does not matter.
    const bool failed = overlay == Overlay::failed;
    if (auto gif = gift()) gif->setHidden(failed);
    if (auto picture = img()) picture->setHidden(!failed);
    if (auto reload = reloadBtn()) reload->setHidden(!failed);
}

// ---- Navigation delegate ----

void HomeWebVC::decidePolicyForNavigationAction(pf::web::WebView& webView, const pf::web::NavigationAction& action,
                                                ActionHandler decisionHandler) {
    // A link asking for a window of its own opens here instead.
    if (!action.targetFrame) webView.load(action.request);
    // The handler is called on both paths, since the navigation waits for its answer. A link
    // without a target frame has by then started its own load in this web view.
    decisionHandler(pf::web::NavigationActionPolicy::allow);
}

// The overlay is not touched yet, so after a failure the failure picture stays until the new page
// commits.
void HomeWebVC::didStartProvisionalNavigation(pf::web::WebView&, const pf::web::Navigation&) {
    log(m_webUrl + ": didStartProvisionalNavigation");
}

void HomeWebVC::didCommitNavigation(pf::web::WebView&, const pf::web::Navigation&) {
    setOverlay(Overlay::loading);
    log(m_webUrl + ": didCommit");
}

void HomeWebVC::didFinishNavigation(pf::web::WebView& webView, const pf::web::Navigation&) {
    setOverlay(Overlay::finished);
    // The script's result is not needed, hence no callback.
    webView.evaluateJavaScript(kNoContextMenu, nullptr);
    log(m_webUrl + ": didFinish");
}

// Called when a load fails before any content is committed, for example when the time limit passes
// without an answer.
void HomeWebVC::didFailProvisionalNavigation(pf::web::WebView&, const pf::web::Navigation&, const pf::Error& error) {
    setOverlay(Overlay::failed);
    log(m_webUrl + ": didFailProvisionalNavigation,error:" + error.message);
}

void HomeWebVC::didReceiveAuthenticationChallenge(pf::web::WebView&, const pf::web::AuthenticationChallenge& challenge,
                                                  ChallengeHandler completionHandler) {
    // The handler is passed on to the shared trust check, so it must not be called again here. A
    // text comes back only for a refusal.
    if (auto refused = WebKitPage::answerServiceChallenge(challenge, completionHandler))
        log(m_webUrl + ": server not trusted: " + *refused);
}

void HomeWebVC::userContentController(pf::web::UserContentController&, const pf::web::ScriptMessage& message) {
    // The page passes itself as host, so the bridge can reach its current web view and ask for
    // reloadAfterCacheCleared.
    WebPageBridge::handle(message, pageType(), *this);
}

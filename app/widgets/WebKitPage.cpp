// WebKitPage: its content, the page addresses, the draw-pass set-up and the navigation delegate.
// The script bridge is WebPageBridge's.
#include "app/widgets/WebKitPage.h"

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/ServiceTrust.h"
#include "app/core/StringExtensions.h"
#include "app/core/WebPageText.h"
#include "app/widgets/GifView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "platform/web/UrlParts.h"

namespace {

// Builds the address of one page of the service from stored parameters and shows it in a web view,
// under an overlay for loading and failure. A load first makes sure that the set-up is done,
// records type, address and token, then requests a blank page followed by the real one. From there
// the navigation callbacks drive the overlay, and title changes drive the window title. The
// recorded type also decides whether the end of a call blanks the page and which script commands
// count. The outlets are weak, so they are locked and tested before use.
constexpr const char* kBlankPage = "about:blank";
constexpr const char* kNoContextMenu =
    "document.body.setAttribute('oncontextmenu', 'event.preventDefault();');";
constexpr double kGifSize = 40;
constexpr double kFailureImageSize = 64;
constexpr double kReloadWidth = 120;
constexpr double kReloadHeight = 32;

constexpr unsigned kFill = pf::ui::autoresizeWidth | pf::ui::autoresizeHeight;
// All four margins may stretch but neither size may, so a part keeps its size and stays in the
// middle when the overlay grows.
constexpr unsigned kCentred = pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMaxXMargin |
                              pf::ui::autoresizeMinYMargin | pf::ui::autoresizeMaxYMargin;

// The log label of each page type's address.
const char* addressLabel(WebTypes type) {
    switch (type) {
    case WebTypes::myMeetings:
        return "mymeetings web url:";
    case WebTypes::invite:
        return "conference invite web url:";
    case WebTypes::grouping:
        return "Grouping web url:";
    case WebTypes::confControl:
        return "ConfControl web url:";
    case WebTypes::vote:
        return "vote web url:";
    case WebTypes::contacts:
        return "contact web url:";
    }
    // Reached only for a type that has no case above.
    return "web url:";
}

// The page's address before its language part. The values go in as they are: the service's
// pages read them unencoded. `meetingConfId` is the engine's conference id of the current
// meeting (conference control only): empty, the page is reached by the meeting number.
std::string pageAddress(WebTypes type, const std::string& confID, const std::string& meetingConfId) {
    // The parameters are read at every call, so an address is only as fresh as the call that built
    // it.
    const std::string prefix = Parameter::getParameterWithString(Parameter::customizedH5UrlPrefix);
    const std::string token = Parameter::getParameterWithString(Parameter::token);
    const std::string deviceId = Parameter::getParameterWithString(Parameter::deviceId);
    switch (type) {
    case WebTypes::myMeetings:
        return prefix + "/webapp/#/conferences?token=" + token + "&compatible=true";
    case WebTypes::invite:
        return prefix + "/webapp/#/sc?token=" + token + "&confId=" + confID;
    case WebTypes::grouping:
        return prefix + "/webapp/#/subconf?token=" + token + "&confId=" + confID + "&deviceId=" + deviceId;
    case WebTypes::confControl:
        if (!meetingConfId.empty())
            return prefix + "/webapp/#/confControl?token=" + token + "&confId=" + confID +
                   "&deviceId=" + deviceId;
        // Without it the page goes by the number stored for the call, which the call-connected
        // reaction writes for every meeting, one's own too.
        return prefix + "/webapp/#/confControl?token=" + token +
               "&numericId=" + Parameter::getParameterWithString(Parameter::joinMeetingNumber) +
               "&deviceId=" + deviceId;
    // Here the id is part of the path and the token comes first in the query: vote id 7 gives
    // "/mobile/#/voting/7?token=...".
    case WebTypes::vote:
        return prefix + "/mobile/#/voting/" + Parameter::getParameterWithString(Parameter::voteID) +
               "?token=" + token;
    case WebTypes::contacts:
        return prefix + "/webapp/#/contacts?token=" + token;
    }
    return {};
}

// Starts with "&", so it can only follow an address that already has a "?" part, as each case of
// pageAddress does with "?token=". A new page type has to keep to that. Only the user language
// "en" gives English; a missing or different one gives "cn".
std::string languagePart() {
    return LanguageTool::userLanguage() == std::optional<std::string>("en") ? "&lang=en" : "&lang=cn";
}

// The pages that belong to one meeting. The call-end subscription blanks these and leaves the
// others alone.
bool isMeetingPage(WebTypes type) {
    return type == WebTypes::invite || type == WebTypes::grouping || type == WebTypes::confControl ||
           type == WebTypes::vote;
}

} // namespace

std::shared_ptr<WebKitPage> WebKitPage::create(pf::ui::Rect frame) {
    std::shared_ptr<WebKitPage> page(new WebKitPage(frame));
    // Must wait until a shared_ptr owns the page: the content's reload action takes a weak
    // reference to it, and the set-up calls shared_from_this.
    page->loadContent();
    return page;
}

WebKitPage::~WebKitPage() {
    // A still picture stops the animation's timer.
    if (auto gif = m_gift.lock()) gif->setImage(pf::ui::Image::create(pf::ui::Bitmap(1, 1)));
}

void WebKitPage::registerNib() {
    pf::ui::Nib::registerNib("WebKitPage", [](pf::ui::Responder& owner) {
        auto* page = dynamic_cast<WebKitPage*>(&owner);
        // An owner of another class has no outlets to fill, so it gets an empty view.
        if (!page) return std::vector<std::shared_ptr<pf::ui::Responder>>{pf::ui::View::create()};
        return std::vector<std::shared_ptr<pf::ui::Responder>>{makeContent(*page)};
    });
}

// Lays the parts out around the middle of `whole`. For 800 by 600 the middle is (400, 300): the
// animation starts at (380, 280), the picture at (368, 300), and the button at (340, 252), so that
// it ends at 284, 16 points short of the middle. The animation and the picture overlap, which does
// no harm because setOverlay shows only one of them at a time.
WebKitPage::LoadFailOverlay WebKitPage::makeLoadFailOverlay(pf::ui::Rect whole) {
    LoadFailOverlay made;
    made.loadFailView = pf::ui::View::create(whole);
    made.loadFailView->setIdentifier("loadFailView");
    made.loadFailView->setAutoresizingMask(kFill);
    // The colour makes the overlay opaque; without it the half-loaded page would show through.
    made.loadFailView->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());

    const double middleX = whole.width() / 2;
    const double middleY = whole.height() / 2;
    made.gift = GifView::create({middleX - kGifSize / 2, middleY - kGifSize / 2, kGifSize, kGifSize});
    made.gift->setIdentifier("gift");
    made.gift->setAutoresizingMask(kCentred);
    made.loadFailView->addSubview(made.gift);
    made.img = pf::ui::ImageView::create(
        {middleX - kFailureImageSize / 2, middleY, kFailureImageSize, kFailureImageSize});
    made.img->setIdentifier("img");
    made.img->setAutoresizingMask(kCentred);
    made.img->setHidden(true);
    made.loadFailView->addSubview(made.img);
    made.reloadBtn = QNSTAnswerButton::create(
        {middleX - kReloadWidth / 2, middleY - kReloadHeight - 16, kReloadWidth, kReloadHeight});
    made.reloadBtn->setIdentifier("reloadBtn");
    made.reloadBtn->setAutoresizingMask(kCentred);
    made.reloadBtn->setHidden(true);
    made.loadFailView->addSubview(made.reloadBtn);
    return made;
}

std::shared_ptr<pf::ui::View> WebKitPage::makeContent(WebKitPage& page) {
    const pf::ui::Rect bounds = page.bounds();
    const pf::ui::Rect whole{0, 0, bounds.width(), bounds.height()};
    // The order of adding below is the stacking order: background picture, web view, overlay. The
    // overlay has to come last to cover the web view.
    auto content = pf::ui::View::create(whole);

    auto background = pf::ui::ImageView::create(whole);
    background->setIdentifier("webLoadBg");
    background->setAutoresizingMask(kFill);
    background->setHidden(true); // shown for the conference-control page
    content->addSubview(background);

    auto webView = pf::web::WebView::create(whole);
    webView->setIdentifier("webPage");
    webView->setAutoresizingMask(kFill);
    content->addSubview(webView);

    LoadFailOverlay overlay = makeLoadFailOverlay(whole);
    overlay.loadFailView->setHidden(true);
    content->addSubview(overlay.loadFailView);
    // Reloading builds the address again, so a renewed token or conference id counts.
    overlay.reloadBtn->setAction([weak = pf::weakSelf(&page)] {
        // The button lives inside the page's own content, so a strong reference here would be a
        // cycle that keeps the page alive for good.
        if (auto self = weak.lock()) self->loadWebPage(self->m_webType);
    });

    // The outlets are weak references. The views stay alive through the content they were added
    // to, so they last only as long as the returned view does.
    page.m_webLoadBg = background;
    page.m_webPage = webView;
    page.m_loadFailView = overlay.loadFailView;
    page.m_gift = overlay.gift;
    page.m_img = overlay.img;
    page.m_reloadBtn = overlay.reloadBtn;
    return content;
}

void WebKitPage::layout() {
    if (auto content = view()) content->setFrame(bounds());
}

void WebKitPage::loadWebPage(WebTypes type) {
    // A page loaded before it was first drawn (its window still hidden) is set up now, so its
    // load already has its delegate, its bridge and its call-end subscription.
    ensureSetUp();
    // The test leaves a live subscription in place; only a page that has neither been drawn nor
    // loaded yet has an empty bag here.
    if (m_disposeBag.size() == 0) subscribeToCallEnd();
    // Set before anything loads, because the title handler, the call-end subscription and the
    // script bridge all read it while the page is arriving.
    m_webType = type;
    std::string meetingConfId;
    if (type == WebTypes::confControl) {
        if (auto background = webLoadBg()) background->setHidden(false);
        auto info = kpsdk::shared().kp_getConferenceInfo();
        // Both the information and the id in it can be missing. Either way the text stays empty
        // and pageAddress falls back to the stored meeting number.
        if (info && info->confId) meetingConfId = *info->confId;
    }
    // The language part belongs to the address: logged, loaded and reloaded with it.
    m_webUrl = pageAddress(type, m_confID.value_or(""), meetingConfId) + languagePart();
    // Has to come before the log line below: log hides the token held in m_urlToken, and with the
    // previous one still there a renewed token would be written out in full.
    m_urlToken = Parameter::getParameterWithString(Parameter::token);
    log(addressLabel(type) + m_webUrl);

    // Tested before the blank page is requested, so a bad address goes straight to the failure
    // overlay and no blank load is started that would change the overlay again.
    if (pf::web::parseUrl(m_webUrl)) {
        loadAddress(kBlankPage, kBlankTimeoutSeconds);
        loadAddress(m_webUrl, kPageTimeoutSeconds);
    } else {
        refuseAddress(m_webUrl);
    }
    if (auto reload = reloadBtn())
        reload->setTitle(localized("alert.reload"));
}

void WebKitPage::loadAddress(const std::string& url, double timeoutSeconds) {
    auto webView = webPage();
    if (!webView) return;
    // Tested here as well, because the call-end subscription and the script bridge's reload come
    // here without passing through loadWebPage.
    if (!pf::web::parseUrl(url)) return refuseAddress(url);
    webView->load(
        pf::web::URLRequest(url, pf::web::URLRequest::CachePolicy::useProtocolCachePolicy, timeoutSeconds));
}

void WebKitPage::refuseAddress(const std::string& url) {
    log(url + ": not a valid address, not loaded");
    // A load still under way would go on reporting, and its commit or finish would replace the
    // failure overlay set below.
    if (auto webView = webPage()) webView->stopLoading();
    setOverlay(Overlay::failed); // covers whatever the web view still shows
}

void WebKitPage::log(const std::string& text) const {
    // Hides the token the address was built with, not the one stored now, since the log lines
    // quote m_webUrl. Log lines about this page should go through here for that reason.
    DDlogWrapper::info(WebPageText::maskToken(text, m_urlToken));
}

// ---- Draw-pass set-up ----

void WebKitPage::draw(pf::ui::Rect dirtyRect) {
    NibView::draw(dirtyRect); // the first drawing sets the page up
    if (auto content = view()) content->ensureLayer().setBackgroundColor(pf::ui::Color::whiteColor());
    // The service's pages keep their own navigation: a swipe must not leave them.
    if (auto webView = webPage()) webView->setAllowsBackForwardNavigationGestures(false);
    // Set only when it changes: setting it again would restart the animation at every draw.
    if (auto gif = gift(); gif && gif->image() != pf::ui::Image::named("loading.gif"))
        gif->setImage(pf::ui::Image::named("loading.gif"));
    // Runs at every draw, yet subscriptions do not pile up: the old bag is emptied before the new
    // subscription goes in.
    subscribeToCallEnd();
}

void WebKitPage::setUpAtFirstDraw() {
    auto webView = webPage();
    // The installed delegate doubles as the mark that the set-up is done, so a second call cannot
    // register the script handler twice.
    if (!webView || webView->navigationDelegate()) return;
    // The web view takes shared pointers, so the page must already be owned by one, as create
    // arranges. The cast leads back from the base class that shared_from_this answers with.
    auto self = std::static_pointer_cast<WebKitPage>(shared_from_this());
    webView->setNavigationDelegate(self);
    // A failed registration is only logged: the page still loads and shows, but its script
    // messages do not arrive.
    if (auto added = webView->configuration().userContentController->add(self, kHandlerName); !added)
        log(std::string("WebKitPage: no script bridge: ") + added.error().message);
    // One observer: the web view's one title slot, installed once.
    webView->onTitleChange = [weak = pf::weakSelf(this)](const std::optional<std::string>&) {
        if (auto page = weak.lock()) page->titleDidChange();
    };
}

void WebKitPage::subscribeToCallEnd() {
    m_disposeBag = pf::rx::DisposeBag(); // ends the previous subscription
    m_disposeBag.insert(kpsdk::shared().rx().callEnd().subscribe([weak = pf::weakSelf(this)](const auto&) {
        auto self = weak.lock();
        if (!self || !isMeetingPage(self->m_webType)) return; // the meetings and contacts pages stay
        // Only the web view goes blank. m_webUrl keeps the meeting's address, so a later reload
        // through loadAddress(m_webUrl, ...) would bring that page back.
        self->loadAddress(kBlankPage, kBlankTimeoutSeconds);
    }));
}

// ---- Overlay and title ----

void WebKitPage::setOverlay(Overlay overlay) {
    auto cover = loadFailView();
    if (!cover) return;
    // The three states: hidden removes the whole cover, loading shows the animation alone, and
    // failed shows the picture and the reload button instead of it.
    cover->setHidden(overlay == Overlay::hidden);
    if (overlay == Overlay::hidden) return; // the overlay's parts keep their look
    const bool failed = overlay == Overlay::failed;
    if (auto gif = gift()) gif->setHidden(failed);
    if (auto picture = img()) picture->setHidden(!failed);
    if (auto reload = reloadBtn()) reload->setHidden(!failed);
}

void WebKitPage::titleDidChange() {
    // Stays null only for the types that return early below, so localized is not reached with a
    // null key.
    const char* fallbackKey = nullptr;
    if (m_webType == WebTypes::grouping) {
        log("group web title change");
        fallbackKey = "video.group";
    } else if (m_webType == WebTypes::confControl) {
        log("confControl web title change");
        fallbackKey = "video.conferenceTitle";
    } else {
        return;
    }
    auto shownIn = window();
    // A page that is not in a window has no title bar to write to; the change is passed over, not
    // kept for later.
    if (!shownIn) return;
    auto webView = webPage();
    std::optional<std::string> title = webView ? webView->title() : std::nullopt;
    // A missing title, an empty one and kProductTitle all lead to the fallback text; a title such
    // as "Group 2" is taken as it is.
    if (!title || title->empty() || *title == kProductTitle)
        shownIn->setTitle(localized(fallbackKey));
    else
        shownIn->setTitle(*title);
}

// ---- Navigation delegate ----

void WebKitPage::decidePolicyForNavigationAction(pf::web::WebView& webView,
                                                 const pf::web::NavigationAction& action,
                                                 ActionHandler decisionHandler) {
    // A link asking for a window of its own opens here instead.
    if (!action.targetFrame) webView.load(action.request);
    decisionHandler(pf::web::NavigationActionPolicy::allow);
}

void WebKitPage::didStartProvisionalNavigation(pf::web::WebView&, const pf::web::Navigation&) {
    // The line names m_webUrl whichever page is loading, so the blank page requested before the
    // real one is logged under the real address too.
    log(m_webUrl + ": didStartProvisionalNavigation");
    setOverlay(Overlay::loading);
}

void WebKitPage::didCommitNavigation(pf::web::WebView&, const pf::web::Navigation&) {
    log(m_webUrl + ": didCommit");
    // Content has begun to arrive but is not complete, so the cover stays until
    // didFinishNavigation.
    setOverlay(Overlay::loading);
}

void WebKitPage::didFinishNavigation(pf::web::WebView& webView, const pf::web::Navigation&) {
    setOverlay(Overlay::hidden);
    // The attribute sits on the body of the current document and is lost with it, so it has to be
    // set again after every finished load.
    webView.evaluateJavaScript(kNoContextMenu, nullptr);
    log(m_webUrl + ": didFinish");
}

void WebKitPage::didFailProvisionalNavigation(pf::web::WebView&, const pf::web::Navigation&,
                                              const pf::Error& error) {
    // Leaves the reload button as the way on: it calls loadWebPage with the recorded type.
    setOverlay(Overlay::failed);
    log(m_webUrl + ": didFailProvisionalNavigation,error:" + error.message);
}

void WebKitPage::didReceiveAuthenticationChallenge(pf::web::WebView&,
                                                   const pf::web::AuthenticationChallenge& challenge,
                                                   ChallengeHandler completionHandler) {
    // A value comes back only when a certificate chain was refused. Challenges cancelled for
    // another reason answer nothing and leave no log line.
    if (auto refused = answerServiceChallenge(challenge, completionHandler))
        log(m_webUrl + ": server not trusted: " + *refused);
}

// Calls the completion handler exactly once on every path, which the web view needs in order to go
// on; a new branch must do the same. It is static and touches no page state, so other hosts can
// pass their challenges on to it.
std::optional<std::string> WebKitPage::answerServiceChallenge(const pf::web::AuthenticationChallenge& challenge,
                                                              const ChallengeHandler& completionHandler) {
    const auto& space = challenge.protectionSpace;
    const bool isServerTrust = space.authenticationMethod == pf::web::NSURLAuthenticationMethodServerTrust;
    // The failure count lets a challenge be answered once only, so a rejected credential is not
    // offered over and over. The last test also protects the evaluate call below from a null
    // trust.
    if (!isServerTrust || challenge.previousFailureCount != 0 || !space.serverTrust) {
        completionHandler(pf::web::AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
        return std::nullopt;
    }
    // Only a server the service's trust policy accepts, for the host it was reached as.
    if (auto trusted = space.serverTrust->evaluate(ServiceTrust::policy()); !trusted) {
        completionHandler(pf::web::AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
        return trusted.error().message;
    }
    // Reached only when the evaluation above succeeded; the credential wraps that same trust
    // object.
    completionHandler(pf::web::AuthChallengeDisposition::useCredential,
                      pf::web::URLCredential::forTrust(space.serverTrust));
    return std::nullopt;
}

// ---- Script bridge ----

void WebKitPage::userContentController(pf::web::UserContentController&, const pf::web::ScriptMessage& message) {
    // The type comes from the last loadWebPage, not from the message, so a page cannot choose the
    // command list it is served by. The page passes itself as the Host, a private base that only
    // its own members can convert to.
    WebPageBridge::handle(message, m_webType, *this);
}

// WebKitPage: one page of the conference service's web application in a web view. It builds the
// page's address from the settings and the page type (with the sign-in token), loads it, covers
// the web view with a loading or failure overlay until the page has arrived, follows the page
// title in the window title (grouping and conference control), blanks the meeting pages when a
// call ends, and carries out what the page asks through its script messages to "callbackObj"
// (join a meeting, renew the token, clear the cache, write a mail, call a contact).
//
// Only servers that the service's trust policy (ServiceTrust) accepts are loaded, the token
// never reaches the application log ("***" stands for it), and the token goes into a script as
// a proper string literal. The view sets itself up as the web view's navigation delegate,
// script handler and title observer on its first draw, or its first load when that comes
// first. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/core/NibView.h"
#include "app/core/StateHolders.h"
#include "app/widgets/WebPageBridge.h"
#include "platform/rx/DisposeBag.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/UserContentController.h"
#include "platform/web/WebView.h"

class GifView;
class QNSTAnswerButton;
namespace pf::ui {
class ImageView;
}

class WebKitPage : public NibView,
                   public pf::web::NavigationDelegate,
                   public pf::web::ScriptMessageHandler,
                   private WebPageBridge::Host {
public:
    // The page-to-app bridge's handler name, and the web application's generic title, which
    // the window title does not take over.
    static constexpr const char* kHandlerName = WebPageBridge::kHandlerName;
    static constexpr const char* kProductTitle = "Veltrano";
    // Seconds a load may take before it fails: the blank page, and the service's page.
    static constexpr double kBlankTimeoutSeconds = 60;
    static constexpr double kPageTimeoutSeconds = 30;

    static std::shared_ptr<WebKitPage> create(pf::ui::Rect frame = {});

    // The white overlay a page shows over its web view while it loads and after a load failed:
    // the loading animation in the middle, the failure picture under it and the reload button
    // over it, hidden until a failure. Each part carries its outlet's identifier ("loadFailView",
    // "gift", "img", "reloadBtn"). Shared by every host of the service's pages.
    struct LoadFailOverlay {
        std::shared_ptr<pf::ui::View> loadFailView;
        std::shared_ptr<GifView> gift;
        std::shared_ptr<pf::ui::ImageView> img;
        std::shared_ptr<QNSTAnswerButton> reloadBtn;
    };
    static LoadFailOverlay makeLoadFailOverlay(pf::ui::Rect whole);
    // Stops the loading animation, whose timer would keep it alive.
    ~WebKitPage() override;
    // Registers the nib "WebKitPage": the web view under the overlay with its loading
    // animation, failure picture and reload button, and the background picture.
    static void registerNib();

    // Builds the address of page `type` from the settings and loads it, after "about:blank" so
    // the previous page goes at once. The conference-control page asks the engine for the
    // current meeting. An address that does not parse is not loaded: the failure overlay shows.
    void loadWebPage(WebTypes type);

    // The current meeting's conference id, set by the hosting window before it loads a meeting
    // page; absent: the empty text in the address.
    const std::optional<std::string>& confID() const { return m_confID; }
    void setConfID(std::optional<std::string> confID) { m_confID = std::move(confID); }
    WebTypes webType() const { return m_webType; }
    // The last built address, without its language part: reloaded by "clearCache".
    const std::string& webUrl() const { return m_webUrl; }

    // Outlets (held by the view's content).
    std::shared_ptr<pf::web::WebView> webPage() const { return m_webPage.lock(); }
    std::shared_ptr<pf::ui::View> loadFailView() const { return m_loadFailView.lock(); }
    std::shared_ptr<pf::ui::ImageView> webLoadBg() const { return m_webLoadBg.lock(); }
    std::shared_ptr<pf::ui::ImageView> img() const { return m_img.lock(); }
    std::shared_ptr<GifView> gift() const { return m_gift.lock(); }
    std::shared_ptr<QNSTAnswerButton> reloadBtn() const { return m_reloadBtn.lock(); }

    // Every draw: a white background, the loading animation, and one live call-end
    // subscription; the first also installs the delegate, the handler and the title observer.
    void draw(pf::ui::Rect dirtyRect) override;
    // The content fills the view.
    void layout() override;

    // Navigation (WebKitPage.cpp): overlay, log lines, trust, links for new windows.
    void decidePolicyForNavigationAction(pf::web::WebView& webView, const pf::web::NavigationAction& action,
                                         ActionHandler decisionHandler) override;
    void didStartProvisionalNavigation(pf::web::WebView& webView,
                                       const pf::web::Navigation& navigation) override;
    void didCommitNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation) override;
    void didFinishNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation) override;
    void didFailProvisionalNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation,
                                      const pf::Error& error) override;
    void didReceiveAuthenticationChallenge(pf::web::WebView& webView,
                                           const pf::web::AuthenticationChallenge& challenge,
                                           ChallengeHandler completionHandler) override;

    // The service's trust policy for a web view's challenge: a first server-trust challenge
    // whose chain ServiceTrust accepts for the host gets the trust as credential; any other
    // challenge (a password, a repeated or refused one) is cancelled. Answers why a chain was
    // refused, or nothing. For every web view that shows the service's pages.
    static std::optional<std::string> answerServiceChallenge(const pf::web::AuthenticationChallenge& challenge,
                                                             const ChallengeHandler& completionHandler);

    // The script bridge (WebPageBridge) for this page's type.
    void userContentController(pf::web::UserContentController& controller,
                               const pf::web::ScriptMessage& message) override;

    // The web view's title changed: the grouping and conference-control pages title their
    // window with it, or with their fallback text when it is missing, empty or the product's.
    void titleDidChange();

protected:
    explicit WebKitPage(pf::ui::Rect frame) : NibView(frame) {}
    // At the first drawing or the first load: the page as its web view's navigation delegate,
    // script handler and title observer.
    void setUpAtFirstDraw() override;

private:
    enum class Overlay { hidden, loading, failed };

    // The nib's content for `page`, its outlets set.
    static std::shared_ptr<pf::ui::View> makeContent(WebKitPage& page);
    void subscribeToCallEnd();
    void setOverlay(Overlay overlay);
    // Loads `url` when it parses; otherwise refuses it.
    void loadAddress(const std::string& url, double timeoutSeconds);
    // An address that does not parse: logged, nothing loads, the failure overlay shows.
    void refuseAddress(const std::string& url);
    // One info line with the token of the page's address hidden.
    void log(const std::string& text) const;

    // What the script bridge needs of the page.
    std::string bridgeName() const override { return "WebKitPage"; }
    std::shared_ptr<pf::web::WebView> bridgeWebView() const override { return webPage(); }
    void reloadAfterCacheCleared(double timeoutSeconds) override { loadAddress(m_webUrl, timeoutSeconds); }

    std::weak_ptr<pf::web::WebView> m_webPage;
    std::weak_ptr<pf::ui::View> m_loadFailView;
    std::weak_ptr<pf::ui::ImageView> m_webLoadBg;
    std::weak_ptr<pf::ui::ImageView> m_img;
    std::weak_ptr<GifView> m_gift;
    std::weak_ptr<QNSTAnswerButton> m_reloadBtn;
    std::optional<std::string> m_confID;
    WebTypes m_webType = WebTypes::myMeetings;
    std::string m_webUrl;
    std::string m_urlToken;          // the token inside m_webUrl, hidden in every log line
    pf::rx::DisposeBag m_disposeBag; // the call-end subscription; replaced at every draw
};

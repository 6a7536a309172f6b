// HomeWebVC: what the home window's two service pages (MymeetingWebVC, ContactWebVC) share. A
// page builds its address from the stored service prefix, its page path and the sign-in token,
// loads it in a CustomWebView, covers the page with a loading or failure overlay while it
// arrives, accepts only servers the service's trust policy accepts, opens links that ask for a
// new window in place, refreshes on the engine's common information and registration events,
// and hands the page's script messages to the script bridge (WebPageBridge) for its page type.
// The web view is rebuilt on "createWKWebView" (posted as the home view appears), and the page
// loaded again on each appearance of its tab, on "changeLanguage" and by the reload button.
//
// The address carries the token: every log line that writes it has the token masked. An
// address that does not parse is not loaded; the failure overlay shows. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/core/StateHolders.h"
#include "app/home/CustomWebView.h"
#include "app/widgets/WebPageBridge.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/UserContentController.h"

class GifView;
class QNSTAnswerButton;

class HomeWebVC : public pf::ui::ViewController,
                  public pf::web::NavigationDelegate,
                  public pf::web::ScriptMessageHandler,
                  public WebPageBridge::Host {
public:
    static constexpr double kTimeoutSeconds = 30;
    static constexpr double kMinimumFontSize = 10;
    static constexpr const char* kRefreshScript = "window.onRefresh";

    ~HomeWebVC() override;

    // The container, the overlay with its loading animation, failure picture and reload button.
    void loadView() override;
    // White background, the observations and subscriptions, the language, the first web view.
    void viewDidLoad() override;
    // The address is built again and the page reloaded each time the tab is shown.
    void viewWillAppear() override;
    // The web view fills the page.
    void viewDidLayout() override;

    // Drops the current web view and builds a new one (its own configuration and script
    // handler), then loads the page.
    void createWKWebView();
    // Builds the address (page path, token, "&compatible=true", language), stores it in webUrl
    // and loads it.
    void getWebUrl();
    // Evaluates "window.onRefresh" in the page and logs what it gave.
    void onRefreshPage();

    // The address last built, with its language part; empty before the first.
    const std::string& webUrl() const { return m_webUrl; }
    // The current web view; null before the view loads.
    std::shared_ptr<CustomWebView> webKit() const { return m_webKit; }

    // Outlets; null before the view is loaded.
    std::shared_ptr<pf::ui::View> webView() const { return m_webView.lock(); }
    std::shared_ptr<pf::ui::View> loadFailView() const { return m_loadFailView.lock(); }
    std::shared_ptr<pf::ui::ImageView> img() const { return m_img.lock(); }
    std::shared_ptr<GifView> gift() const { return m_gift.lock(); }
    std::shared_ptr<QNSTAnswerButton> reloadBtn() const { return m_reloadBtn.lock(); }

    // Navigation: overlay and log line per event, trust, links for new windows.
    void decidePolicyForNavigationAction(pf::web::WebView& webView, const pf::web::NavigationAction& action,
                                         ActionHandler decisionHandler) override;
    void didStartProvisionalNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation) override;
    void didCommitNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation) override;
    void didFinishNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation) override;
    void didFailProvisionalNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation,
                                      const pf::Error& error) override;
    void didReceiveAuthenticationChallenge(pf::web::WebView& webView,
                                           const pf::web::AuthenticationChallenge& challenge,
                                           ChallengeHandler completionHandler) override;

    // The page's script messages, carried out by the bridge for this page's type.
    void userContentController(pf::web::UserContentController& controller,
                               const pf::web::ScriptMessage& message) override;

    // What the bridge needs of the page.
    std::string bridgeName() const override { return pageName(); }
    std::shared_ptr<pf::web::WebView> bridgeWebView() const override { return m_webKit; }
    void reloadAfterCacheCleared(double timeoutSeconds) override;

protected:
    HomeWebVC() = default;

    // What differs between the twins.
    virtual std::string pageName() const = 0;       // the class name, for log lines
    virtual std::string pagePath() const = 0;       // "/webapp/#/...?token="
    virtual std::string addressLogPrefix() const = 0;
    virtual WebTypes pageType() const = 0;          // the bridge's keywords
    // The engine reported the client registered with the service.
    virtual void didRegister() = 0;

    // One info line, with the token of the address hidden.
    void log(const std::string& text) const;

private:
    enum class Overlay { loading, finished, failed };
    void setOverlay(Overlay overlay);
    void subscribeToEngine();
    void load(double timeoutSeconds);

    std::weak_ptr<pf::ui::View> m_webView;
    std::weak_ptr<pf::ui::View> m_loadFailView;
    std::weak_ptr<pf::ui::ImageView> m_img;
    std::weak_ptr<GifView> m_gift;
    std::weak_ptr<QNSTAnswerButton> m_reloadBtn;
    std::shared_ptr<CustomWebView> m_webKit;
    std::string m_webUrl;
    std::string m_urlToken; // the token inside m_webUrl, hidden in every log line
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
    std::unique_ptr<pf::ObserverToken> m_createObserver;
    pf::rx::DisposeBag m_disposeBag; // the engine's events and the reload button
};

// WxWebPage: the overlay of the sign-in page through which a user signs in with WeChat. Its
// web view (`webView`) shows the service's authorization page, which the login window loads;
// when the user has confirmed there, the page posts a message to the handler "callbackObj"
// carrying "authInfo", a "$" and a JSON object with the authorization "code" and the "appid".
// The overlay turns a valid message into the engine's sign-in through the provider "wechat"
// on the server of the current login type, then hides itself; anything else is ignored.
//
// The authorization page is loaded only from a server the service's trust policy accepts (the
// overlay answers its web view's trust challenges from creation on). Each overlay adds itself
// as the handler at its first drawing. Clicks on its background reach no view below it. Main
// thread only.
#pragma once

#include <memory>
#include <string>

#include "app/core/NibView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/UserContentController.h"
#include "platform/web/WebView.h"

class WxWebPage : public NibView, public pf::web::NavigationDelegate, public pf::web::ScriptMessageHandler {
public:
    static constexpr const char* kHandlerName = "callbackObj";

    static std::shared_ptr<WxWebPage> create(pf::ui::Rect frame = {});
    // Registers the nib "WxWebPage": the web view and the cancel button.
    static void registerNib();

    void mouseDown(const pf::ui::Event& event) override;
    void mouseUp(const pf::ui::Event& event) override;

    // A message from the authorization page (see the file comment).
    void userContentController(pf::web::UserContentController& controller,
                               const pf::web::ScriptMessage& message) override;
    // Server trust as the service's web pages evaluate it; every other challenge is cancelled.
    void didReceiveAuthenticationChallenge(pf::web::WebView& webView,
                                           const pf::web::AuthenticationChallenge& challenge,
                                           ChallengeHandler completionHandler) override;

    // Outlets; null before the nib is loaded.
    std::shared_ptr<pf::web::WebView> webView() const { return m_webView.lock(); }
    std::shared_ptr<QNSTAnswerButton> cancelBtn() const { return m_cancelBtn.lock(); }

protected:
    explicit WxWebPage(pf::ui::Rect frame) : NibView(frame) {}
    // At the first drawing: clear background, cancel button in state 0, rounded web view, and
    // the overlay as "callbackObj" handler.
    void setUpAtFirstDraw() override;

private:
    // Signs in with the application id and code on the current login type's server.
    void signIn(const std::string& appId, const std::string& code);

    std::weak_ptr<pf::web::WebView> m_webView;
    std::weak_ptr<QNSTAnswerButton> m_cancelBtn;
};

// Forward declarations of pf::web, so headers can name its types without including them.
#pragma once

namespace pf::web {

class Certificate;
class NavigationDelegate;
class PageDriver;
class ScriptMessageHandler;
class ServerTrust;
class UserContentController;
class WebView;
class WebsiteDataStore;
struct AuthenticationChallenge;
struct Navigation;
struct NavigationAction;
struct NavigationResponse;
struct ScriptMessage;
struct URLRequest;
struct WebViewConfiguration;

} // namespace pf::web

// What a web view is made with: preferences, the user-content controller (script-message
// handlers) and the website data store. Empty members are filled in when the web view is made.
#pragma once

#include <memory>

#include "platform/web/UserContentController.h"
#include "platform/web/WebsiteDataStore.h"

namespace pf::web {

struct Preferences {
    double minimumFontSize = 0; // points
    bool javaScriptEnabled = true;
    bool javaScriptCanOpenWindowsAutomatically = false;
};

struct WebViewConfiguration {
    Preferences preferences;
    std::shared_ptr<UserContentController> userContentController; // empty: a new one
    std::shared_ptr<WebsiteDataStore> websiteDataStore;           // empty: the default store
};

} // namespace pf::web

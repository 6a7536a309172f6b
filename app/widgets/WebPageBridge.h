// WebPageBridge: the page-to-app script bridge "callbackObj" of the conference service's pages,
// one implementation for every host of those pages (the in-call pages, the home window's
// meetings and contacts pages). Each page type listens for its own keywords, tried in order;
// the first one a message contains decides alone, and "webLog" is written to the web-page log
// first on every page. The join dialog opens with the meeting number, the token goes into the
// page as a proper string literal, only mail links open, the cache is cleared and the page
// reloaded, and a contact is called point-to-point. A message that lacks what its command needs
// is dropped; one that cannot be read at all is dropped with a log line (its text is not
// logged: it may hold personal data). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/core/StateHolders.h"
#include "platform/web/UserContentController.h"
#include "platform/web/WebView.h"

class WebPageBridge {
public:
    static constexpr const char* kHandlerName = "callbackObj";
    // Seconds the reload after "clearCache" may take.
    static constexpr double kReloadTimeoutSeconds = 60;

    // What differs between the hosts of the pages.
    class Host {
    public:
        virtual ~Host() = default;
        // The name that starts the log lines of dropped messages.
        virtual std::string bridgeName() const = 0;
        // The page's web view, where scripts run; null when there is none.
        virtual std::shared_ptr<pf::web::WebView> bridgeWebView() const = 0;
        // "clearCache": loads the page's last address again, allowing `timeoutSeconds`.
        virtual void reloadAfterCacheCleared(double timeoutSeconds) = 0;
        // The bare "joinConf": the join dialog for joining, with an empty number. By default it
        // comes forward as key window.
        virtual void openEmptyJoinDialog();
    };

    // Carries out `message` as a page of `type` sent it; messages to another handler name are
    // ignored.
    static void handle(const pf::web::ScriptMessage& message, WebTypes type, Host& host);

    // Brings the join dialog forward as key window in `type` mode with `number`; without a join
    // dialog in this build the seam logs that it is missing (naming `caller`).
    static void openJoinDialog(joinMeetingTypes type, const std::string& number, std::string_view caller);
};

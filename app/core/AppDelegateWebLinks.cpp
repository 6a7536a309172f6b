// AppDelegate: meeting links. An invitation opens the application with the meeting in the
// link's query ("confid", "password", "port", "protocol"; the link's host is the server). By the
// sign-in state the link goes to the join dialog (signed in to the link's server), to a sign-out
// (signed in elsewhere), to a join left pending for the next sign-in (the stored sign-in is the
// link's server) or to the guest-join window. The windows are reached through their seams.
#include "app/core/AppDelegate.h"

#include <map>

#include "app/core/DDlogWrapper.h"
#include "app/core/GuestJoinWindowSeam.h"
#include "app/core/HomeWindowSeam.h"
#include "app/core/InfoDictionary.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/KPUtils.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/URLParameterText.h"
#include "app/core/windowCenter.h"
#include "platform/ui/Window.h"
#include "platform/web/UrlParts.h"

namespace {

constexpr const char* kCaller = "application(_:open:)";
using Query = std::map<std::string, std::string>;

// The link's host; empty when it has none or is no URL.
std::string hostOf(const std::string& url) {
    auto parts = pf::web::parseUrl(url);
    return parts ? parts->host : std::string();
}

// The query as single texts (a repeated key gives its first value) with "server" set to the
// link's host, or removed when the link has none.
Query queryTexts(const pf::Dictionary& parameters, const std::string& host) {
    Query query;
    for (const auto& entry : parameters)
        if (auto text = urlParameters::firstText(parameters, entry.first)) query[entry.first] = *text;
    if (host.empty())
        query.erase("server");
    else
        query["server"] = host;
    return query;
}

std::string textOf(const Query& query, const char* key) {
    auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

void clearPendingLink() {
    StringClass::saveWebJoinUrl(std::nullopt);
}

// Made when needed, then key and in front.
void bringForward(windowCenter::Window which) {
    auto controller = windowCenter::shared().get(which);
    if (!controller) return; // the seam lookup that follows says why
    if (auto window = controller.value()->window()) window->makeKeyAndOrderFront();
}

void showGuestJoin(const Query& query) {
    bringForward(windowCenter::Window::anonymousJoinWindow);
    if (auto guest =
            seam::controller<GuestJoinWindowSeam>(windowCenter::Window::anonymousJoinWindow, kCaller))
        guest->setInfo(query);
}

// A named user is signed in: the join dialog for a link of that server, else a sign-out.
void joinOrSignOut(const std::string& link, const std::string& host, const Query& query) {
    const std::string server = enumClass::isLoginCloudType()
                                   ? InfoDictionary::cloudLocationServerAddress()
                                   : Parameter::getParameterWithString(Parameter::privateAddress);
    if (host.empty() || host != server) {
        // The user signs in to the link's server first; nothing is asked.
        clearPendingLink();
        if (auto home = seam::content<HomeWindowSeam>(windowCenter::Window::homeWindow, kCaller))
            home->logOut();
        return;
    }
    const std::string confid = textOf(query, "confid");
    if (confid.empty()) return;
    const std::string password = textOf(query, "password");
    // Also kept here: the next sign-in in this process joins this meeting again.
    StringClass::saveWebJoinUrl(link);
    bringForward(windowCenter::Window::joinMeetingWindow);
    if (auto dialog = seam::controller<JoinDialogSeam>(windowCenter::Window::joinMeetingWindow, kCaller))
        dialog->setJoinMeetingMode(joinMeetingTypes::join,
                                   password.empty() ? confid : confid + "*" + password);
}

// Nobody has signed in since launch: a join pending for the sign-in with the stored credentials
// when they are the link's server's, else the guest-join window.
void routeBeforeFirstSignIn(const std::string& link, const std::string& host, const Query& query) {
    // The next launch asks for no automatic sign-in until a sign-in succeeds.
    Parameter::saveParameterWithBool(true, Parameter::launchWithWeb);
    if (!Parameter::getParameterWithBool(Parameter::enableAutoLogin)) {
        clearPendingLink();
        showGuestJoin(query);
        return;
    }
    const std::string last = Parameter::getParameterWithString(Parameter::lastMeetingType);
    const bool cloud = last == "cloud";
    if (cloud || last == "private") {
        const std::string server = cloud ? InfoDictionary::cloudLocationServerAddress()
                                         : Parameter::getParameterWithString(Parameter::privateAddress);
        if (!host.empty() && host == server) {
            Parameter::saveParameterWithBool(false, Parameter::launchWithWeb);
            StringClass::saveWebJoinUrl(link); // the automatic or the user's next sign-in joins
            return;
        }
        // Without a private address the pending link stays as it was.
        if (cloud || !server.empty()) clearPendingLink();
        showGuestJoin(query);
        return;
    }
    clearPendingLink();
    showGuestJoin(query);
}

} // namespace

void AppDelegate::openUrls(const std::vector<std::string>& urls) {
    const std::string link = urls.empty() ? std::string() : urls.front();
    DDlogWrapper::info("web link:" + KPUtils::maskedLink(link));
    if (BoolClass::getIsInMeeting()) return;
    auto parameters = KPUtils::getURLParameters(link);
    if (!parameters || !parameters->contains("confid")) return;
    const std::string host = hostOf(link);
    const Query query = queryTexts(*parameters, host);
    if (BoolClass::getIsLogin()) {
        joinOrSignOut(link, host, query);
    } else if (BoolClass::getLoggedState()) {
        showGuestJoin(query); // signed out after a sign-in in this process
    } else {
        routeBeforeFirstSignIn(link, host, query);
    }
}

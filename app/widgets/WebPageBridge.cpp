// WebPageBridge: the keywords of each page type and the commands they run.
#include "app/widgets/WebPageBridge.h"

#include <utility>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/KPUtils.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/WebLogTool.h"
#include "app/core/WebPageText.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/Json.h"
#include "platform/kpsdk/KPJoinNumber.h"
#include "platform/ui/Window.h"
#include "platform/web/Workspace.h"

namespace {

// Turns the script messages of a page into commands of the application. A message body is reduced
// to text, and the first keyword of the page type's list found in that text picks the command.
// Commands with an argument cut it out of the same text after a "$", check it, and then act
// through the host or the application's shared objects. Messages that do not fit are given up, in
// some cases with a log line. Nothing is kept here from one message to the next.
enum class Command { joinConf, pageCreated, sendEmail, tokenExpired, clearCache, oneKeyJoin, p2pCall };

struct Keyword {
    const char* text;
    Command command;
};

// The keywords each page type listens for, in the order they are tried.
std::vector<Keyword> keywordsOf(WebTypes type) {
    switch (type) {
    case WebTypes::myMeetings:
        // The order counts, since the search stops at the first hit: a text holding both
        // "sendEmail" and "clearCache" only runs sendEmail.
        return {{"joinConf", Command::joinConf},     {"pageCreated", Command::pageCreated},
                {"sendEmail", Command::sendEmail},   {"tokenExpired", Command::tokenExpired},
                {"clearCache", Command::clearCache}, {"oneKeyJoin", Command::oneKeyJoin}};
    case WebTypes::confControl:
    case WebTypes::vote:
        return {{"sendEmail", Command::sendEmail},
                {"tokenExpired", Command::tokenExpired},
                {"clearCache", Command::clearCache}};
    case WebTypes::contacts:
        return {{"p2pCall", Command::p2pCall}};
    case WebTypes::invite:
    case WebTypes::grouping:
        // Messages from these pages can still be saved as web logs, but they run no command.
        return {};
    }
    return {};
}

// A text body as it is; any other body by its JSON text.
std::string messageText(const pf::Value& body) {
    if (const std::string* text = body.asString()) return *text;
    auto json = pf::Json::serialize(body);
    // A body that cannot be written as JSON becomes the empty text, which no keyword matches, so
    // the message has no effect.
    return json ? json.value() : std::string();
}

// The text between the first "$" and the next "$" (or the end); nothing without a "$".
std::optional<std::string> argumentOf(const std::string& text) {
    const std::size_t dollar = text.find('$');
    if (dollar == std::string::npos) return std::nullopt;
    // For "joinConf$123&456$x" the signs are at 8 and 16, so 16 - 8 - 1 = 7 characters are taken:
    // "123&456". A text ending in its first "$" gives an empty argument, not a missing one, which
    // is why some callers test for both.
    const std::size_t end = text.find('$', dollar + 1);
    return text.substr(dollar + 1, end == std::string::npos ? std::string::npos : end - dollar - 1);
}

void drop(const WebPageBridge::Host& host, std::string_view command, std::string_view why) {
    // Logs the command and the reason but not the message text, which may carry numbers or
    // passwords.
    DDlogWrapper::info(host.bridgeName() + " " + std::string(command) + ": " + std::string(why) +
                       "; message dropped");
}

void joinConf(const std::string& text, WebPageBridge::Host& host) {
    // Only the bare keyword opens the empty dialog; a longer text must bring an argument with an
    // "&" or it is ignored.
    if (text == "joinConf") {
        host.openEmptyJoinDialog();
        return;
    }
    auto argument = argumentOf(text);
    if (!argument) return;
    const std::size_t firstAmpersand = argument->find('&');
    if (firstAmpersand == std::string::npos) return;
    const std::string number = argument->substr(0, firstAmpersand);
    // A second "&" ends the password: "123&456&x" gives number "123" and password "456". Without
    // one the password runs to the end of the argument.
    const std::size_t secondAmpersand = argument->find('&', firstAmpersand + 1);
    const std::string password = argument->substr(
        firstAmpersand + 1,
        secondAmpersand == std::string::npos ? std::string::npos : secondAmpersand - firstAmpersand - 1);
    WebPageBridge::openJoinDialog(joinMeetingTypes::join, KPJoinNumber{number, password}.text(), "joinConf");
}

void sendEmail(const std::string& text, const WebPageBridge::Host& host) {
    if (text.find('&') == std::string::npos) return;
    auto argument = argumentOf(text);
    if (!argument) return drop(host, "sendEmail", "no \"$\" before the mail link");
    if (argument->empty()) return;
    auto link = WebPageText::mailLink(*argument);
    if (!link) return drop(host, "sendEmail", "not a mailto: link");
    if (!pf::Workspace::shared().openURL(*link)) drop(host, "sendEmail", "the mail link is not a URL");
}

void tokenExpired(const WebPageBridge::Host& host) {
    // While nobody is signed in the page gets no token.
    if (!BoolClass::getIsLogin()) return;
    auto webView = host.bridgeWebView();
    if (!webView) return;
    const std::string token = Parameter::getParameterWithString(Parameter::token);
    // The token is turned into a script string literal first, so a quote inside it cannot end the
    // argument early.
    webView->evaluateJavaScript("window.updateToken(" + WebPageText::javaScriptString(token) + ")", nullptr);
}

void oneKeyJoin(const std::string& text, const WebPageBridge::Host& host) {
    auto argument = argumentOf(text);
    if (!argument || argument->empty()) return;
    auto parsed = pf::Json::parse(*argument);
    const pf::Dictionary* object = parsed ? parsed.value().asDictionary() : nullptr;
    if (!object) return drop(host, "oneKeyJoin", "not a JSON object");
    // Every value is checked, not just the one used. This is what allows the unconditional
    // asString() on "numericId" below; a missing "numericId" opens the dialog with an empty
    // number.
    for (const auto& [key, value] : *object)
        if (!value.isString()) return drop(host, "oneKeyJoin", "a value that is not a text");
    const pf::Value* number = object->find("numericId");
    WebPageBridge::openJoinDialog(joinMeetingTypes::initiate, number ? *number->asString() : std::string(),
                                  "oneKeyJoin");
}

void p2pCall(const std::string& text, const WebPageBridge::Host& host) {
    auto argument = argumentOf(text);
    if (!argument) return;
    auto parsed = KPUtils::dictionaryWithJsonString(*argument);
    const pf::Dictionary* object = parsed ? parsed->asDictionary() : nullptr;
    if (!object) return drop(host, "p2pCall", "not a JSON object");
    const pf::Value* userId = object->find("userId");
    if (!userId) return;
    std::string number;
    // The page may send the id either way: "42" and 42 both end up as the text "42".
    if (const std::string* text = userId->asString()) {
        number = *text;
    } else if (userId->isNumber()) {
        auto decimal = pf::Json::serialize(*userId);
        if (!decimal) return drop(host, "p2pCall", "a \"userId\" that cannot be written as a number");
        number = decimal.value();
    } else {
        return drop(host, "p2pCall", "a \"userId\" that is neither a number nor a text");
    }
    // Tested before the request is stored, so with the setting off the previously stored request
    // stays untouched.
    if (!Parameter::getParameterWithBool(Parameter::p2pCall)) return;
    // The connecting window shows the callee of the stored request: when this one cannot be
    // stored (nested deeper than a settings file may be), calling would show the previous one.
    if (auto stored = toolsFile::writePlistParameter(pf::Value(*object), Parameter::p2pDictionary); !stored)
        return drop(host, "p2pCall", "the request cannot be stored (" + stored.error().message + ")");
    // The service takes the display name as the password of a point-to-point call.
    const std::string displayName = Parameter::getParameterWithString(Parameter::userDisplayName);
    kpsdk::shared().kp_joinConference(number, displayName, displayName, KPSvcCallType::pointToPoint);
}

} // namespace

void WebPageBridge::Host::openEmptyJoinDialog() {
    openJoinDialog(joinMeetingTypes::join, "", "joinConf");
}

void WebPageBridge::openJoinDialog(joinMeetingTypes type, const std::string& number, std::string_view caller) {
    auto dialog = seam::controller<JoinDialogSeam>(windowCenter::Window::joinMeetingWindow, caller);
    // Without a dialog nothing else happens: no window comes forward and the number is not kept.
    if (!dialog) return;
    if (auto controller = windowCenter::shared().get(windowCenter::Window::joinMeetingWindow))
        if (auto window = controller.value()->window()) window->makeKeyAndOrderFront();
    dialog->setJoinMeetingMode(type, number);
}

void WebPageBridge::handle(const pf::web::ScriptMessage& message, WebTypes type, Host& host) {
    if (message.name != kHandlerName) return;
    const std::string text = messageText(message.body);
    // Saving the log does not end the handling; the same text still goes through the keyword
    // search below.
    if (text.find("webLog") != std::string::npos) WebLogTool::saveLog(text);

    for (const Keyword& keyword : keywordsOf(type)) {
        // A keyword counts wherever it stands, even inside another command's argument, so new
        // keywords must not be likely parts of such texts.
        if (text.find(keyword.text) == std::string::npos) continue;
        switch (keyword.command) {
        case Command::joinConf:
            joinConf(text, host);
            break;
        case Command::pageCreated:
            // Nothing to do, but the entry still matters: it ends the search before the keywords
            // listed after it.
            break;
        case Command::sendEmail:
            sendEmail(text, host);
            break;
        case Command::tokenExpired:
            tokenExpired(host);
            break;
        case Command::clearCache:
            // Comes before the reload because a page fetched first could be answered from the old
            // cache.
            KPUtils::deleteWebCache();
            host.reloadAfterCacheCleared(kReloadTimeoutSeconds);
            break;
        case Command::oneKeyJoin:
            oneKeyJoin(text, host);
            break;
        case Command::p2pCall:
            p2pCall(text, host);
            break;
        }
        return; // the first keyword found decides
    }
}

// toolsFile: the update check.
#include "app/core/DDlogWrapper.h"
#include "app/core/HTTPManager.h"
#include "app/core/InfoDictionary.h"
#include "app/core/KPUtils.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"

namespace {

// Asks the download address for the application's description and passes a usable reply to the
// update window. checkVersion starts the request and handles both outcomes; handleReply drops a
// reply without a version, logs the offered and local versions, and decides with the silent flag
// whether the window opens. versionText serves only that log and comparison, as the window
// receives the whole reply.
std::string versionText(const pf::Value& version) {
    if (const std::string* text = version.asString()) return *text;
    if (version.isInteger()) return std::to_string(*version.asInteger());
    return {};
}

void handleReply(const pf::Value& reply, bool silent) {
    const pf::Dictionary* dictionary = reply.asDictionary();
    const pf::Value* version = dictionary != nullptr ? dictionary->find("VERSION") : nullptr;
    // An error page or any reply without a version says nothing about being up to date.
    if (version == nullptr) return;
    const std::string offered = versionText(*version);
    const std::string local = KPUtils::getLocalAppVersion().value_or("");
    DDlogWrapper::info("checkVersion VERSION:" + offered + " local VERSION: " + local);
    // A silent check stops on an equal or older version, so 2.1 offered against a local 2.1 opens
    // nothing, while a requested check goes on to the window.
    if (silent && KPUtils::compareVersion(offered, local) != 1) return;
    if (auto shown = windowCenter::shared().opCheckVersionWin(*dictionary); !shown)
        DDlogWrapper::info("checkVersion: " + shown.error().message);
}

} // namespace

void toolsFile::checkVersion(bool silent, std::function<void()> finished) {
    const std::string url = InfoDictionary::downloadAddress();
    DDlogWrapper::info("checkVersion url: " + url);
    HTTPManager::sharedInstance().exchangeData(
        url, "GET", std::nullopt,
        [silent, finished](const pf::Value& reply) {
            handleReply(reply, silent);
            if (finished) finished();
        },
        [finished](long) {
            if (finished) finished();
        });
}

// Feeds the page-to-app bridge as the service's pages would: byte 0 picks the page type and
// whether the rest is posted as text or, when it parses, as the JSON value it holds. The bridge
// must never crash, and after any message the settings file still reads back: a page message
// cannot throw the user's settings away. The simulated service is off (calls are recorded, then
// forgotten), the home is a folder of its own, and no window is registered, so the join dialog
// requests end in the seam's log line.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/bridge/kpsdk.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "app/widgets/WebPageBridge.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/security/Keychain.h"
#include "platform/security/MemoryKeychain.h"
#include "platform/web/Workspace.h"

namespace {

constexpr WebTypes kTypes[] = {WebTypes::myMeetings, WebTypes::confControl, WebTypes::vote,
                               WebTypes::contacts,   WebTypes::invite,      WebTypes::grouping};

class QuietHost : public WebPageBridge::Host {
public:
    std::string bridgeName() const override { return "fuzz"; }
    std::shared_ptr<pf::web::WebView> bridgeWebView() const override { return nullptr; }
    void reloadAfterCacheCleared(double) override {}
};

std::filesystem::path g_settings;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A home of its own, in memory where there is such a folder: every stored request is a write.
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string home = (base / "qv-bridge-fuzz-XXXXXX").string();
    if (::mkdtemp(home.data()) == nullptr) std::abort();
    ::setenv("QUORVANE_HOME", home.c_str(), 1);
    ::setenv("QUORVANE_DOWNLOADS", home.c_str(), 1);
    pf::Bundle::setMainPath(QV_RESOURCES_DIR);
    pf::security::Keychain::shared().setBackend(std::make_shared<pf::security::MemoryKeychain>());
    pf::RunLoop::main().bindToCurrentThread();
    pf::RunLoop::main().useManualClock();
    kpsdk::shared().getKPEngine()->probe().setServiceEnabled(false);
    Parameter::saveParameterWithBool(true, Parameter::p2pCall);
    Parameter::saveParameterWithString("Fuzz", Parameter::userDisplayName);
    g_settings = std::filesystem::path(home) / "parameter.plist";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const WebTypes type = kTypes[(data[0] & 0x7F) % std::size(kTypes)];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    pf::web::ScriptMessage message;
    message.name = WebPageBridge::kHandlerName;
    message.body = pf::Value(text);
    if (data[0] & 0x80)
        if (auto parsed = pf::Json::parse(text)) message.body = std::move(*parsed);
    QuietHost host;
    WebPageBridge::handle(message, type, host);
    pf::RunLoop::main().runUntilIdle();

    if (!pf::PropertyList::readFile(g_settings)) std::abort(); // the settings survive any message
    kpsdk::shared().getKPEngine()->probe().clearCalls();
    pf::Workspace::shared().clearOpenings();
    return 0;
}

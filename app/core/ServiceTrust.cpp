// ServiceTrust: the policy is read afresh each time, so a bundle or file set later counts.
#include "app/core/ServiceTrust.h"

#include <mutex>
#include <utility>

#include "app/core/toolsFile.h"
#include "platform/foundation/ResetHooks.h"

namespace {

std::mutex s_mutex;                            // guards s_caFile
std::optional<std::filesystem::path> s_caFile; // nothing: the bundle's "rootca.pem"

} // namespace

pf::web::TrustPolicy ServiceTrust::policy() {
    pf::web::TrustPolicy trust;
    trust.systemRoots = true;
    {
        std::lock_guard lock(s_mutex);
        if (s_caFile) {
            trust.caFiles.push_back(*s_caFile);
            return trust;
        }
    }
    if (std::string bundled = toolsFile::bundleFile("rootca.pem"); !bundled.empty())
        trust.caFiles.emplace_back(std::move(bundled));
    return trust;
}

void ServiceTrust::setCAFile(std::optional<std::filesystem::path> caFile) {
    static const pf::ResetHook hook(pf::ResetStage::values, "service CA file", [] {
        std::lock_guard lock(s_mutex);
        s_caFile.reset();
    });
    std::lock_guard lock(s_mutex);
    s_caFile = std::move(caFile);
}

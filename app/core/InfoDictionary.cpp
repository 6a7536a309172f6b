// Deployment keys, cached per main bundle.
#include "app/core/InfoDictionary.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/Bundle.h"

namespace {

// Accepts null, so callers can pass the result of a key lookup straight in. The kinds are tried in
// turn and the first match wins: an integer 443 gives "443", while a list or a dictionary falls
// through to the empty text.
std::string textOf(const pf::Value* value) {
    if (!value) return {};
    if (const std::string* text = value->asString()) return *text;
    if (auto flag = value->asBool()) return *flag ? "true" : "false";
    if (value->isInteger()) return std::to_string(*value->asInteger());
    return {};
}

// Values read once per main bundle. Entries are never removed, so the references handed out
// stay valid for the life of the process.
class Cache {
public:
    // The lock covers both the lookup and the first read, so two threads asking for the same new
    // key fill it once. The reference outlives the lock, which works because a filled text is
    // never changed afterwards.
    const std::string& get(const char* key) {
        std::lock_guard lock(m_mutex);
        auto bundle = pf::Bundle::main();
        // Holding the bundle in m_bundle keeps it alive, so a later bundle cannot reuse its
        // address and pass for it. Switching from one bundle to another and back counts as two
        // changes, so the first one's keys are read again under a new generation.
        if (bundle != m_bundle) {
            m_bundle = bundle;
            ++m_generation;
        }
        auto& slot = m_values[{m_generation, key}];
        // A null slot means not read yet. A missing key stores an empty text, so it is not looked
        // up again in this generation.
        if (!slot) slot = std::make_unique<std::string>(textOf(bundle->infoDictionary().find(key)));
        return *slot;
    }

private:
    std::mutex m_mutex; // guards everything below
    std::shared_ptr<pf::Bundle> m_bundle;
    int m_generation = 0;
    std::map<std::pair<int, std::string>, std::unique_ptr<std::string>> m_values;
};

Cache& cache() {
    static Cache* instance = new Cache; // never destroyed: read during exit by other threads
    return *instance;
}

// Copies rather than replacing in place: g++ 12 misjudges replace() here (-Wrestrict).
std::string unescapeSlashes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping the backslash lets the next line append the slash: "a\/b" becomes "a/b". The
        // bounds test keeps a backslash at the very end as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/') ++i;
        out += text[i];
    }
    return out;
}

} // namespace

const std::string& InfoDictionary::bundleVersion() {
    return cache().get("CFBundleVersion");
}
const std::string& InfoDictionary::bundleIdentifier() {
    return cache().get("CFBundleIdentifier");
}
const std::string& InfoDictionary::userAgent() {
    return cache().get("userAgent");
}
const std::string& InfoDictionary::cloudLocationServerAddress() {
    return cache().get("CLOUD_LOCATION_SERVER_ADDRESS");
}
const std::string& InfoDictionary::cloudServerPort() {
    return cache().get("cloudServerPort");
}
const std::string& InfoDictionary::cloudServerHttps() {
    return cache().get("cloudServerHttps");
}
const std::string& InfoDictionary::cloudServerOnly() {
    return cache().get("cloudServerOnly");
}
const std::string& InfoDictionary::mobileLogin() {
    return cache().get("mobileLogin");
}
const std::string& InfoDictionary::wechatLogin() {
    return cache().get("wechatLogin");
}
const std::string& InfoDictionary::enableSSOLogin() {
    return cache().get("enableSSOLogin");
}
const std::string& InfoDictionary::showServiceAgreement() {
    return cache().get("showServiceAgreement");
}
const std::string& InfoDictionary::serviceAgreementUrl() {
    return cache().get("serviceAgreementUrl");
}
const std::string& InfoDictionary::privacyPolicyUrl() {
    return cache().get("privacyPolicyUrl");
}
const std::string& InfoDictionary::audioDeviceUID() {
    return cache().get("audioDeviceUID");
}

// Goes past the cache and its lock, hence the return by value: there is no stored text to refer
// to.
std::string InfoDictionary::text(const char* key) {
    return textOf(pf::Bundle::main()->infoDictionary().find(key));
}

std::string InfoDictionary::feedbackAddress() {
    return unescapeSlashes(text("feedBackAddress"));
}

std::string InfoDictionary::cdrServiceAddress() {
    return unescapeSlashes(text("cdrServiceAddress"));
}

// Only the address is read afresh and unescaped; the identifier comes from the cache as stored.
std::string InfoDictionary::downloadAddress() {
    return unescapeSlashes(text("downloadAddress")) + "/" + bundleIdentifier() + "/appinfo.json";
}

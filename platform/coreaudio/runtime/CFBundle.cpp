// URLs and bundles of the runtime's Core Foundation. Bundles are the ones the host registered,
// found by identifier; a resource is a regular file in the bundle's resources directory.
#include "platform/coreaudio/runtime/CFObject.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/coreaudio/RuntimeControl.h"

using namespace pf::coreaudio::detail;

struct CFBundleObject : CFObjectBase {
    CFBundleObject() : CFObjectBase(kBundle, Lifetime::immortal) {}
    std::filesystem::path resources; // guarded by the registry mutex
};

namespace {

struct BundleRegistry {
    std::mutex mutex; // guards bundles and every bundle's resources
    std::map<std::string, std::unique_ptr<CFBundleObject>> bundles; // kept to the end: handed out
};

BundleRegistry& registry() {
    static BundleRegistry s_registry;
    return s_registry;
}

std::string text(CFStringRef string, const char* function) {
    return as<CFStringObject>(string, kString, function)->text;
}

} // namespace

namespace pf::coreaudio {

void registerBundle(const std::string& identifier, const std::string& resourcesDirectory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& bundle = r.bundles[identifier];
    if (!bundle) bundle = std::make_unique<CFBundleObject>();
    bundle->resources = resourcesDirectory;
}

void unregisterBundle(const std::string& identifier) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.bundles.find(identifier);
    if (found != r.bundles.end()) found->second->resources.clear(); // the object may still be held
}

} // namespace pf::coreaudio

extern "C" {

CFStringRef CFURLGetString(CFURLRef url) {
    return as<CFURLObject>(url, kURL, "CFURLGetString")->string;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
    std::string wanted = text(identifier, "CFBundleGetBundleWithIdentifier");
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.bundles.find(wanted);
    if (found == r.bundles.end() || found->second->resources.empty()) return nullptr;
    return found->second.get();
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef name, CFStringRef type,
                                 CFStringRef subDirectory) {
    std::filesystem::path file;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        file = as<CFBundleObject>(bundle, kBundle, "CFBundleCopyResourceURL")->resources;
    }
    if (file.empty()) return nullptr;
    if (subDirectory) file /= text(subDirectory, "CFBundleCopyResourceURL");
    std::string fileName = text(name, "CFBundleCopyResourceURL");
    if (type) {
        fileName += '.'; // appended piecewise: g++ 12 warns falsely on "." + text
        fileName += text(type, "CFBundleCopyResourceURL");
    }
    file /= fileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) return nullptr;
    std::string url = "file://";
    url += absolute.lexically_normal().string();
    return new CFURLObject(std::move(url));
}

} // extern "C"

// KPUtilsSystem: camera, microphone and screen-recording permissions, the ringtone, website data and
// objects as dictionaries.
#include "app/core/KPUtilsSystem.h"

#include <cstdio>
#include <type_traits>
#include <variant>

#include "app/core/DDlogWrapper.h"
#include "platform/av/CaptureDevice.h"
#include "platform/av/SoundManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRecording.h"
#include "platform/web/WebsiteDataStore.h"

namespace {

// The permission check shared by the microphone and the camera; `label` names it in the log.
bool checkPermission(pf::av::MediaType mediaType, const std::string& label) {
    using pf::av::AuthorizationStatus;
    // The status is read once and only reported here. While it is still undecided the caller gets
    // true before the person has answered, so true means "not refused", and a refusal shows only
    // at a later check.
    const AuthorizationStatus status = pf::av::CaptureDevice::authorizationStatus(mediaType);
    std::fprintf(stderr, "status : %ld\n", static_cast<long>(status));
    switch (status) {
    case AuthorizationStatus::notDetermined:
        // Answer at once; the person's answer only ends up in the log.
        pf::av::CaptureDevice::requestAccess(mediaType, [label](bool granted) {
            // The label is captured by value, because the answer can arrive after checkPermission
            // has returned and its reference parameter is gone.
            DDlogWrapper::info(label + (granted ? " -- granted" : " -- not granted"));
        });
        return true;
    case AuthorizationStatus::restricted:
        DDlogWrapper::info(label + " -- Restricted");
        return false;
    case AuthorizationStatus::denied:
        DDlogWrapper::info(label + " -- Denied");
        return false;
    case AuthorizationStatus::authorized:
        DDlogWrapper::info(label + " -- Authorized");
        return true;
    }
    // Reached only with a status value outside the four enumerators, which counts as permitted.
    return true;
}

pf::Value convert(const PropertyValue& property);

// Closes the recursion: getObjectData converts each property, and a property holding an object
// comes back here. Nothing remembers the objects already visited, so the object graph has to be
// free of cycles.
pf::Value convertObject(const ObjectProperties& object) {
    return pf::Value(KPUtilsSystem::getObjectData(object));
}

pf::Value convert(const PropertyValue& property) {
    // The branch is chosen at compile time for each alternative of the variant. The last else
    // takes whatever type is not named above it and walks it as keys and values, so a new
    // alternative of another shape needs its own branch.
    return std::visit(
        [](const auto& value) -> pf::Value {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return pf::Value(); // none is stored as the null object
            } else if constexpr (std::is_same_v<T, pf::Value>) {
                return value;
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const ObjectProperties>>) {
                // A null pointer is stored like none, as the null object, so the property keeps
                // its entry in the dictionary.
                return value ? convertObject(*value) : pf::Value();
            } else if constexpr (std::is_same_v<T, PropertyValue::List>) {
                pf::Array list;
                for (const PropertyValue& element : value)
                    list.push_back(convert(element));
                return pf::Value(std::move(list));
            } else {
                pf::Dictionary dictionary;
                for (const auto& [key, element] : value)
                    dictionary[key] = convert(element);
                return pf::Value(std::move(dictionary));
            }
        },
        property.value);
}

} // namespace

bool KPUtilsSystem::checkMicphonePermissions() {
    return checkPermission(pf::av::MediaType::audio, "MicphonePermissions");
}

bool KPUtilsSystem::chekCameraPermissions() {
    return checkPermission(pf::av::MediaType::video, "CameraPermissions");
}

bool KPUtilsSystem::canRecord() {
    // The stream is only tried, never started, so nothing needs releasing.
    return pf::ui::ScreenRecording::canCreateDisplayStream(pf::ui::Screen::screens().front()->displayId(), 1,
                                                           1);
}

void KPUtilsSystem::showScreenRecordingPrompt() {
    (void)pf::ui::ScreenRecording::captureWindowList({0, 0, 1, 1}); // the picture itself is not wanted
}

void KPUtilsSystem::stopSound() {
    // A bundle without the file leaves nothing to stop, and the sound manager is not touched.
    if (auto ringtone = pf::Bundle::main()->pathForResource("ringtone", "wav"))
        pf::av::SoundManager::shared().stopSound(*ringtone);
}

void KPUtilsSystem::deleteWebCache() {
    auto store = pf::web::WebsiteDataStore::defaultDataStore();
    // The log line is written by the completion callback, so it marks the end of the removal and
    // not the return of this method.
    store->removeData(pf::web::WebsiteDataStore::allWebsiteDataTypes(), 0,
                      [] { DDlogWrapper::info("delete all WebCache"); });
}

pf::Dictionary KPUtilsSystem::getObjectData(const ObjectProperties& object) {
    pf::Dictionary data;
    // Entries are keyed by property name; should a name be declared twice, the later value
    // replaces the earlier one.
    for (const auto& [name, value] : object.declaredProperties())
        data[name] = convert(value);
    return data;
}

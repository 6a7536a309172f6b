// The facade's wrappers of media, device, layout, content and network-test operations: each
// writes its log lines around exactly one engine call and returns the engine's answer in the
// application's types (integers widened to 64 bits, absent texts and lists empty).
#include "app/bridge/kpsdk.h"

#include <type_traits>

#include "app/bridge/kpsdkLog.h"

namespace {

using kpsdklog::labelled;
using kpsdklog::line;
using kpsdklog::text;

template <class T> std::vector<std::shared_ptr<T>> listOrEmpty(KPEngineObj::List<T> list) {
    return list ? std::move(*list) : std::vector<std::shared_ptr<T>>{};
}

// Wraps a switch operation logged as "begin enable:" + the switch + S, then E.
template <class Call> void enableWrapper(const char* signature, bool enable, Call call) {
    labelled("begin enable:", text(enable), signature);
    call();
    line(signature, "end");
}

// Wraps an operation logged as B and E.
template <class Call> auto plainWrapper(const char* signature, Call call) {
    line(signature, "begin");
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        line(signature, "end");
    } else {
        auto result = call();
        line(signature, "end");
        return result;
    }
}

} // namespace

void kpsdk::kp_setLog(KPLogLevel level, const std::string& path, const std::string& file, LogSizeLabel,
                      std::uint32_t size) {
    plainWrapper("kp_setLog(_:_:_:size:)", [&] { m_engine->setLog(level, path, file, size); });
}

void kpsdk::kp_setLog(KPLogLevel level, const std::string& path, const std::string& file, std::uint32_t size) {
    plainWrapper("kp_setLog(_:_:_:_:)", [&] { m_engine->setLog(level, path, file, size); });
}

void kpsdk::kp_setConsoleLog(KPLogLevel level) {
    plainWrapper("kp_setConsoleLog(_:)", [&] { m_engine->setConsoleLog(level); });
}

void kpsdk::kp_enableLog(bool enable) {
    enableWrapper("kp_enableLog(_:)", enable, [&] { m_engine->enableLog(enable); });
}

void kpsdk::kp_enablePreview(bool enable) {
    enableWrapper("kp_enablePreview(_:)", enable, [&] { m_engine->enablePreview(enable); });
}

void kpsdk::kp_enableHD(bool enable) {
    enableWrapper("kp_enableHD(_:)", enable, [&] { m_engine->enableHD(enable); });
}

void kpsdk::kp_enableMicMeter(bool enable) {
    enableWrapper("kp_enableMicMeter(_:)", enable, [&] { m_engine->enableMicMeter(enable); });
}

void kpsdk::kp_enableContentHighFPS(bool enable) {
    enableWrapper("kp_enableContentHighFPS(_:)", enable, [&] { m_engine->enableContentHighFPS(enable); });
}

void kpsdk::kp_enableContentAudio(bool enable) {
    enableWrapper("kp_enableContentAudio(_:)", enable, [&] { m_engine->enableContentAudio(enable); });
}

bool kpsdk::kp_remoteMuted() {
    constexpr const char* signature = "kp_remoteMuted()";
    line(signature, "begin");
    bool muted = m_engine->remoteMuted();
    labelled("end remoteMuted:", text(muted), signature);
    return muted;
}

bool kpsdk::kp_micEnabled() {
    constexpr const char* signature = "kp_micEnabled()";
    line(signature, "begin");
    bool enabled = m_engine->micEnabled();
    labelled("end micEnabled:", text(enabled), signature);
    return enabled;
}

std::int64_t kpsdk::kp_enableMic(bool enable) {
    labelled("begin enable:", text(enable), "kp_enableMic(_:)");
    return m_engine->enableMic(enable);
}

void kpsdk::kp_enableHighFPS(bool enable) {
    enableWrapper("kp_enableHighFPS(_:)", enable, [&] { m_engine->enableHighFPS(enable); });
}

bool kpsdk::kp_cameraEnabled() {
    constexpr const char* signature = "kp_cameraEnabled()";
    line(signature, "begin");
    bool enabled = m_engine->cameraEnabled();
    labelled("end cameraEnabled:", text(enabled), signature);
    return enabled;
}

std::int64_t kpsdk::kp_enableCamera(bool enable) {
    constexpr const char* signature = "kp_enableCamera(_:)";
    labelled("begin enable:", text(enable), signature);
    std::int32_t result = m_engine->enableCamera(enable);
    line(signature, "end");
    return result;
}

void kpsdk::kp_enableSecure(bool enable) {
    enableWrapper("kp_enableSecure(_:)", enable, [&] { m_engine->enableSecure(enable); });
}

void kpsdk::kp_setBandwidth(std::uint32_t bandwidth) {
    constexpr const char* signature = "kp_setBandwidth(_:)";
    labelled("begin width:", std::to_string(bandwidth), signature);
    m_engine->setBandwidth(bandwidth);
    line(signature, "end");
}

std::shared_ptr<KPDevice> kpsdk::kp_getDevice(KPDeviceType type) {
    constexpr const char* signature = "kp_getDevice(_:)";
    labelled("begin KPDeviceType:", kpDescribe(type), signature);
    std::shared_ptr<KPDevice> device = m_engine->getDevice(type);
    labelled("end device name:", device && device->name ? *device->name : "", signature);
    return device;
}

std::vector<std::shared_ptr<KPDevice>> kpsdk::kp_getDevices(KPDeviceType type) {
    constexpr const char* signature = "kp_getDevices(_:)";
    labelled("begin KPDeviceType:", kpDescribe(type), signature);
    auto devices = listOrEmpty(m_engine->getDevices(type));
    labelled("end devices count:", std::to_string(devices.size()), signature);
    return devices;
}

void kpsdk::kp_setDevice(KPDeviceType type, std::int64_t id) {
    constexpr const char* signature = "kp_setDevice(_:_:)";
    labelled("begin type:", kpDescribe(type) + " id:" + std::to_string(id), signature);
    // Ids come from KPDevice (unsigned 32-bit); a value outside wraps rather than stopping.
    m_engine->setDevice(type, static_cast<std::uint32_t>(id));
    line(signature, "end");
}

void kpsdk::kp_setLocalVideoWindow(void* view) {
    plainWrapper("kp_setLocalVideoWindow(_:)", [&] { m_engine->setLocalVideoWindow(view); });
}

void kpsdk::kp_setLocalContentWindow(void* view, KPContentMode mode) {
    plainWrapper("kp_setLocalContentWindow(_:_:)", [&] { m_engine->setLocalContentWindow(view, mode); });
}

void kpsdk::kp_setLocalContentSourceInfo(std::shared_ptr<KPContentSourceInfo> info) {
    plainWrapper("kp_setLocalContentSourceInfo(_:)", [&] { m_engine->setLocalContentSourceInfo(std::move(info)); });
}

std::vector<std::shared_ptr<KPContentSourceInfo>> kpsdk::kp_getContentSourceList() {
    constexpr const char* signature = "kp_getContentSourceList()";
    line(signature, "begin");
    auto sources = listOrEmpty(m_engine->getContentSourceList());
    labelled("end contentList count: ", std::to_string(sources.size()), signature);
    return sources;
}

std::int64_t kpsdk::kp_getContentSourceBitmap(std::shared_ptr<KPContentSourceInfo> info, KPBitmapType type,
                                              std::int64_t maxWidth, std::int64_t maxHeight,
                                              std::shared_ptr<KPBitmap> bitmap) {
    constexpr const char* signature = "kp_getContentSourceBitmap(_:_:_:_:_:)";
    line(signature, "begin");
    std::int32_t result = m_engine->getContentSourceBitmap(std::move(info), type, static_cast<std::int32_t>(maxWidth),
                                                           static_cast<std::int32_t>(maxHeight), std::move(bitmap));
    labelled("end ret:", std::to_string(result), signature);
    return result;
}

void kpsdk::kp_releaseContentSourceBitmap(std::shared_ptr<KPBitmap> bitmap) {
    plainWrapper("kp_releaseContentSourceBitmap(_:)", [&] { m_engine->releaseContentSourceBitmap(std::move(bitmap)); });
}

void kpsdk::kp_setRemoteContentWindow(void* view) {
    plainWrapper("kp_setRemoteContentWindow(_:)", [&] { m_engine->setRemoteContentWindow(view); });
}

void kpsdk::kp_setRemoteVideoWindow(void* view) {
    plainWrapper("kp_setRemoteVideoWindow(_:)", [&] { m_engine->setRemoteVideoWindow(view); });
}

void kpsdk::kp_setRemoteVideoWindows(void* const* views, std::int64_t /*count*/) {
    // The in-call view always has nine remote tiles; the engine is told so whatever the count.
    plainWrapper("kp_setRemoteVideoWindows(_:_:)", [&] { m_engine->setRemoteVideoWindow(views, 9); });
}

void kpsdk::kp_setLayout(std::shared_ptr<KPLayoutRequest> request) {
    constexpr const char* signature = "kp_setLayout(_:)";
    labelled("begin layout:", request ? request->description() : "", signature);
    m_engine->setLayout(std::move(request));
    line(signature, "end");
}

void kpsdk::kp_setPageSetting(std::shared_ptr<KPPageSetting> setting) {
    constexpr const char* signature = "kp_setPageSetting(_:)";
    labelled("begin pageSetting:", setting ? setting->description() : "", signature);
    m_engine->setPageSetting(std::move(setting));
    line(signature, "end");
}

std::int64_t kpsdk::kp_setPage(std::int64_t page) {
    labelled("begin page:", std::to_string(page), "kp_setPage(_:)");
    return m_engine->setPage(static_cast<std::int32_t>(page));
}

std::shared_ptr<KPPageInfo> kpsdk::kp_getPageInfo() {
    constexpr const char* signature = "kp_getPageInfo()";
    line(signature, "begin");
    std::shared_ptr<KPPageInfo> info = m_engine->getPageInfo();
    std::string numbers = info ? std::to_string(info->currentPage) + " pagesNumber:" + std::to_string(info->pagesNumber)
                               : std::string("0 pagesNumber:0");
    labelled("end info currentPage:", numbers, signature);
    return info;
}

void kpsdk::kp_requestRemoteUnmute(bool request) {
    constexpr const char* signature = "kp_requestRemoteUnmute(_:)";
    labelled("begin flag:", text(request), signature);
    m_engine->requestRemoteUnmute(request);
    line(signature, "end");
}

std::int64_t kpsdk::kp_setVideoActive(std::int32_t active) {
    labelled("begin active:", std::to_string(active), "kp_setVideoActive(_:)");
    return m_engine->setVideoActive(active);
}

void kpsdk::kp_leaveConference() {
    plainWrapper("kp_leaveConference()", [&] { m_engine->leaveConference(); });
}

void kpsdk::kp_terminateConference() {
    plainWrapper("kp_terminateConference()", [&] { m_engine->terminateConference(); });
}

void kpsdk::kp_declineIncommingCall(const std::string& number) {
    constexpr const char* signature = "kp_declineIncommingCall(_:)";
    labelled("begin number:", number, signature);
    m_engine->declineIncommingCall(number);
    line(signature, "end");
}

std::vector<std::shared_ptr<KPStreamStats>> kpsdk::kp_getStats() {
    constexpr const char* signature = "kp_getStats()";
    line(signature, "begin");
    auto stats = listOrEmpty(m_engine->getStats());
    labelled("end stats count:", std::to_string(stats.size()), signature);
    return stats;
}

void kpsdk::kp_stopContent() {
    plainWrapper("kp_stopContent()", [&] { m_engine->stopContent(); });
}

void kpsdk::kp_sendContent() {
    plainWrapper("kp_sendContent()", [&] { m_engine->sendContent(); });
}

void kpsdk::kp_pauseContent() {
    plainWrapper("kp_pauseContent()", [&] { m_engine->pauseContent(); });
}

void kpsdk::kp_resumeContent() {
    plainWrapper("kp_resumeContent()", [&] { m_engine->resumeContent(); });
}

void kpsdk::kp_hangUp() {
    plainWrapper("kp_hangUp()", [&] { m_engine->hangUp(); });
}

std::int64_t kpsdk::kp_setAttendanceCheck(const std::string& attendanceId) {
    labelled("begin attendanceId:", attendanceId, "kp_setAttendanceCheck(_:)");
    return m_engine->setAttendanceCheck(attendanceId);
}

std::int64_t kpsdk::kp_setInConfChatOptions(KPChatOptionsType type) {
    labelled("begin type:", kpDescribe(type), "kp_setInConfChatOptions(_:)");
    return m_engine->setInConfChatOptions(type);
}

KPChatOptionsType kpsdk::kp_getInConfChatOptions() {
    constexpr const char* signature = "kp_getInConfChatOptions()";
    line(signature, "begin");
    KPChatOptionsType type = m_engine->getInConfChatOptions();
    labelled("end type:", kpDescribe(type), signature);
    return type;
}

bool kpsdk::kp_isConferenceHoster() {
    constexpr const char* signature = "kp_isConferenceHoster()";
    line(signature, "begin");
    bool hoster = m_engine->isConferenceHoster();
    labelled("end isConferenceHoster:", text(hoster), signature);
    return hoster;
}

std::int64_t kpsdk::kp_nettoolInit(const std::string& host, std::int32_t port) {
    labelled("begin host:", host + " port:" + std::to_string(port), "kp_nettoolInit(_:_:)");
    return m_engine->nettoolInit(host, port);
}

std::int64_t kpsdk::kp_nettoolSetDiskfileDir(const std::string& directory) {
    labelled("begin dir:", directory, "kp_nettoolSetDiskfileDir(_:)");
    return m_engine->nettoolSetDiskfileDir(directory);
}

std::int64_t kpsdk::kp_nettoolTestStart() {
    line("kp_nettoolTestStart()", "begin");
    return m_engine->nettoolTestStart();
}

std::string kpsdk::kp_nettoolGetReport() {
    constexpr const char* signature = "kp_nettoolGetReport()";
    line(signature, "begin");
    std::string report = m_engine->nettoolGetReport().value_or("");
    labelled("end report:", report, signature);
    return report;
}

std::int64_t kpsdk::kp_nettoolunInit() {
    line("kp_nettoolunInit()", "begin");
    return m_engine->nettoolunInit();
}

std::int64_t kpsdk::kp_saveContentScreenShot(const std::string& path) {
    constexpr const char* signature = "kp_saveContentScreenShot(_:)";
    labelled("begin fileWithPath: ", path + ".", signature);
    std::int32_t result = m_engine->saveContentScreenShot(path);
    labelled("end ret: ", std::to_string(result) + ".", signature);
    return result;
}

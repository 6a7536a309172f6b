// kpsdkOperations: the facade's wrappers of media, device, layout, content and network-test
// operations: each writes its log lines around exactly one engine call (kpsdklog::operation) and
// returns the engine's answer in the application's types (integers widened to 64 bits, absent
// texts and lists empty).
#include "app/bridge/kpsdkOperations.h"

#include <type_traits>

#include "app/bridge/kpsdkLog.h"

namespace {

using kpsdklog::End;
using kpsdklog::labelled;
using kpsdklog::line;
using kpsdklog::operation;
using kpsdklog::text;

// Turns the engine's list, which may be absent, into a plain vector, so callers see an empty one
// for both "none" and "no list". The parameter is taken by value so that the elements can be moved
// out of it instead of copying every shared pointer.
template <class T> std::vector<std::shared_ptr<T>> listOrEmpty(KPEngineObj::List<T> list) {
    return list ? std::move(*list) : std::vector<std::shared_ptr<T>>{};
}

} // namespace

// The unnamed LogSizeLabel argument carries no data: it only picks this overload. Both overloads
// make the same engine call and differ solely in the signature text they log, so a change to one
// call belongs in the other too.
void kpsdkOperations::kp_setLog(KPLogLevel level, const std::string& path, const std::string& file,
                                LogSizeLabel, std::uint32_t size) {
    // Capturing by reference is sound here and in the other wrappers because operation runs the
    // lambda before it returns and does not keep it. Work deferred past the return would need its
    // own copies.
    operation("kp_setLog(_:_:_:size:)", [&] { m_engine->setLog(level, path, file, size); });
}

void kpsdkOperations::kp_setLog(KPLogLevel level, const std::string& path, const std::string& file,
                                std::uint32_t size) {
    operation("kp_setLog(_:_:_:_:)", [&] { m_engine->setLog(level, path, file, size); });
}

void kpsdkOperations::kp_setConsoleLog(KPLogLevel level) {
    operation("kp_setConsoleLog(_:)", [&] { m_engine->setConsoleLog(level); });
}

void kpsdkOperations::kp_enableLog(bool enable) {
    // The braced pair can only become a kpsdklog::Begin, since a template parameter is not deduced
    // from braces; that picks the overload with a labelled first line. For true the log reads
    // "begin enable:truekp_enableLog(_:)", then "kp_enableLog(_:)end".
    operation("kp_enableLog(_:)", {"begin enable:", text(enable)}, [&] { m_engine->enableLog(enable); });
}

void kpsdkOperations::kp_enablePreview(bool enable) {
    operation("kp_enablePreview(_:)", {"begin enable:", text(enable)},
              [&] { m_engine->enablePreview(enable); });
}

void kpsdkOperations::kp_enableHD(bool enable) {
    operation("kp_enableHD(_:)", {"begin enable:", text(enable)}, [&] { m_engine->enableHD(enable); });
}

void kpsdkOperations::kp_enableMicMeter(bool enable) {
    operation("kp_enableMicMeter(_:)", {"begin enable:", text(enable)},
              [&] { m_engine->enableMicMeter(enable); });
}

void kpsdkOperations::kp_enableContentHighFPS(bool enable) {
    operation("kp_enableContentHighFPS(_:)", {"begin enable:", text(enable)},
              [&] { m_engine->enableContentHighFPS(enable); });
}

void kpsdkOperations::kp_enableContentAudio(bool enable) {
    operation("kp_enableContentAudio(_:)", {"begin enable:", text(enable)},
              [&] { m_engine->enableContentAudio(enable); });
}

// The value is read once, described for the last line and then returned, so the log and the caller
// agree even if the engine's state changes meanwhile. A muted answer logs "end
// remoteMuted:truekp_remoteMuted()".
bool kpsdkOperations::kp_remoteMuted() {
    return operation(
        "kp_remoteMuted()", [&] { return m_engine->remoteMuted(); },
        End{"end remoteMuted:", [](const bool& muted) { return text(muted); }});
}

bool kpsdkOperations::kp_micEnabled() {
    return operation(
        "kp_micEnabled()", [&] { return m_engine->micEnabled(); },
        End{"end micEnabled:", [](const bool& enabled) { return text(enabled); }});
}

// Writes the first line only and returns the engine's answer directly, so neither an end line nor
// the result appears in the log. kp_enableCamera, by contrast, goes through operation and does get
// an end line.
std::int64_t kpsdkOperations::kp_enableMic(bool enable) {
    labelled("begin enable:", text(enable), "kp_enableMic(_:)");
    return m_engine->enableMic(enable);
}

void kpsdkOperations::kp_enableHighFPS(bool enable) {
    operation("kp_enableHighFPS(_:)", {"begin enable:", text(enable)},
              [&] { m_engine->enableHighFPS(enable); });
}

bool kpsdkOperations::kp_cameraEnabled() {
    return operation(
        "kp_cameraEnabled()", [&] { return m_engine->cameraEnabled(); },
        End{"end cameraEnabled:", [](const bool& enabled) { return text(enabled); }});
}

std::int64_t kpsdkOperations::kp_enableCamera(bool enable) {
    // With no End given, the last line is the plain "kp_enableCamera(_:)end": the engine's result
    // reaches the caller but not the log.
    return operation("kp_enableCamera(_:)", {"begin enable:", text(enable)},
                     [&] { return m_engine->enableCamera(enable); });
}

void kpsdkOperations::kp_enableSecure(bool enable) {
    operation("kp_enableSecure(_:)", {"begin enable:", text(enable)},
              [&] { m_engine->enableSecure(enable); });
}

void kpsdkOperations::kp_setBandwidth(std::uint32_t bandwidth) {
    // The logged label is "width", not the parameter's name: 2048 gives "begin
    // width:2048kp_setBandwidth(_:)".
    operation("kp_setBandwidth(_:)", {"begin width:", std::to_string(bandwidth)},
              [&] { m_engine->setBandwidth(bandwidth); });
}

// May answer null, which is passed on as it is.
std::shared_ptr<KPDevice> kpsdkOperations::kp_getDevice(KPDeviceType type) {
    return operation(
        "kp_getDevice(_:)", {"begin KPDeviceType:", kpDescribe(type)},
        [&] { return m_engine->getDevice(type); },
        End{"end device name:", [](const std::shared_ptr<KPDevice>& device) {
                // Both the device and its name can be absent, so each is checked before the name
                // is read. Either case logs an empty name, so the log alone does not tell a
                // missing device from an unnamed one.
                return device && device->name ? *device->name : "";
            }});
}

// The list is unwrapped inside the engine lambda, so the describing lambda already gets a vector
// and can take its size: an absent list logs "end devices count:0kp_getDevices(_:)".
std::vector<std::shared_ptr<KPDevice>> kpsdkOperations::kp_getDevices(KPDeviceType type) {
    return operation(
        "kp_getDevices(_:)", {"begin KPDeviceType:", kpDescribe(type)},
        [&] { return listOrEmpty(m_engine->getDevices(type)); },
        End{"end devices count:", [](const auto& devices) { return std::to_string(devices.size()); }});
}

// The log shows the id as the caller gave it, before narrowing: -1 is logged as -1 but reaches the
// engine as 4294967295, and 4294967297 reaches it as 1.
void kpsdkOperations::kp_setDevice(KPDeviceType type, std::int64_t id) {
    // Ids come from KPDevice (unsigned 32-bit); a value outside wraps rather than stopping.
    operation("kp_setDevice(_:_:)", {"begin type:", kpDescribe(type) + " id:" + std::to_string(id)},
              [&] { m_engine->setDevice(type, static_cast<std::uint32_t>(id)); });
}

// The view is a raw pointer handed on unchecked, null included; this layer takes no ownership of
// it and does not log it.
void kpsdkOperations::kp_setLocalVideoWindow(void* view) {
    operation("kp_setLocalVideoWindow(_:)", [&] { m_engine->setLocalVideoWindow(view); });
}

void kpsdkOperations::kp_setLocalContentWindow(void* view, KPContentMode mode) {
    operation("kp_setLocalContentWindow(_:_:)", [&] { m_engine->setLocalContentWindow(view, mode); });
}

// The lambda moves from the parameter it captured by reference, so it may run only once and info
// must not be read after it.
void kpsdkOperations::kp_setLocalContentSourceInfo(std::shared_ptr<KPContentSourceInfo> info) {
    operation("kp_setLocalContentSourceInfo(_:)",
              [&] { m_engine->setLocalContentSourceInfo(std::move(info)); });
}

std::vector<std::shared_ptr<KPContentSourceInfo>> kpsdkOperations::kp_getContentSourceList() {
    return operation(
        "kp_getContentSourceList()", [&] { return listOrEmpty(m_engine->getContentSourceList()); },
        End{"end contentList count: ", [](const auto& sources) { return std::to_string(sources.size()); }});
}

std::int64_t kpsdkOperations::kp_getContentSourceBitmap(std::shared_ptr<KPContentSourceInfo> info,
                                                        KPBitmapType type, std::int64_t maxWidth,
                                                        std::int64_t maxHeight,
                                                        std::shared_ptr<KPBitmap> bitmap) {
    return operation(
        "kp_getContentSourceBitmap(_:_:_:_:_:)",
        [&] {
            // Both limits are cut to 32 bits without a range check, so 4294967296 would arrive as
            // 0; callers keep them within the signed 32-bit range. The limits are not logged, only
            // the result is.
            return m_engine->getContentSourceBitmap(std::move(info), type,
                                                    static_cast<std::int32_t>(maxWidth),
                                                    static_cast<std::int32_t>(maxHeight), std::move(bitmap));
        },
        End{"end ret:", [](const std::int32_t& result) { return std::to_string(result); }});
}

void kpsdkOperations::kp_releaseContentSourceBitmap(std::shared_ptr<KPBitmap> bitmap) {
    operation("kp_releaseContentSourceBitmap(_:)",
              [&] { m_engine->releaseContentSourceBitmap(std::move(bitmap)); });
}

void kpsdkOperations::kp_setRemoteContentWindow(void* view) {
    operation("kp_setRemoteContentWindow(_:)", [&] { m_engine->setRemoteContentWindow(view); });
}

void kpsdkOperations::kp_setRemoteVideoWindow(void* view) {
    operation("kp_setRemoteVideoWindow(_:)", [&] { m_engine->setRemoteVideoWindow(view); });
}

// views must point to at least nine entries, because nine is the size the engine is given; a
// smaller count does not shorten what it may read.
void kpsdkOperations::kp_setRemoteVideoWindows(void* const* views, std::int64_t /*count*/) {
    // The in-call view always has nine remote tiles; the engine is told so whatever the count.
    operation("kp_setRemoteVideoWindows(_:_:)", [&] { m_engine->setRemoteVideoWindow(views, 9); });
}

void kpsdkOperations::kp_setLayout(std::shared_ptr<KPLayoutRequest> request) {
    // The description is taken while the arguments are built, and the request is moved only later,
    // when operation runs the lambda. Moving it in the lambda's capture instead could empty it
    // before it is described. A null request logs an empty description and is still passed to the
    // engine.
    operation("kp_setLayout(_:)", {"begin layout:", request ? request->description() : ""},
              [&] { m_engine->setLayout(std::move(request)); });
}

// Follows the same order as kp_setLayout: describe first, move afterwards, with null allowed
// through to the engine.
void kpsdkOperations::kp_setPageSetting(std::shared_ptr<KPPageSetting> setting) {
    operation("kp_setPageSetting(_:)", {"begin pageSetting:", setting ? setting->description() : ""},
              [&] { m_engine->setPageSetting(std::move(setting)); });
}

// Logs the full 64-bit page, then passes its 32-bit form; only the first line is written.
std::int64_t kpsdkOperations::kp_setPage(std::int64_t page) {
    labelled("begin page:", std::to_string(page), "kp_setPage(_:)");
    return m_engine->setPage(static_cast<std::int32_t>(page));
}

std::shared_ptr<KPPageInfo> kpsdkOperations::kp_getPageInfo() {
    return operation(
        "kp_getPageInfo()", [&] { return m_engine->getPageInfo(); },
        End{"end info currentPage:", [](const std::shared_ptr<KPPageInfo>& info) {
                // Builds the middle of one line from two numbers: page 2 of 5 gives "end info
                // currentPage:2 pagesNumber:5kp_getPageInfo()". A null info is logged as zeros,
                // yet the caller still receives null and must check for it.
                return info ? std::to_string(info->currentPage) +
                                  " pagesNumber:" + std::to_string(info->pagesNumber)
                            : std::string("0 pagesNumber:0");
            }});
}

void kpsdkOperations::kp_requestRemoteUnmute(bool request) {
    operation("kp_requestRemoteUnmute(_:)", {"begin flag:", text(request)},
              [&] { m_engine->requestRemoteUnmute(request); });
}

std::int64_t kpsdkOperations::kp_setVideoActive(std::int32_t active) {
    labelled("begin active:", std::to_string(active), "kp_setVideoActive(_:)");
    return m_engine->setVideoActive(active);
}

// The end line says only that the engine call returned; there is no result to log.
void kpsdkOperations::kp_leaveConference() {
    operation("kp_leaveConference()", [&] { m_engine->leaveConference(); });
}

void kpsdkOperations::kp_terminateConference() {
    operation("kp_terminateConference()", [&] { m_engine->terminateConference(); });
}

void kpsdkOperations::kp_declineIncommingCall(const std::string& number) {
    operation("kp_declineIncommingCall(_:)", {"begin number:", number},
              [&] { m_engine->declineIncommingCall(number); });
}

std::vector<std::shared_ptr<KPStreamStats>> kpsdkOperations::kp_getStats() {
    return operation(
        "kp_getStats()", [&] { return listOrEmpty(m_engine->getStats()); },
        End{"end stats count:", [](const auto& stats) { return std::to_string(stats.size()); }});
}

void kpsdkOperations::kp_stopContent() {
    operation("kp_stopContent()", [&] { m_engine->stopContent(); });
}

void kpsdkOperations::kp_sendContent() {
    operation("kp_sendContent()", [&] { m_engine->sendContent(); });
}

void kpsdkOperations::kp_pauseContent() {
    operation("kp_pauseContent()", [&] { m_engine->pauseContent(); });
}

void kpsdkOperations::kp_resumeContent() {
    operation("kp_resumeContent()", [&] { m_engine->resumeContent(); });
}

void kpsdkOperations::kp_hangUp() {
    operation("kp_hangUp()", [&] { m_engine->hangUp(); });
}

std::int64_t kpsdkOperations::kp_setAttendanceCheck(const std::string& attendanceId) {
    labelled("begin attendanceId:", attendanceId, "kp_setAttendanceCheck(_:)");
    return m_engine->setAttendanceCheck(attendanceId);
}

std::int64_t kpsdkOperations::kp_setInConfChatOptions(KPChatOptionsType type) {
    labelled("begin type:", kpDescribe(type), "kp_setInConfChatOptions(_:)");
    return m_engine->setInConfChatOptions(type);
}

// Answers the SDK's own enumeration unchanged, unlike the setter, whose integer answer is widened.
KPChatOptionsType kpsdkOperations::kp_getInConfChatOptions() {
    return operation(
        "kp_getInConfChatOptions()", [&] { return m_engine->getInConfChatOptions(); },
        End{"end type:", [](const KPChatOptionsType& type) { return kpDescribe(type); }});
}

bool kpsdkOperations::kp_isConferenceHoster() {
    return operation(
        "kp_isConferenceHoster()", [&] { return m_engine->isConferenceHoster(); },
        End{"end isConferenceHoster:", [](const bool& hoster) { return text(hoster); }});
}

std::int64_t kpsdkOperations::kp_nettoolInit(const std::string& host, std::int32_t port) {
    // Host and port are joined into one value because labelled takes a single one. The joined
    // string is a temporary, which lives until the call has finished, long enough for the view
    // labelled receives.
    labelled("begin host:", host + " port:" + std::to_string(port), "kp_nettoolInit(_:_:)");
    return m_engine->nettoolInit(host, port);
}

std::int64_t kpsdkOperations::kp_nettoolSetDiskfileDir(const std::string& directory) {
    labelled("begin dir:", directory, "kp_nettoolSetDiskfileDir(_:)");
    return m_engine->nettoolSetDiskfileDir(directory);
}

std::int64_t kpsdkOperations::kp_nettoolTestStart() {
    // With no argument to show, the first line is the plain "kp_nettoolTestStart()begin"; no end
    // line follows.
    line("kp_nettoolTestStart()", "begin");
    return m_engine->nettoolTestStart();
}

std::string kpsdkOperations::kp_nettoolGetReport() {
    // An absent report becomes an empty string before it is logged or returned, so callers cannot
    // tell it from an empty one. The whole report text goes into the last line.
    return operation(
        "kp_nettoolGetReport()", [&] { return m_engine->nettoolGetReport().value_or(""); },
        End{"end report:", [](const std::string& report) { return report; }});
}

std::int64_t kpsdkOperations::kp_nettoolunInit() {
    line("kp_nettoolunInit()", "begin");
    return m_engine->nettoolunInit();
}

std::int64_t kpsdkOperations::kp_saveContentScreenShot(const std::string& path) {
    // The added "." only separates the path from the signature in the log; the engine gets the
    // path without it. A result of 0 logs "end ret: 0.kp_saveContentScreenShot(_:)".
    return operation(
        "kp_saveContentScreenShot(_:)", {"begin fileWithPath: ", path + "."},
        [&] { return m_engine->saveContentScreenShot(path); },
        End{"end ret: ", [](const std::int32_t& result) { return std::to_string(result) + "."; }});
}

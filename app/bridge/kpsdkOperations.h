// kpsdkOperations: the engine's media, device, layout, content and network-test operations, the
// first layer of the facade kpsdk. It owns the engine the facade drives (replaced only by the
// facade's reset for tests); each kp_ method writes its "begin"/"end" log lines around exactly
// one engine call (kpsdklog::operation) and answers in the application's types (integers widened
// to 64 bits, absent texts and lists empty). Callers reach these through kpsdk. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/kpsdk/KPEngineObj.h"

class kpsdkOperations {
public:
    std::shared_ptr<KPEngineObj> getKPEngine() const { return m_engine; }

    enum class LogSizeLabel { size }; // selects the twin logged as "kp_setLog(_:_:_:size:)"
    void kp_setLog(KPLogLevel level, const std::string& path, const std::string& file, LogSizeLabel,
                   std::uint32_t size);
    void kp_setLog(KPLogLevel level, const std::string& path, const std::string& file, std::uint32_t size);
    void kp_setConsoleLog(KPLogLevel level);
    void kp_enableLog(bool enable);
    void kp_enablePreview(bool enable);
    void kp_enableHD(bool enable);
    void kp_enableMicMeter(bool enable);
    void kp_enableContentHighFPS(bool enable);
    void kp_enableContentAudio(bool enable);
    bool kp_remoteMuted();
    bool kp_micEnabled();
    std::int64_t kp_enableMic(bool enable);
    void kp_enableHighFPS(bool enable);
    bool kp_cameraEnabled();
    std::int64_t kp_enableCamera(bool enable);
    void kp_enableSecure(bool enable);
    void kp_setBandwidth(std::uint32_t bandwidth);
    std::shared_ptr<KPDevice> kp_getDevice(KPDeviceType type);
    std::vector<std::shared_ptr<KPDevice>> kp_getDevices(KPDeviceType type); // empty when none
    void kp_setDevice(KPDeviceType type, std::int64_t id); // id narrowed to unsigned 32 bits
    void kp_setLocalVideoWindow(void* view);
    void kp_setLocalContentWindow(void* view, KPContentMode mode);
    void kp_setLocalContentSourceInfo(std::shared_ptr<KPContentSourceInfo> info);
    std::vector<std::shared_ptr<KPContentSourceInfo>> kp_getContentSourceList();
    std::int64_t kp_getContentSourceBitmap(std::shared_ptr<KPContentSourceInfo> info, KPBitmapType type,
                                           std::int64_t maxWidth, std::int64_t maxHeight,
                                           std::shared_ptr<KPBitmap> bitmap);
    void kp_releaseContentSourceBitmap(std::shared_ptr<KPBitmap> bitmap);
    void kp_setRemoteContentWindow(void* view);
    void kp_setRemoteVideoWindow(void* view);
    void kp_setRemoteVideoWindows(void* const* views, std::int64_t count); // the engine gets size 9
    void kp_setLayout(std::shared_ptr<KPLayoutRequest> request);
    void kp_setPageSetting(std::shared_ptr<KPPageSetting> setting);
    std::int64_t kp_setPage(std::int64_t page);
    std::shared_ptr<KPPageInfo> kp_getPageInfo();
    void kp_requestRemoteUnmute(bool request);
    std::int64_t kp_setVideoActive(std::int32_t active); // 0 audio only, 3 audio and video
    void kp_leaveConference();
    void kp_terminateConference();
    void kp_declineIncommingCall(const std::string& number);
    std::vector<std::shared_ptr<KPStreamStats>> kp_getStats(); // empty when none
    void kp_stopContent();
    void kp_sendContent();
    void kp_pauseContent();
    void kp_resumeContent();
    void kp_hangUp();
    std::int64_t kp_setAttendanceCheck(const std::string& attendanceId);
    std::int64_t kp_setInConfChatOptions(KPChatOptionsType type);
    KPChatOptionsType kp_getInConfChatOptions();
    bool kp_isConferenceHoster();
    std::int64_t kp_nettoolInit(const std::string& host, std::int32_t port);
    std::int64_t kp_nettoolSetDiskfileDir(const std::string& directory);
    std::int64_t kp_nettoolTestStart();
    std::string kp_nettoolGetReport();
    std::int64_t kp_nettoolunInit();
    std::int64_t kp_saveContentScreenShot(const std::string& path);

protected:
    explicit kpsdkOperations(std::shared_ptr<KPEngineObj> engine) : m_engine(std::move(engine)) {}
    // Virtual so that this layer is the facade's primary base, at the facade's own address: a
    // pointer to a kp_ member taken as the facade's (&kpsdk::kp_leaveConference) then calls it
    // on the facade itself, with no adjustment.
    virtual ~kpsdkOperations() = default;

    std::shared_ptr<KPEngineObj> m_engine; // kp_engine: replaced only by the facade's reset
};

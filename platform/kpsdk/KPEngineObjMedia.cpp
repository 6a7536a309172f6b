// The engine's meeting, device, video, content, frame and network-test operations (the rest of
// KPEngineObj is in KPEngineObj.cpp). Each is recorded, then answered from the local state or
// handed to the simulated service.
#include "platform/kpsdk/KPEngineObj.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kpsdk/KPCallText.h"
#include "platform/kpsdk/KPEngineCore.h"
#include "platform/kpsdk/KPMediaSimulator.h"
#include "platform/kpsdk/KPMeetingGallery.h"
#include "platform/kpsdk/KPMeetingService.h"

using kpcall::JoinNumber;
using kpcall::record;
using kpcall::Secret;

namespace {

// The service's devices of a kind, as fresh objects (a caller may keep or change them).
std::vector<std::shared_ptr<KPDevice>> devicesLocked(const KPEngineCore& core, KPDeviceType type) {
    // Reads the shared configuration, so the caller must already hold m_core->mutex, as getDevice,
    // getDevices and setDevice do. Taking the lock in here as well would lock it twice.
    std::vector<std::shared_ptr<KPDevice>> list;
    // find() rather than [], which would insert a missing kind and cannot be used on a const core.
    // A kind that is not configured gives an empty list.
    auto it = core.config.devices.find(type);
    if (it != core.config.devices.end())
        for (const auto& d : it->second)
            list.push_back(std::make_shared<KPDevice>(d));
    return list;
}

// The display number behind a screen-mode handle. The address is not trusted: it is read through
// the kernel, so a handle that points nowhere (a made-up view, say) gives none instead of a crash.
std::optional<std::uint32_t> readDisplayNumber(const void* handle) {
    // Null is answered without asking the kernel.
    if (!handle) return std::nullopt;
    std::uint32_t number = 0;
    iovec local{&number, sizeof number};
    // iov_base is a plain void*, so the const has to be cast away; the remote side of a read is
    // only read from.
    iovec remote{const_cast<void*>(handle), sizeof number};
    // The process reads its own memory through a system call, which reports a bad address as -1
    // where a direct read would crash. Anything but the full 4 bytes counts as unreadable. A
    // success proves that 4 bytes could be read, not that they are a display number.
    if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof number))
        return std::nullopt;
    return number;
}

} // namespace

// ---- Meetings -----------------------------------------------------------------------------

void KPEngineObj::joinConference(const std::string& number, const std::string& display_name,
                                 const std::string& password, KPSvcCallType svcCallType) {
    record(*m_core, "joinConference:display_name:password:svcCallType:", JoinNumber{number}, display_name,
           Secret{password}, svcCallType);
    // The arguments are copied into the step, which may run after the caller's strings are gone.
    // Whether the join worked is told by events, since the method returns nothing.
    m_core->serviceStep([=](KPEngineCore& core) {
        core.meetings().joinStep(number, display_name, password, svcCallType);
    });
}

void KPEngineObj::joinConferenceWithLocation(const std::string& server, std::uint32_t port,
                                             const std::string& conference_number, const std::string& display_name,
                                             const std::string& password) {
    record(*m_core, "joinConferenceWithLocation:port:conference_number:display_name:password:", server, port,
           JoinNumber{conference_number}, display_name, Secret{password});
    // The guest join takes the server along; the port is recorded only. As in the other steps, the
    // core comes in as a parameter, so the lambda does not hold on to this.
    m_core->serviceStep([=](KPEngineCore& core) {
        core.meetings().guestJoinStep(server, conference_number, display_name, password);
    });
}

std::int32_t KPEngineObj::launchConference(const std::string& name, KPSvcConferenceNameType name_type,
                                           const std::string& display_name, const std::string& universal_id,
                                           const std::string& password, KPSvcCallType type,
                                           const std::string& conference_title) {
    // One variable serves both the record and the answer, so the two cannot drift apart.
    const char* selector = "launchConference:name_type:display_name:universal_id:password:type:conference_title:";
    record(*m_core, selector, name, name_type, display_name, universal_id, Secret{password}, type, conference_title);
    return kpcall::operate(*m_core, selector, [&] {
        {
            // The lock covers only the look at serviceOn and is released before launch() and
            // raise(). With the service off the launch is accepted with kSuccess, but no meeting
            // is started and no event raised here.
            std::lock_guard lock(m_core->mutex);
            if (!m_core->serviceOn) return KPSdkCode::kSuccess;
        }
        // Only the display name, password and title shape the launch. The name, both types and the
        // universal id appear in the record alone.
        const std::int32_t result = m_core->meetings().launch(display_name, password, conference_title);
        // A refused launch is reported twice: as the return code and, after the callback delay, as
        // an onError event with the same code. The event's lambda holds its own copy of the error
        // because it runs after this method has returned.
        if (result != KPSdkCode::kSuccess) {
            auto error = kpMakeError(KPErrorType::sdk, result, "launchConference");
            m_core->raise(m_core->callbackDelay(), "onError: launchConference",
                          [error](KPEngineDelegate& d) { d.onError(error); });
        }
        return result;
    });
}

void KPEngineObj::leaveConference() {
    record(*m_core, "leaveConference");
    // leaveConference, terminateConference and hangUp share one step and differ only in the name
    // they pass to it, so a change to leaveStep affects all three.
    m_core->serviceStep([](KPEngineCore& core) { core.meetings().leaveStep("leaveConference"); });
}

void KPEngineObj::terminateConference() {
    record(*m_core, "terminateConference");
    m_core->serviceStep([](KPEngineCore& core) { core.meetings().leaveStep("terminateConference"); });
}

void KPEngineObj::hangUp() {
    record(*m_core, "hangUp");
    m_core->serviceStep([](KPEngineCore& core) { core.meetings().leaveStep("hangUp"); });
}

void KPEngineObj::declineIncommingCall(const std::string& number) {
    record(*m_core, "declineIncommingCall:", number);
    // Called directly on the caller's thread, not queued as a service step like the joins and
    // leaves.
    m_core->meetings().declineIncomingCall(number);
}

std::int32_t KPEngineObj::setVideoActive(std::int32_t active) {
    record(*m_core, "setVideoActive:", active);
    return kpcall::operate(*m_core,
                           "setVideoActive:", [&] { return m_core->meetings().setVideoActive(active); });
}

std::shared_ptr<KPConferenceInfo> KPEngineObj::getConferenceInfo() {
    record(*m_core, "getConferenceInfo");
    // A programmed absence is answered before the meeting service is asked.
    if (KP_ABSENT("getConferenceInfo")) return nullptr;
    return m_core->meetings().conferenceInfo();
}

bool KPEngineObj::isConferenceHoster() {
    record(*m_core, "isConferenceHoster");
    bool own = false;
    {
        std::lock_guard lock(m_core->mutex);
        // The host flag counts only during an active call: if it were still set with no call
        // active, the answer would be false. The value is copied under the lock and answered after
        // the lock is released.
        own = m_core->call.active && m_core->call.isHost;
    }
    return KP_ANSWER_BOOL("isConferenceHoster", own);
}

std::optional<std::string> KPEngineObj::getDisplayName() {
    record(*m_core, "getDisplayName");
    std::optional<std::string> own;
    {
        std::lock_guard lock(m_core->mutex);
        // During a call, or while one is connecting, the name used for that call wins, even over a
        // different account name. Without a call the signed-in user's name is used, and with
        // neither the text stays absent.
        if (m_core->call.active || m_core->call.connecting) own = m_core->call.displayName;
        else if (m_core->account.userInfo) own = m_core->account.userInfo->displayName;
    }
    return KP_ANSWER_TEXT("getDisplayName", own);
}

void KPEngineObj::setInConfDisplayName(const std::string& name) {
    record(*m_core, "setInConfDisplayName:", name);
    m_core->meetings().setInConfDisplayName(name);
}

std::int32_t KPEngineObj::setAttendanceCheck(const std::string& attendanceId) {
    record(*m_core, "setAttendanceCheck:", attendanceId);
    return kpcall::operate(*m_core, "setAttendanceCheck:", [&] {
        std::lock_guard lock(m_core->mutex);
        // The call is checked first, so outside a meeting even an empty id gives kNotInConference;
        // kBadParameter can appear only during an active call.
        if (!m_core->call.active) return KPSdkCode::kNotInConference;
        return attendanceId.empty() ? KPSdkCode::kBadParameter : KPSdkCode::kSuccess;
    });
}

std::int32_t KPEngineObj::setInConfChatOptions(KPChatOptionsType type) {
    record(*m_core, "setInConfChatOptions:", type);
    return kpcall::operate(
        *m_core, "setInConfChatOptions:", [&] { return m_core->meetings().setInConfChatOptions(type); });
}

KPChatOptionsType KPEngineObj::getInConfChatOptions() {
    record(*m_core, "getInConfChatOptions");
    std::int32_t own = 0;
    {
        std::lock_guard lock(m_core->mutex);
        // Read without a look at call.active, so outside a meeting this gives whatever option the
        // call state currently holds.
        own = static_cast<std::int32_t>(m_core->call.chatOption);
    }
    // The enum travels through KP_ANSWER as an integer and is cast back for the caller.
    return static_cast<KPChatOptionsType>(KP_ANSWER("getInConfChatOptions", own));
}

void KPEngineObj::requestRemoteUnmute(bool request) {
    record(*m_core, "requestRemoteUnmute:", request);
    m_core->meetings().requestRemoteUnmute(request);
}

bool KPEngineObj::remoteMuted() {
    record(*m_core, "remoteMuted");
    bool own = false;
    {
        std::lock_guard lock(m_core->mutex);
        // As with the host flag, a mute counts only while a call is active.
        own = m_core->call.active && m_core->call.remoteMuted;
    }
    return KP_ANSWER_BOOL("remoteMuted", own);
}

// ---- Devices and switches -----------------------------------------------------------------

std::int32_t KPEngineObj::enableMic(bool enable) {
    record(*m_core, "enableMic:", enable);
    return kpcall::operate(*m_core, "enableMic:", [&] {
        // The lock is taken inside the lambda, not around operate(), so operate() itself is
        // entered without it. The switch is plain local state and can be set with no meeting
        // running.
        std::lock_guard lock(m_core->mutex);
        m_core->local.micEnabled = enable;
        return KPSdkCode::kSuccess;
    });
}

bool KPEngineObj::micEnabled() {
    record(*m_core, "micEnabled");
    bool own = false;
    {
        std::lock_guard lock(m_core->mutex);
        // Reads back the flag that enableMic stores.
        own = m_core->local.micEnabled;
    }
    return KP_ANSWER_BOOL("micEnabled", own);
}

std::int32_t KPEngineObj::enableCamera(bool enable) {
    record(*m_core, "enableCamera:", enable);
    return kpcall::operate(*m_core, "enableCamera:", [&] {
        std::lock_guard lock(m_core->mutex);
        // Kept separately from the microphone flag: changing one leaves the other as it was.
        m_core->local.cameraEnabled = enable;
        return KPSdkCode::kSuccess;
    });
}

bool KPEngineObj::cameraEnabled() {
    record(*m_core, "cameraEnabled");
    bool own = false;
    {
        std::lock_guard lock(m_core->mutex);
        own = m_core->local.cameraEnabled;
    }
    return KP_ANSWER_BOOL("cameraEnabled", own);
}

void KPEngineObj::enablePreview(bool enable) {
    // This switch and the five after it are recorded and change no engine state, so their effect
    // can be checked only through the recorded calls.
    record(*m_core, "enablePreview:", enable);
}

void KPEngineObj::enableHD(bool enable) {
    record(*m_core, "enableHD:", enable);
}

void KPEngineObj::enableHighFPS(bool enable) {
    record(*m_core, "enableHighFPS:", enable);
}

void KPEngineObj::enableMicMeter(bool enable) {
    record(*m_core, "enableMicMeter:", enable);
}

void KPEngineObj::enableContentHighFPS(bool enable) {
    record(*m_core, "enableContentHighFPS:", enable);
}

void KPEngineObj::enableContentAudio(bool enable) {
    record(*m_core, "enableContentAudio:", enable);
}

std::shared_ptr<KPDevice> KPEngineObj::getDevice(KPDeviceType type) {
    record(*m_core, "getDevice:", type);
    if (KP_ABSENT("getDevice:")) return nullptr;
    // Held over both the device list and the selection, so the two belong together. devicesLocked
    // relies on it.
    std::lock_guard lock(m_core->mutex);
    auto devices = devicesLocked(*m_core, type);
    auto selected = m_core->local.selectedDevice.find(type);
    // The selected device is looked up by id among those present now. With ids 1 and 2 and a
    // selection of 2, the second is returned; with no selection, or one that is no longer in the
    // list, it is the first. No devices at all gives null.
    if (selected != m_core->local.selectedDevice.end())
        for (const auto& d : devices)
            if (d->id == selected->second) return d;
    return devices.empty() ? nullptr : devices.front();
}

KPEngineObj::List<KPDevice> KPEngineObj::getDevices(KPDeviceType type) {
    record(*m_core, "getDevices:", type);
    if (KP_ABSENT("getDevices:")) return std::nullopt;
    std::lock_guard lock(m_core->mutex);
    // A kind without devices gives an empty list, which differs from the absent one returned
    // above.
    return devicesLocked(*m_core, type);
}

void KPEngineObj::setDevice(KPDeviceType type, std::uint32_t withId) {
    record(*m_core, "setDevice:withId:", type, withId);
    {
        std::lock_guard lock(m_core->mutex);
        const auto devices = devicesLocked(*m_core, type);
        // Only an id found among this kind's devices is stored; an unknown one leaves the earlier
        // selection in force.
        if (std::any_of(devices.begin(), devices.end(), [&](const auto& d) { return d->id == withId; })) {
            m_core->local.selectedDevice[type] = withId;
            return;
        }
    }
    // Reached only for an unknown id, after the block has released the mutex. The method returns
    // nothing, so this log line is how the refusal shows.
    m_core->logLine(KPLogLevel::error,
                    "setDevice: no " + kpDescribe(type) + " with id " + std::to_string(withId));
}

// ---- Video, layout and content ------------------------------------------------------------

void KPEngineObj::setLocalVideoWindow(void* handle) {
    record(*m_core, "setLocalVideoWindow:", static_cast<const void*>(handle));
    std::lock_guard lock(m_core->mutex);
    // The handle is stored as a bare pointer: it is not read here, and the engine takes no
    // ownership of it.
    m_core->local.localVideoWindow = handle;
}

void KPEngineObj::setRemoteContentWindow(void* handle) {
    record(*m_core, "setRemoteContentWindow:", static_cast<const void*>(handle));
    std::lock_guard lock(m_core->mutex);
    m_core->local.remoteContentWindow = handle;
}

void KPEngineObj::setRemoteVideoWindow(void* handle) {
    record(*m_core, "setRemoteVideoWindow:", static_cast<const void*>(handle));
    std::lock_guard lock(m_core->mutex);
    // This overload sets the single window only; the list kept by the other overload is left
    // alone, and the gallery is not told.
    m_core->local.remoteVideoWindow = handle;
}

void KPEngineObj::setRemoteVideoWindow(void* const* handles, std::int32_t andSize) {
    std::vector<const void*> list;
    // A null pointer or a count of zero or less gives an empty list, which below clears the
    // windows set earlier.
    if (handles && andSize > 0) list.assign(handles, handles + andSize);
    record(*m_core, "setRemoteVideoWindow:andSize:", list, andSize);
    std::lock_guard lock(m_core->mutex);
    m_core->local.remoteVideoWindows.assign(list.size(), nullptr);
    // Reads from handles again because list holds const pointers and the state needs plain ones.
    // The loop is bounded by list.size(), so a null handles is not touched. The lock must still be
    // held when the gallery is told afterwards.
    for (size_t i = 0; i < list.size(); ++i) m_core->local.remoteVideoWindows[i] = handles[i];
    // The sites now render elsewhere: the application learns where from the next layout.
    m_core->gallery().windowsChangedLocked();
}

void KPEngineObj::setLocalContentWindow(void* handle, KPContentMode mode) {
    record(*m_core, "setLocalContentWindow:mode:", static_cast<const void*>(handle), mode);
    std::optional<std::uint32_t> screen;
    // Only in screen mode is the handle an address to read; in other modes it is stored unread and
    // screen stays empty.
    if (mode == KPContentMode::screen) {
        // The number is taken now, before the lock: if the handle points to a 2, sharedScreen
        // becomes 2 and stays so even if the caller's variable changes later.
        screen = readDisplayNumber(handle);
        if (screen)
            m_core->logLine(KPLogLevel::info, "setLocalContentWindow: screen " + std::to_string(*screen));
        else
            m_core->logLine(KPLogLevel::error,
                            "setLocalContentWindow: screen mode needs the address of a 32-bit "
                            "display number; " +
                                kpcall::argText(handle) + " cannot be read");
    }
    std::lock_guard lock(m_core->mutex);
    // Stored even when the display number could not be read. In that case, and in the other modes,
    // the next line clears a display shared earlier.
    m_core->local.localContentWindow = handle;
    m_core->local.sharedScreen = screen;
}

void KPEngineObj::setLayout(std::shared_ptr<KPLayoutRequest> request) {
    record(*m_core, "setLayout:", request);
    // A null request is recorded and then ignored.
    if (!request) return;
    // Just the number is taken from the request, so the step does not keep the caller's object
    // alive, nor does it see later changes to it.
    const std::int32_t mode = request->mode;
    m_core->serviceStep([mode](KPEngineCore& core) { core.gallery().layoutStep(mode); });
}

void KPEngineObj::setPageSetting(std::shared_ptr<KPPageSetting> setting) {
    record(*m_core, "setPageSetting:", setting);
    // The gallery is handed the object itself rather than the pointer, so null has to be ruled out
    // first.
    if (setting) m_core->gallery().setPageSetting(*setting);
}

std::int32_t KPEngineObj::setPage(std::int32_t page) {
    record(*m_core, "setPage:", page);
    return kpcall::operate(*m_core, "setPage:", [&] { return m_core->gallery().setPage(page); });
}

std::shared_ptr<KPPageInfo> KPEngineObj::getPageInfo() {
    record(*m_core, "getPageInfo");
    if (KP_ABSENT("getPageInfo")) return nullptr;
    std::lock_guard lock(m_core->mutex);
    // A copy made under the lock; the caller may keep it while the page state moves on.
    return std::make_shared<KPPageInfo>(m_core->call.page);
}

KPEngineObj::List<KPStreamStats> KPEngineObj::getStats() {
    record(*m_core, "getStats");
    if (KP_ABSENT("getStats")) return std::nullopt;
    return m_core->media().stats();
}

void KPEngineObj::setLocalContentSourceInfo(std::shared_ptr<KPContentSourceInfo> info) {
    // Has to precede the move below, which leaves info null. A null info is accepted and clears
    // the source.
    record(*m_core, "setLocalContentSourceInfo:", info);
    std::lock_guard lock(m_core->mutex);
    m_core->local.contentSource = std::move(info);
}

KPEngineObj::List<KPContentSourceInfo> KPEngineObj::getContentSourceList() {
    record(*m_core, "getContentSourceList");
    if (KP_ABSENT("getContentSourceList")) return std::nullopt;
    return m_core->media().contentSources();
}

std::int32_t KPEngineObj::getContentSourceBitmap(std::shared_ptr<KPContentSourceInfo> info, KPBitmapType bitmapType,
                                                 std::int32_t maxWidth, std::int32_t maxHeight,
                                                 std::shared_ptr<KPBitmap> bitmap) {
    const char* selector = "getContentSourceBitmap:bitmapType:maxWidth:maxHeight:bitmap:";
    record(*m_core, selector, info, bitmapType, maxWidth, maxHeight, bitmap);
    // The result goes into the caller's bitmap object, and the return value is just the code. The
    // bitmap type is recorded but not passed on.
    return kpcall::operate(*m_core, selector,
                           [&] { return m_core->media().fillBitmap(info, maxWidth, maxHeight, bitmap); });
}

void KPEngineObj::releaseContentSourceBitmap(std::shared_ptr<KPBitmap> bitmap) {
    record(*m_core, "releaseContentSourceBitmap:", bitmap);
    m_core->media().releaseBitmap(bitmap);
}

void KPEngineObj::sendContent() {
    record(*m_core, "sendContent");
    // sendContent and stopContent are one operation with opposite flags; the name tells the
    // meeting service which call it came from.
    m_core->meetings().setSendingContent(true, "sendContent");
}

void KPEngineObj::stopContent() {
    record(*m_core, "stopContent");
    m_core->meetings().setSendingContent(false, "stopContent");
}

void KPEngineObj::pauseContent() {
    record(*m_core, "pauseContent");
    std::lock_guard lock(m_core->mutex);
    // A pause takes effect only while content is being sent, so pausing beforehand leaves no flag
    // behind to hold up a later send.
    if (m_core->call.sendingContent) m_core->call.contentPaused = true;
}

void KPEngineObj::resumeContent() {
    record(*m_core, "resumeContent");
    std::lock_guard lock(m_core->mutex);
    // Clearing needs no such check: resuming when nothing is paused changes nothing.
    m_core->call.contentPaused = false;
}

std::int32_t KPEngineObj::saveContentScreenShot(const std::string& path) {
    record(*m_core, "saveContentScreenShot:", path);
    return kpcall::operate(*m_core,
                           "saveContentScreenShot:", [&] { return m_core->media().saveScreenShot(path); });
}

// ---- Frames -------------------------------------------------------------------------------

void KPEngineObj::enableDeliverFrame(std::int32_t device, std::int32_t is_remote, std::int32_t enable,
                                     std::int32_t disable_render, std::int32_t manual_release) {
    record(*m_core, "enableDeliverFrame:is_remote:enable:disable_render:manual_release:", device, is_remote, enable,
           disable_render, manual_release);
    // The integers act as flags, and anything but 0 means on, so enable 2 works like 1. The
    // device, is_remote and disable_render values are recorded only and do not narrow what is
    // delivered.
    m_core->media().enableDelivery(enable != 0, manual_release != 0);
}

void KPEngineObj::releaseFrame(std::shared_ptr<KPFrame> frame) {
    // Recorded without the log line: frames come many times a second.
    m_core->recorder().record({"releaseFrame:", {kpcall::argText(frame)}});
    // Called at once on the caller's thread, with no service step in between, and a null frame is
    // passed on too.
    m_core->media().release(frame);
}

// ---- Network test -------------------------------------------------------------------------

std::int32_t KPEngineObj::nettoolInit(const std::string& host, std::int32_t port) {
    record(*m_core, "nettoolInit:port:", host, port);
    return kpcall::operate(*m_core,
                           "nettoolInit:port:", [&] { return m_core->media().nettoolInit(host, port); });
}

std::int32_t KPEngineObj::nettoolSetDiskfileDir(const std::string& directory) {
    record(*m_core, "nettoolSetDiskfileDir:", directory);
    return kpcall::operate(
        *m_core, "nettoolSetDiskfileDir:", [&] { return m_core->media().nettoolSetDiskfileDir(directory); });
}

std::int32_t KPEngineObj::nettoolTestStart() {
    record(*m_core, "nettoolTestStart");
    // The code tells only how the start went; the outcome of the test is fetched later with
    // nettoolGetReport.
    return kpcall::operate(*m_core, "nettoolTestStart", [&] { return m_core->media().nettoolStart(); });
}

std::optional<std::string> KPEngineObj::nettoolGetReport() {
    record(*m_core, "nettoolGetReport");
    // A programmed report wins and is returned without asking the media part, so a test can supply
    // one without running the network test.
    if (auto programmed = m_core->recorder().programmedText("nettoolGetReport")) return *programmed;
    return m_core->media().nettoolReport();
}

std::int32_t KPEngineObj::nettoolunInit() {
    record(*m_core, "nettoolunInit");
    return kpcall::operate(*m_core, "nettoolunInit", [&] { return m_core->media().nettoolUninit(); });
}

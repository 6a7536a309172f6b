// The shared inside of one engine (internal): its state, worker thread, log, call record and
// the delegate. KPEngineObj's operations run on the caller's thread and touch the state under
// `mutex`; the simulated service's steps and every delegate call run on the worker. The mutex
// is never held while a delegate runs: steps collect their events in a batch and deliver them
// after unlocking.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/kpsdk/KPCallRecorder.h"
#include "platform/kpsdk/KPEngineDelegate.h"
#include "platform/kpsdk/KPSdkLog.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/kpsdk/KPWorker.h"

class KPAccountService;
class KPMeetingGallery;
class KPMeetingService;
class KPMeetingTimeline;
class KPMediaSimulator;

struct KPLocalState {
    bool micEnabled = true;
    bool cameraEnabled = true;
    bool preview = false, hd = false, highFps = false, micMeter = false;
    bool contentHighFps = false, contentAudio = false, secure = false;
    std::uint32_t bandwidth = 0;
    std::int32_t maxRecvVideo = 9;
    std::int32_t videoActive = 3; // 0 audio only, 3 audio and video
    std::map<KPDeviceType, std::uint32_t> selectedDevice;
    void* localVideoWindow = nullptr;
    void* remoteContentWindow = nullptr;
    void* remoteVideoWindow = nullptr;
    std::vector<void*> remoteVideoWindows; // the sites of a page render into these, in order
    KPPageSetting pageSetting;             // pageSize 0: as many tiles as maxRecvVideo
    void* localContentWindow = nullptr;
    std::optional<std::uint32_t> sharedScreen; // the display number read behind a screen-mode handle
    std::shared_ptr<KPContentSourceInfo> contentSource;
};

struct KPAccountState {
    std::optional<KPServiceAccount> user; // signed in
    std::shared_ptr<KPUserInfo> userInfo;
    std::string secondFactorUser; // password accepted, code pending
    std::string server;           // signed in to, or whose second factor is asked for
    bool secondFactorCodeSent = false;
    std::map<std::string, std::int32_t> attemptsLeft;
    std::map<std::string, std::string> verificationRequests; // request id -> phone number
    std::map<std::string, std::string> passwords;            // changed passwords by username
    std::map<std::string, std::string> displayNames;         // changed display names by username
    std::map<std::string, std::vector<std::uint8_t>> avatars; // uploaded pictures by username
    std::map<std::string, std::string> bindings;              // provider -> username, bound here
    std::uint64_t nextRequestId = 1;
    std::uint64_t nextToken = 1;
    std::uint64_t nextMeetingNumber = 9001;
};

// Someone else in the call, as the layouts report them.
struct KPRemoteSite {
    KPServiceParticipant who;
    std::uint64_t deviceId = 0;
};

struct KPCallState {
    bool connecting = false;
    bool active = false;
    std::string number;
    KPSvcCallType type = KPSvcCallType::conference;
    KPServiceMeeting meeting;
    std::string password;
    std::string server;      // the call's server: the one signed in to, or a guest's; its invitation names it
    std::string displayName; // this participant's name in the call
    bool guest = false;
    bool isHost = false;
    bool audioOnly = false;
    bool remoteMuted = false;
    bool onHold = false;               // waiting to be let in
    std::vector<KPRemoteSite> others;  // everyone else in the call, in tile order
    std::uint64_t nextDeviceId = 5000; // device ids of the others, in order of arrival
    std::string speaker;               // the active speaker; empty: the first of the others
    std::int32_t visitors = 0;
    KPChatOptionsType chatOption = KPChatOptionsType::publicAndPrivate;
    std::int32_t layoutMode = 0;
    KPPageInfo page;
    std::vector<void*> layoutWindows; // the render windows when the last layout was made
    bool windowsLayoutPending = false; // a layout for new render windows is on its way
    bool sendingContent = false;
    bool contentPaused = false;
    bool receivingContent = false; // another participant's content is shown
    float networkQuality = 5.0f;   // what the periodic quality reports say
    std::uint64_t generation = 0; // timers of an earlier call see a different number and stop
};

struct KPInvitation {
    std::string number;
    std::string from;
    KPSvcCallType type = KPSvcCallType::conference;
    std::string imageUrl; // empty: a known peer's or participant's picture, if any
};

struct KPMediaState {
    bool delivering = false;
    bool manualRelease = true;
    std::uint64_t deliveryGeneration = 0;
    std::uint64_t delivered = 0;
    std::map<const KPFrame*, std::shared_ptr<KPFrame>> frames; // handed out, not yet released
    std::uint64_t refusedFrames = 0;
    std::map<const KPBitmap*, std::shared_ptr<KPBitmap>> bitmaps;
    std::uint64_t refusedBitmaps = 0;
    std::uint64_t statsTicks = 0;
    bool nettoolReady = false;
    std::string nettoolHost;
    std::string nettoolDir;
    std::optional<std::chrono::milliseconds> nettoolStarted; // on the engine's clock
    std::chrono::milliseconds nettoolDuration{15000};
};

class KPEngineCore : public std::enable_shared_from_this<KPEngineCore> {
public:
    using Event = std::function<void(KPEngineDelegate&)>;
    using Step = std::function<void(KPEngineCore&)>;

    // Events of one service step, delivered in order once the step has unlocked the state.
    struct Batch {
        std::vector<std::pair<std::string, Event>> events;
        void add(std::string name, Event event) { events.emplace_back(std::move(name), std::move(event)); }
    };

    explicit KPEngineCore(KPServiceLoad load);
    ~KPEngineCore();
    void shutdown(); // ends the worker; pending events are dropped

    void setDelegate(std::weak_ptr<KPEngineDelegate> delegate);
    // Any thread: the event reaches the delegate on the worker after `delay`.
    void raise(std::chrono::milliseconds delay, std::string name, Event event);
    // Worker only: delivers now, in order.
    void deliver(Batch batch);
    // Any thread: runs `step` on the worker after the callback delay plus `extra`, unless the
    // simulated service is off (then nothing happens).
    void serviceStep(Step step, std::chrono::milliseconds extra = std::chrono::milliseconds(0));
    // Any thread: runs `step` on the worker after `delay`, whatever the service switch says.
    void post(std::chrono::milliseconds delay, Step step);
    // Any thread, with or without `mutex` held.
    std::chrono::milliseconds callbackDelay() const { return std::chrono::milliseconds(m_delayMs.load()); }
    void setCallbackDelay(std::chrono::milliseconds delay) { m_delayMs.store(delay.count()); }

    void logLine(KPLogLevel level, const std::string& text) { m_log.write(level, text); }
    KPSdkLog& log() { return m_log; }
    KPCallRecorder& recorder() { return m_recorder; }
    KPWorker& worker() { return m_worker; }
    KPAccountService& accounts() { return *m_accounts; }
    KPMeetingService& meetings() { return *m_meetings; }
    KPMeetingGallery& gallery() { return *m_gallery; }
    KPMeetingTimeline& timeline() { return *m_timeline; }
    KPMediaSimulator& media() { return *m_media; }

    std::mutex mutex; // guards every field below
    KPServiceConfig config;
    std::optional<std::string> serviceError;
    bool serviceOn = true;
    KPLocalState local;
    KPAccountState account;
    KPCallState call;
    std::uint64_t callGenerations = 0; // numbers the calls, so timers of an ended call stop
    std::optional<KPInvitation> invitation;
    KPMediaState mediaState;

private:
    std::weak_ptr<KPEngineDelegate> m_delegate; // guarded by `mutex`
    std::atomic<std::int64_t> m_delayMs{30};
    KPSdkLog m_log;
    KPCallRecorder m_recorder;
    std::unique_ptr<KPAccountService> m_accounts;
    std::unique_ptr<KPMeetingService> m_meetings;
    std::unique_ptr<KPMeetingGallery> m_gallery;
    std::unique_ptr<KPMeetingTimeline> m_timeline;
    std::unique_ptr<KPMediaSimulator> m_media;
    KPWorker m_worker; // last: it stops before the fields its tasks use are destroyed
};

// Small makers shared by the service and the media simulator.
std::shared_ptr<KPError> kpMakeError(KPErrorType type, std::int32_t code, std::string action,
                                     std::optional<std::vector<std::string>> args = std::nullopt);

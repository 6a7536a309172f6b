// The engine's shared inside: delegate, worker posting, event delivery.
#include "platform/kpsdk/KPEngineCore.h"

#include <iostream>

#include "platform/kpsdk/KPAccountService.h"
#include "platform/kpsdk/KPMediaSimulator.h"
#include "platform/kpsdk/KPMeetingGallery.h"
#include "platform/kpsdk/KPMeetingService.h"
#include "platform/kpsdk/KPMeetingTimeline.h"

// Builds the engine's services around one shared state and carries their work to the worker
// thread. Both serviceStep() and raise() go through post(), and raised events end in deliver(),
// which calls the delegate. The mutex is released before a step or a delegate runs.
KPEngineCore::KPEngineCore(KPServiceLoad load)
    : m_accounts(std::make_unique<KPAccountService>(*this)),
      m_meetings(std::make_unique<KPMeetingService>(*this)),
      m_gallery(std::make_unique<KPMeetingGallery>(*this)),
      m_timeline(std::make_unique<KPMeetingTimeline>(*this)),
      m_media(std::make_unique<KPMediaSimulator>(*this)) {
    if (load.config) {
        config = std::move(*load.config);
    } else {
        // The service cannot answer: every sign-in and join reports the server unreachable.
        serviceError = load.error;
        // The defaults still supply the delays read below.
        config = KPServiceConfig::defaults();
        config.accounts.clear();
        config.meetings.clear();
        config.invitations.clear();
        std::cerr << "kpsdk: simulated service refused its configuration: " << load.error << "\n";
    }
    setCallbackDelay(std::chrono::milliseconds(config.callbackDelayMs));
    mediaState.nettoolDuration = std::chrono::milliseconds(config.nettoolDurationMs);
}

KPEngineCore::~KPEngineCore() {
    shutdown();
}

void KPEngineCore::shutdown() {
    m_worker.stop();
}

void KPEngineCore::setDelegate(std::weak_ptr<KPEngineDelegate> delegate) {
    std::lock_guard lock(mutex);
    m_delegate = std::move(delegate);
}

void KPEngineCore::raise(std::chrono::milliseconds delay, std::string name, Event event) {
    post(delay, [name = std::move(name), event = std::move(event)](KPEngineCore& core) {
        Batch batch;
        batch.add(name, event);
        core.deliver(std::move(batch));
    });
}

void KPEngineCore::deliver(Batch batch) {
    std::shared_ptr<KPEngineDelegate> delegate;
    {
        // The strong reference keeps the delegate alive for the whole batch, even if setDelegate()
        // replaces it meanwhile. Events run outside this block so that a delegate can call back
        // into code that takes the mutex.
        std::lock_guard lock(mutex);
        delegate = m_delegate.lock();
    }
    for (auto& [name, event] : batch.events) {
        // Frames come many times a second: only the debug level logs them.
        const auto level = name.rfind("onDeliverFrame", 0) == 0 ? KPLogLevel::debug : KPLogLevel::info;
        logLine(level, "event " + name + (delegate ? "" : " (no delegate)"));
        if (delegate) event(*delegate);
    }
}

void KPEngineCore::serviceStep(Step step, std::chrono::milliseconds extra) {
    // The delay is fixed at posting: 30 ms plus an extra 100 waits 130, whatever
    // setCallbackDelay() says later.
    post(callbackDelay() + extra, [step = std::move(step)](KPEngineCore& core) {
        {
            std::lock_guard lock(core.mutex);
            // Read when the step comes due, so switching the service off also drops steps already
            // waiting.
            if (!core.serviceOn) return;
        }
        step(core);
    });
}

void KPEngineCore::post(std::chrono::milliseconds delay, Step step) {
    // The weak reference lets the core go while work is queued; its steps are then skipped. Before
    // a shared_ptr owns the core, weak_from_this() is empty, so a step posted from the constructor
    // would never run.
    m_worker.post(delay, [weak = weak_from_this(), step = std::move(step)] {
        if (auto core = weak.lock()) step(*core);
    });
}

std::shared_ptr<KPError> kpMakeError(KPErrorType type, std::int32_t code, std::string action,
                                     std::optional<std::vector<std::string>> args) {
    auto error = std::make_shared<KPError>();
    error->type = type;
    error->code = code;
    error->action = std::move(action);
    error->args = std::move(args);
    return error;
}

// toolsFile's feedback archive and meeting timer.
#include "app/core/toolsFile.h"

#include "app/core/DDlogWrapper.h"
#include "app/core/LogZip.h"
#include "app/core/Notifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/Timer.h"

namespace {

// Forwards the feedback-archive calls to LogZip, announcing each build by notification, and counts
// meeting seconds with one shared repeating timer. The timer, the count and the receiver are
// class-wide state: startTimer creates the timer, each firing goes through timerAction, and
// stopTimer drops the timer and the count but leaves timerBlock installed for the next meeting.
constexpr pf::Millis kTickMs = 1000;

} // namespace

void toolsFile::createLogZip() {
    auto archive = LogZip::create();
    // A failure is logged and does not return early, since the notification has to go out either
    // way.
    if (!archive) DDlogWrapper::info("createLogZip: " + archive.error().message);
    std::string path = archive ? archive->string() : std::string();
    pf::NotificationCenter::defaultCenter().post(kCreateZipNotification, nullptr,
                                                 pf::Value(pf::Dictionary{{"path", pf::Value(path)}}));
}

void toolsFile::removeLogZipAndLogImg() {
    LogZip::removeArchivesAndPictures();
}

bool toolsFile::copyFeedbackPicture(const std::string& source) {
    return LogZip::copyFeedbackPicture(source);
}

void toolsFile::startTimer() {
    // A test that leaves a meeting running leaves its timer to the reset.
    static const pf::ResetHook hook(pf::ResetStage::owners, "meeting timer", [] {
        if (meetingTimer) meetingTimer->invalidate();
        meetingTimer.reset();
        second = 0;
        timerBlock = nullptr;
    });
    if (!meetingTimer) {
        meetingTimer = pf::Timer::scheduled(kTickMs, pf::Repeats::yes, [](pf::Timer&) { timerAction(); });
        DDlogWrapper::info("meetingTimer fire");
    }
    // Runs on every call, so starting again while the count is 7 gives 8 without a second timer.
    meetingTimer->fire();
}

void toolsFile::stopTimer() {
    if (meetingTimer) {
        meetingTimer->invalidate();
        meetingTimer.reset();
        DDlogWrapper::info("meetingTimer invalidate");
    }
    second = 0;
}

void toolsFile::timerAction() {
    ++second;
    if (timerBlock) {
        auto block = timerBlock; // the block may replace itself
        block(second);
    }
}

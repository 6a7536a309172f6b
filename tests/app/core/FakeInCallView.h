// A stand-in for the in-call view: a view controller implementing InCallViewSeam whose every
// method notes its name and argument in a StepLog. `audioBackground` is what audioViewBg()
// answers.
#pragma once

#include <memory>
#include <string>

#include "app/core/InCallViewSeam.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "tests/app/core/StepLog.h"

namespace coretest {

// Turns calls on the in-call view into steps that a test can check afterwards, without showing or
// changing anything. A test builds it through create() with a log and hands it to the code under
// test as an InCallViewSeam; the calls then pass straight into that log. Since the log is held by
// shared pointer, a test keeping its own copy can read the steps even after the view is gone.
class FakeInCallView : public pf::ui::ViewController, public InCallViewSeam {
public:
    // The constructor is protected, out of reach for std::make_shared, hence the plain new inside
    // a member. The log must not be null: that is not checked here, and the noting methods use it
    // directly.
    static std::shared_ptr<FakeInCallView> create(std::shared_ptr<StepLog> log) {
        return std::shared_ptr<FakeInCallView>(new FakeInCallView(std::move(log)));
    }

    // The step name is a literal typed by hand. The compiler checks the method against the seam
    // through override, but not the literal, so a rename has to change both.
    void clickCloseInDockNtf() override { m_log->note("clickCloseInDockNtf"); }
    void leaveWithoutAsking() override { m_log->note("leaveWithoutAsking"); }
    void setTimer() override { m_log->note("setTimer"); }
    void enterAudioMode() override { m_log->note("enterAudioMode"); }
    void enterVideoMode() override { m_log->note("enterVideoMode"); }
    // The flag is logged with the name, which lets a test tell going on hold from coming back.
    void setOnHoldMode(bool onHold) override { m_log->note("setOnHoldMode", onHold); }
    // Leaves no step in the log, so a test cannot see from the steps that the background was asked
    // for.
    std::shared_ptr<pf::ui::View> audioViewBg() const override { return audioBackground; }
    void onCallEnd(std::shared_ptr<KPCallInfo> info) override { m_log->note("onCallEnd", info); }
    void needReLogin() override { m_log->note("needReLogin"); }
    void checkInEnd() override { m_log->note("checkInEnd"); }

    // The event's argument is handed to note() unread, whatever its type; an event with a new
    // argument type needs a note() that accepts it.
    void onContent(std::shared_ptr<KPContentInfo> v) override { m_log->note("onContent", v); }
    void onNetworkQuality(float v) override { m_log->note("onNetworkQuality", v); }
    void onWarn(std::shared_ptr<KPWarn> v) override { m_log->note("onWarn", v); }
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> v) override {
        m_log->note("onLayoutIndication", v);
    }
    void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> v) override {
        m_log->note("onLayoutSpeakerIndication", v);
    }
    void onLayoutSiteIndication(std::shared_ptr<KPSite> v) override {
        m_log->note("onLayoutSiteIndication", v);
    }
    void onMessageOverlay(std::shared_ptr<KPMessageOverlay> v) override {
        m_log->note("onMessageOverlay", v);
    }
    void onRecordingIndication(std::shared_ptr<KPRecordingInfo> v) override {
        m_log->note("onRecordingIndication", v);
    }
    void onParticipant(std::int32_t v) override { m_log->note("onParticipant", v); }
    void onMuteSpeakingDetected() override { m_log->note("onMuteSpeakingDetected"); }
    void onMicMutedShow(std::int32_t v) override { m_log->note("onMicMutedShow", v); }
    void onVoteInvitation(std::string v) override { m_log->note("onVoteInvitation", v); }
    void onPageInfo(std::shared_ptr<KPPageInfo> v) override { m_log->note("onPageInfo", v); }
    void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> v) override {
        m_log->note("onPeopleWatermarkOptions", v);
    }
    void onAttendenceCheck(std::string v) override { m_log->note("onAttendenceCheck", v); }
    void onInConfChatOptions(KPChatOptionsType v) override { m_log->note("onInConfChatOptions", v); }
    void onParticipantHold(std::int32_t v) override { m_log->note("onParticipantHold", v); }
    void onConferenceInfo(std::shared_ptr<KPConferenceInfo> v) override {
        m_log->note("onConferenceInfo", v);
    }
    void onTransferConference(std::string v) override { m_log->note("onTransferConference", v); }
    void onTransferInfo(std::shared_ptr<KPTransferInfo> v) override { m_log->note("onTransferInfo", v); }
    void onHosterInfo(std::shared_ptr<KPHosterInfo> v) override { m_log->note("onHosterInfo", v); }
    void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> v) override {
        m_log->note("onContentSourceStatusChange", v);
    }
    // Nothing is shared here: the step records only that sharing was asked for, and with which
    // value.
    void shareScreen(std::int32_t v) override { m_log->note("shareScreen", v); }
    void shareApplication(std::shared_ptr<KPContentSourceInfo> v) override { m_log->note("shareApplication", v); }
    void localContentClose() override { m_log->note("localContentClose"); }
    // Returns nothing in spite of its name; the step is its whole effect.
    void getUserSet() override { m_log->note("getUserSet"); }
    void hsjoinSuccess() override { m_log->note("hsjoinSuccess"); }

    // Null until a test sets it, and read afresh on each audioViewBg() call, so set it before the
    // code under test asks.
    std::shared_ptr<pf::ui::View> audioBackground;

protected:
    // Test subclasses add what they check at the moment of a call.
    explicit FakeInCallView(std::shared_ptr<StepLog> log) : m_log(std::move(log)) {}

private:
    // Private, so a subclass overriding a method cannot note through it and must call the base
    // method to keep the step in the log.
    std::shared_ptr<StepLog> m_log;
};

} // namespace coretest

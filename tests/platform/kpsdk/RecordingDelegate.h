// A delegate for the kpsdk tests that keeps every event it receives, with the thread it came
// on, and lets a test wait (with a generous time-out) until a condition over the events holds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kpsdk/KPEngineDelegate.h"
#include "tests/main/Patience.h"

// Turns engine callbacks into a list of plain records that a test can inspect from its own thread.
// Each override packs its arguments into one of these events, and all of them end in add, which
// stamps the calling thread, appends under the mutex, wakes the waiters and then calls onEvent.
// The reading methods take the same mutex and hand out copies. Those copies share their payload
// objects with the stored events through the pointers, and a field that a callback does not fill
// keeps its default.
struct KPEvent {
    std::string name;
    std::thread::id thread;
    std::shared_ptr<KPError> error;
    std::shared_ptr<KPCallInfo> call;
    std::shared_ptr<KPUserInfo> user;
    std::shared_ptr<KPChatGroupInfo> chat;
    std::shared_ptr<KPFrame> frame;
    std::shared_ptr<KPLayoutIndication> layout;
    std::shared_ptr<KPContentInfo> content;
    KPText text;
    std::int32_t number = 0;
    std::shared_ptr<void> object; // the event's object argument, whatever its class

    // The cast is unchecked because the stored pointer no longer knows its class: T must be the
    // class the callback received, such as KPWarn for "onWarn". An event without an object gives a
    // null pointer.
    template <class T>

    std::shared_ptr<T> as() const { return std::static_pointer_cast<T>(object); }
};

// The mutex covers the event list but not onEvent, so set onEvent before events can arrive.
class RecordingDelegate : public KPEngineDelegate {
public:
    // Called on the engine's thread after an event is stored (e.g. to release a frame).
    std::function<void(const KPEvent&)> onEvent;

    // Returns a copy, so the caller can walk it without the lock while new events keep coming.
    std::vector<KPEvent> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events()) out.push_back(e.name);
        return out;
    }
    // Waits until an event named `name` has arrived `count` times; returns the last of them.
    KPEvent waitFor(const std::string& name, std::size_t count = 1) {
        // A unique_lock, since the wait has to release the mutex while it sleeps; add could not
        // store anything otherwise.
        std::unique_lock lock(m_mutex);
        KPEvent found;
        // The condition is tested before the first sleep, so an event that has already arrived is
        // returned at once. Each test recounts the whole list from the start: after onError,
        // onWarn, onError, waiting for "onError" with count 2 returns the third entry. To wait for
        // a fresh event, raise the count or call clear first. A count of 0 never matches and runs
        // into the time-out.
        m_changed.wait_for(lock, qvtest::kPatience, [&] {
            std::size_t seen = 0;
            for (const auto& e : m_events)
                if (e.name == name && ++seen == count) {
                    found = e;
                    return true;
                }
            return false;
        });
        return found; // an empty name when it never came
    }
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& e : events()) n += e.name == name;
        return n;
    }
    // Forgets the events stored so far, so later counts start from zero; copies already handed out
    // are unaffected.
    void clear() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

    void onRegister(bool registered) override { addNumber("onRegister", registered ? 1 : 0); }
    void onLoginSucceed(std::shared_ptr<KPUserInfo> info) override {
        KPEvent e = named("onLoginSucceed");
        e.user = info;
        add(e);
    }
    void onError(std::shared_ptr<KPError> error) override {
        KPEvent e = named("onError");
        e.error = error;
        add(e);
    }
    void onDownloadUserImageComplete(KPText path) override { addText("onDownloadUserImageComplete", path); }
    void onUploadUserImageComplete(KPText path) override { addText("onUploadUserImageComplete", path); }
    void onUploadFeedback(std::int32_t progress) override { addNumber("onUploadFeedback", progress); }
    void onCallConnected(std::shared_ptr<KPCallInfo> info) override { addCall("onCallConnected", info); }
    void onCallPeerConnected(std::shared_ptr<KPCallInfo> info) override { addCall("onCallPeerConnected", info); }
    void onCallEnd(std::shared_ptr<KPCallInfo> info) override { addCall("onCallEnd", info); }
    void onJoinConferenceIndication(std::shared_ptr<KPCallInfo> info) override {
        addCall("onJoinConferenceIndication", info);
    }
    void onPeerImageUrl(KPText url) override { addText("onPeerImageUrl", url); }
    void onNotifyChatInfo(std::shared_ptr<KPChatGroupInfo> info) override {
        KPEvent e = named("onNotifyChatInfo");
        e.chat = info;
        add(e);
    }
    // The cast drops the fraction, so a quality of 1.5 is recorded as 1.
    void onNetworkQuality(float quality) override { addNumber("onNetworkQuality", static_cast<std::int32_t>(quality)); }
    void onParticipant(std::int32_t count) override { addNumber("onParticipant", count); }
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> layout) override {
        KPEvent e = named("onLayoutIndication");
        e.layout = layout;
        add(e);
    }
    void onContent(std::shared_ptr<KPContentInfo> info) override {
        KPEvent e = named("onContent");
        e.content = info;
        add(e);
    }
    void onMicMutedShow(std::int32_t muted) override { addNumber("onMicMutedShow", muted); }
    void onHosterInfo(std::shared_ptr<KPHosterInfo> info) override {
        // A missing info is recorded as 0, the same as an info whose isHoster is false.
        addNumber("onHosterInfo", info && info->isHoster ? 1 : 0);
    }
    // Keeps only the text and reads it straight from the object, so info must not be null. The
    // site callbacks below do the same with the name.
    void onCommonInfo(std::shared_ptr<KPCommonInfo> info) override { addText("onCommonInfo", info->info); }
    void onSiteJoined(std::shared_ptr<KPSite> site) override { addText("onSiteJoined", site->name); }
    void onSiteLeft(std::shared_ptr<KPSite> site) override { addText("onSiteLeft", site->name); }
    void onPageInfo(std::shared_ptr<KPPageInfo> info) override {
        // The current page doubles as the event's number; the other fields are reached with
        // as<KPPageInfo>(). The pointer is copied and not moved here, so reading info in the same
        // call is sound whatever the evaluation order.
        addObject("onPageInfo", info, info->currentPage);
    }
    void onMessageOverlay(std::shared_ptr<KPMessageOverlay> overlay) override {
        addObject("onMessageOverlay", overlay);
    }
    void onRecordingIndication(std::shared_ptr<KPRecordingInfo> info) override {
        addObject("onRecordingIndication", info, info->state);
    }
    void onWarn(std::shared_ptr<KPWarn> warn) override {
        // The code is stored as a plain integer, so a test compares it with a KPWarnCode cast the
        // same way.
        addObject("onWarn", warn, static_cast<std::int32_t>(warn->code));
    }
    void onLayoutSiteIndication(std::shared_ptr<KPSite> site) override {
        addObject("onLayoutSiteIndication", site);
    }
    void onLayoutSpeakerIndication(std::shared_ptr<KPLayoutSpeakerIndication> speaker) override {
        addObject("onLayoutSpeakerIndication", speaker);
    }
    void onVoteInvitation(KPText voteId) override { addText("onVoteInvitation", voteId); }
    void onAttendenceCheck(KPText attendanceId) override { addText("onAttendenceCheck", attendanceId); }
    void onParticipantHold(std::int32_t waiting) override { addNumber("onParticipantHold", waiting); }
    void onTransferConference(KPText info) override { addText("onTransferConference", info); }
    void onTransferInfo(std::shared_ptr<KPTransferInfo> info) override { addObject("onTransferInfo", info); }
    void onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions> options) override {
        addObject("onPeopleWatermarkOptions", options, options->enabled);
    }
    // Carries no arguments, so name and thread are all there is to record.
    void onMuteSpeakingDetected() override { add(named("onMuteSpeakingDetected")); }
    void onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus> status) override {
        addObject("onContentSourceStatusChange", status);
    }
    void onInConfChatOptions(std::shared_ptr<KPConfChatOption> option) override {
        addObject("onInConfChatOptions", option, static_cast<std::int32_t>(option->chatOption));
    }
    void onConferenceInfo(std::shared_ptr<KPConferenceInfo> info) override {
        addObject("onConferenceInfo", info);
    }
    // The stored event shares ownership of the frame, so a recorded frame stays alive at least
    // until clear or the end of the delegate.
    void onDeliverFrame(std::shared_ptr<KPFrame> frame) override {
        KPEvent e = named("onDeliverFrame");
        e.frame = frame;
        add(e);
    }

private:
    static KPEvent named(const char* name) {
        KPEvent e;
        e.name = name;
        return e;
    }
    void addText(const char* name, KPText text) {
        KPEvent e = named(name);
        e.text = std::move(text);
        add(e);
    }
    void addNumber(const char* name, std::int32_t number) {
        KPEvent e = named(name);
        e.number = number;
        add(e);
    }
    // Converting to shared_ptr<void> drops the static type but keeps the original deleter, so the
    // object is still destroyed correctly.
    template <class T>
    void addObject(const char* name, std::shared_ptr<T> object, std::int32_t number = 0) {
        KPEvent e = named(name);
        e.object = std::move(object);
        e.number = number;
        add(e);
    }
    void addCall(const char* name, std::shared_ptr<KPCallInfo> info) {
        KPEvent e = named(name);
        e.call = std::move(info);
        add(e);
    }
    void add(KPEvent event) {
        // Taken here because add runs directly inside the callback, so this is the thread the
        // engine called on.
        event.thread = std::this_thread::get_id();
        {
            // The lock ends with this block, before the notification and onEvent. The mutex is not
            // recursive, so a handler calling events() or count() under it would deadlock.
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        }
        // Wakes every waiter, as each may be looking for a different event.
        m_changed.notify_all();
        // Runs after storing, so the handler finds its own event in the list. It gets the local
        // copy, which stays valid even if the handler calls clear.
        if (onEvent) onEvent(event);
    }

    // Mutable so that the const reading methods can lock it.
    mutable std::mutex m_mutex; // guards m_events
    std::condition_variable m_changed;
    std::vector<KPEvent> m_events;
};

// What the in-call view's tests put behind its seams and hear it with: the meeting chat, which
// records what the view asks of it and answers the unread count it is given; the share picker
// and share control window, which record every call; a counter of a notification's posts; and
// the sites and handles the tests make up. Tests assert only the calls they care about.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/call/ShareWindowsSeam.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPLayoutObjects.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "tests/app/bridge/NullChatServices.h"

namespace incalltest {

using Lines = std::vector<std::string>;

// A site of a layout, rendered into `window` (a tile's video view, or none).
inline std::shared_ptr<KPSite> site(void* window, std::string name, bool micMuted = false,
                                    bool remoteMuted = false) {
    auto made = std::make_shared<KPSite>();
    made->window = window;
    made->name = std::move(name);
    made->mic_muted = micMuted;
    made->remote_muted = remoteMuted;
    return made;
}

// A view handle as the SDK's stand-in records it.
inline std::string handleText(const void* handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", handle);
    return text;
}

// For useExampleMeetings: the meetings without their timed events, only their layouts and pages.
inline void withoutTimelines(std::vector<KPServiceMeeting>& meetings) {
    for (auto& meeting : meetings)
        meeting.timeline.clear();
}

// Counts the posts of the notification `name` while it lives.
class PostCounter {
public:
    explicit PostCounter(const char* name)
        : m_token(pf::NotificationCenter::defaultCenter().addObserver(
              name, nullptr, [posts = m_posts](const pf::Notification&) { ++*posts; })) {}
    int posts() const { return *m_posts; }
    void reset() { *m_posts = 0; }

private:
    std::shared_ptr<int> m_posts = std::make_shared<int>(0); // made before the observer that counts
    std::unique_ptr<pf::ObserverToken> m_token;
};

// The message preview's content with outlets of its own.
class FakePreview : public pf::ui::ViewController, public MessagePreviewContent {
public:
    std::shared_ptr<pf::ui::TextField> nameTitle() const override { return name; }
    std::shared_ptr<pf::ui::TextField> msgTitle() const override { return text; }
    std::shared_ptr<pf::ui::LayoutConstraint> nameConstraint() const override { return nameWidth; }
    std::shared_ptr<pf::ui::LayoutConstraint> msgConstraint() const override { return textWidth; }
    std::shared_ptr<pf::ui::TextField> name = pf::ui::TextField::create({0, 0, 100, 20});
    std::shared_ptr<pf::ui::TextField> text = pf::ui::TextField::create({0, 0, 100, 20});
    std::shared_ptr<pf::ui::LayoutConstraint> nameWidth =
        pf::ui::LayoutConstraint::create(0, "nameConstraint");
    std::shared_ptr<pf::ui::LayoutConstraint> textWidth =
        pf::ui::LayoutConstraint::create(0, "msgConstraint");
};

// The meeting chat: the window's opening ("show <group>", "refresh"), the tear-down's steps and
// the sign-out go to `calls`; the listeners are kept; the unread count is `unread`, for the
// conversation last asked for in `askedFor`; each preview content made is `preview`.
class RecordingChat : public bridgetest::NullChatServices {
public:
    void logout() override { calls.push_back("logout"); }
    std::optional<StoreCounts> purgeLocalStores() override {
        calls.push_back("purgeLocalStores");
        return StoreCounts{3, 2};
    }
    void notifyCallEnd() override { calls.push_back("notifyCallEnd"); }
    void addListener(std::weak_ptr<ChatMessageListener> listener) override { listeners.push_back(listener); }
    void removeListener(const std::shared_ptr<ChatMessageListener>&) override {
        calls.push_back("removeListener");
    }
    void showChatWindow(const std::string& groupId, std::function<void()> onHidden) override {
        calls.push_back("show " + groupId);
        hidden = std::move(onHidden);
    }
    void refreshChatWindow() override { calls.push_back("refresh"); }
    void resetChatWindow() override { calls.push_back("resetChatWindow"); }
    std::int32_t getConversationUnreadMessageCount(const std::string& conversationId) override {
        askedFor = conversationId;
        return unread;
    }
    std::shared_ptr<pf::ui::ViewController> makeMsgCountPopover() override {
        preview = std::make_shared<FakePreview>();
        return preview;
    }
    std::size_t count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }

    Lines calls;
    std::vector<std::weak_ptr<ChatMessageListener>> listeners;
    std::function<void()> hidden; // the chat window's close notice, as the view gave it
    std::int32_t unread = 0;
    std::string askedFor;
    std::shared_ptr<FakePreview> preview;
};

// The share picker and the share control window: every call goes to `calls`, "setConfID" with
// the conference, the kind of share ("screen" or "window"), the meeting button's title and the
// hold count. Its window is a plain one of 400 by 60 unless the test sets another.
class RecordingShareWindow : public pf::ui::WindowController,
                             public ShareContentManagerSeam,
                             public ShareContentWindowSeam {
public:
    std::shared_ptr<pf::ui::Window> makeWindow() override { return pf::ui::Window::create({0, 0, 400, 60}); }
    void getscreenCaptures() override { calls.push_back("getscreenCaptures"); }
    void changeLanguage() override { calls.push_back("changeLanguage"); }
    void stopContentAlert() override { calls.push_back("stopContentAlert"); }
    void stopTimer() override { calls.push_back("stopTimer"); }
    void setConfID(const std::string& confId, bool isShareContent, const std::string& meetingTitle,
                   const std::string& holdCount) override {
        calls.push_back("setConfID " + confId + "|" + (isShareContent ? "screen" : "window") + "|" +
                        meetingTitle + "|" + holdCount);
    }
    std::size_t count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }

    Lines calls;
};

} // namespace incalltest

// The in-call view's call quality and call end: the signal icon by network quality, the
// warnings and the speaking-while-muted tip against "enableCloseTip", the host's unmute request
// as a sheet answered as a person would, the host's mute and unmute, and the tear-down when the
// call ends (signed in or a guest, with or without meeting chat), with the program's SDK facade
// over the recording stand-in, a fake meeting chat and the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "tests/app/video/InCallFixture.h"

namespace {

using incalltest::Lines;
using incalltest::Window;

// Turns a null image into "none", so a button without a picture fails a comparison with a readable
// name instead of a null dereference.
std::string nameOf(const std::shared_ptr<pf::ui::Image>& image) {
    return image ? image->name() : std::string("none");
}

// Every test here starts with the in-call view already in a meeting. The tests call the view's SDK
// callbacks directly, then drain() runs what those callbacks queued on the main loop. Anything
// asserted before drain() therefore shows the state before the callback's work.
class CallQualityAndEnd : public incalltest::InCallTest {
protected:
    void SetUp() override {
        // The base set-up comes first, then the chat and the plain windows, and the view last, so
        // the view comes up with its surroundings already in place.
        InCallTest::SetUp();
        m_chat = useRecordingChat();
        usePlainWindows({Window::homeWindow, Window::localWC});
        m_view = shownInMeeting();
        // Drops the calls recorded while the view was coming up, so a test sees the calls it
        // caused itself.
        probe().clearCalls();
    }
    // The notice's text while it shows, else the empty text.
    std::string notice() const {
        // The hidden flag is looked at before the text, because hiding a notice does not empty its
        // title: the words of an earlier notice would otherwise count as showing.
        return m_view->hud()->isHidden() ? std::string() : m_view->hudTitle()->stringValue();
    }
    // Hides the panel at once, without waiting for its timer, so that each table row starts with
    // no notice and cannot pass on the one before it.
    void hideNotice() { m_view->hud()->setHidden(true); }
    // Passing true stores enableCloseTip as true, which silences the tips. The setting is about
    // closing them, so the sense is the reverse of an "enable tips" switch.
    static void tipsOff(bool off) { Parameter::saveParameterWithBool(off, Parameter::enableCloseTip); }

    std::shared_ptr<incalltest::RecordingChat> m_chat;
    std::shared_ptr<VideoHomeViewController> m_view;
    // Counts the requests for the login window. It lives as long as the fixture, so a test with
    // several cases resets it for each.
    incalltest::PostCounter m_loginPosts{kShowLoginWindowNotification};
};

// The limits belong to the lower step: up to 1 gives signal1_n, above 1 and up to 4 gives
// signal2_n, and above 4 gives signal3_n. The values 1.01 and 4.01 sit just past the two limits.
TEST_F(CallQualityAndEnd, TheSignalIconFollowsTheNetworkQuality) {
    struct Case {
        float quality;
        const char* image;
    };
    // Exactly 4 is placed with the two bars below it.
    const Case cases[] = {{0.5f, "signal1_n"}, {1.0f, "signal1_n"}, {1.01f, "signal2_n"},
                          {2.5f, "signal2_n"}, {4.0f, "signal2_n"}, {4.01f, "signal3_n"},
                          {4.5f, "signal3_n"}};
    auto signal = m_view->signalBtn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        m_view->onNetworkQuality(c.quality);
        EXPECT_NE(nameOf(signal->image()), c.image); // queued on the main queue, not yet shown
        drain();
        EXPECT_EQ(nameOf(signal->image()), c.image);
        // The button keeps a picture for each of its states. All four are checked, since one left
        // behind would show the old quality on hover, on selection or while pressed.
        for (const auto& image :
             {signal->normalImage(), signal->hoverImage(), signal->selectedImage(), signal->highlightImage()})
            EXPECT_EQ(nameOf(image), c.image);
        // Neighbouring cases can expect the same picture, as 0.5 and 1.0 both do. Without this
        // unrelated picture in between, the check made before drain() would find the expected one
        // already there and fail.
        signal->setImage(pf::ui::Image::named("share_content"));
    }
}

TEST_F(CallQualityAndEnd, WarningsAndTheMutedSpeechTipShowAsTheTipSettingAllows) {
    struct Case {
        int code; // -1: speech detected while muted
        bool tipsOff;
        const char* noticeKey; // nullptr: nothing shows
    };
    // Code 5 shows its notice under either setting, while 0, 2 and 3 fall silent once tips are
    // off. Codes 4 and 7 show nothing even with tips on, so an unhandled code must stay quiet and
    // not fall back to some default text.
    const Case cases[] = {
        {0, false, "alert.network_stable"},
        {1, false, "alert.network_poor"},
        {2, false, "alert.network_insufficient"},
        {3, false, "alert.network_shortage"},
        {5, false, "alert.nnmuteAudioNotAllowed"},
        {5, true, "alert.nnmuteAudioNotAllowed"},
        {0, true, nullptr},
        {2, true, nullptr},
        {3, true, nullptr},
        {4, false, nullptr},
        {7, false, nullptr},
        {-1, false, "alert.micmute"},
        {-1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.tipsOff ? " tips off" : " tips on"));
        tipsOff(c.tipsOff);
        hideNotice();
        // Muted speech arrives through a callback of its own that takes no warning object, so the
        // table marks it with a negative code.
        if (c.code < 0) {
            m_view->onMuteSpeakingDetected();
        } else {
            auto warn = std::make_shared<KPWarn>();
            warn->code = static_cast<KPWarnCode>(c.code);
            m_view->onWarn(warn);
        }
        drain();
        EXPECT_EQ(notice(), c.noticeKey ? localized(c.noticeKey) : std::string());
        // These warnings stay notices. A sheet would demand an answer from the user in the middle
        // of the call.
        EXPECT_EQ(inCallWindow()->attachedSheet(), nullptr);
    }
    // A notice hides itself ten seconds after it showed.
    tipsOff(false);
    m_view->onMuteSpeakingDetected();
    drain();
    // The two advances add up to 10000 ms: the notice still shows at 9999 and is gone one
    // millisecond later.
    pf::RunLoop::main().advance(9999);
    EXPECT_FALSE(notice().empty());
    pf::RunLoop::main().advance(1);
    EXPECT_TRUE(notice().empty());
}

// While the sheet is open, isRecivedMute() stays true and a repeated request is dropped. The
// answer clears the flag, and that is what lets the second case open a sheet of its own.
TEST_F(CallQualityAndEnd, TheHostsUnmuteRequestAsksOnceAndTheAnswerSwitchesTheMicrophone) {
    coretest::LogCapture logs;
    auto request = std::make_shared<KPWarn>();
    request->code = KPWarnCode::unmuteRequested;
    struct Case {
        int response;
        bool microphoneOn;
        const char* title;
        const char* image;
        const char* logLine;
    };
    // The YES or NO in the log line follows the muted state: switching the microphone on goes with
    // NO, leaving it off goes with YES.
    const Case cases[] = {
        {pf::ui::kAlertFirstButtonReturn, true, "video.mute", "share_mic_n", "[Info] micEnabled:NO."},
        {pf::ui::kAlertSecondButtonReturn, false, "video.unmute", "share_mic_s", "[Info] micEnabled:YES."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        m_view->onWarn(request);
        m_view->onWarn(request); // while the first is open: no second sheet
        drain();
        auto sheet = inCallWindow()->attachedSheet();
        // An ASSERT, because the sheet is dereferenced just below and the test cannot go on
        // without one.
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(m_view->notices().isRecivedMute());
        EXPECT_NE(pf::ui::automation::describe(*sheet).find(localized("alert.nnmuteAudioIndication")),
                  std::string::npos);
        // Cleared after the sheet has opened, so the selector list checked below holds just what
        // the answer caused.
        probe().clearCalls();
        ASSERT_TRUE(pf::ui::automation::answerNextAlert(c.response).ok());
        drain();
        EXPECT_EQ(inCallWindow()->attachedSheet(), nullptr);
        EXPECT_FALSE(m_view->notices().isRecivedMute());
        // The whole list is compared, order included: the microphone is switched first and its
        // state read afterwards, and no other SDK call may slip in.
        EXPECT_EQ(probe().selectors(), (Lines{"enableMic:", "micEnabled"}));
        EXPECT_EQ(probe().lastCall("enableMic:")->arguments, Lines{c.microphoneOn ? "true" : "false"});
        EXPECT_EQ(m_view->muteBtn()->title(), localized(c.title));
        EXPECT_EQ(nameOf(m_view->muteBtn()->image()), c.image);
        // Looks at the last message, so the state must be logged after everything else the answer
        // logs.
        EXPECT_EQ(logs.messages().back(), c.logLine);
    }
}

TEST_F(CallQualityAndEnd, TheHostsMuteAndUnmuteAreShownOnceEach) {
    coretest::LogCapture logs;
    // Puts the view in the unmuted state, with the "mute" title and the hand button hidden. The
    // first step is then a real change and not one the view drops as already shown.
    m_view->muteBtn()->setTitle(localized("video.mute"));
    m_view->handBtn()->setHidden(true);
    struct Step {
        std::int32_t muted;
        const char* notice; // nullptr: dropped, the button already shows it
        Lines log;
    };
    // Any non-zero value means muted. After the 1, the 5 changes nothing, so it gives neither
    // notice nor log line; the second 0 is dropped in the same way after the first.
    const Step steps[] = {
        {1,
         "alert.nospeak",
         {"[Info] 10026 user have been muted by meeting manager.", "[Info] micEnabled:YES."}},
        {5, nullptr, {}},
        {0,
         "alert.speak",
         {"[Info] 10027 user have been unmuted by meeting manager.", "[Info] micEnabled:NO."}},
        {0, nullptr, {}},
    };
    // Marks how much of the log has been looked at, so each step is judged by the lines added
    // since the previous one.
    std::size_t seen = logs.messages().size();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.muted);
        hideNotice();
        m_view->onMicMutedShow(step.muted);
        drain();
        const Lines all = logs.messages();
        Lines fresh;
        // Copies the new messages at Info level and passes over the rest, so lines of other levels
        // cannot upset the exact comparison.
        std::copy_if(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end(), std::back_inserter(fresh),
                     [](const std::string& line) { return line.rfind("[Info] ", 0) == 0; });
        EXPECT_EQ(fresh, step.log);
        seen = all.size();
        EXPECT_EQ(notice(), step.notice ? localized(step.notice) : std::string());
        const bool muted = step.muted != 0;
        EXPECT_EQ(m_view->muteBtn()->title(), localized(muted ? "video.unmute" : "video.mute"));
        // The hand button is there for someone who is muted, so it appears with the mute and goes
        // with the unmute.
        EXPECT_EQ(m_view->handBtn()->isHidden(), !muted);
    }
    // A notice of two seconds.
    m_view->onMicMutedShow(1);
    drain();
    pf::RunLoop::main().advance(1999);
    EXPECT_FALSE(notice().empty());
    pf::RunLoop::main().advance(1);
    EXPECT_TRUE(notice().empty());
}

TEST_F(CallQualityAndEnd, TheCallEndTearsTheMeetingDownAndReturnsAsTheUserSignedIn) {
    struct Case {
        const char* name;
        bool signedIn;
        bool chatInConference;
    };
    const Case cases[] = {{"signed in with chat", true, true},
                          {"a guest with chat", false, true},
                          {"signed in without chat", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case. With a shared one, the "go to home window" line of the
        // first case would still be found in the guest's case.
        coretest::LogCapture logs;
        // From here on, each thing the tear-down must undo is first put into the opposite state.
        // Otherwise a check below could pass on a value that nobody had touched.
        BoolClass::setIsLogin(c.signedIn);
        BoolClass::setIsInMeeting(true);
        BoolClass::setIsIMLogin(true);
        BoolClass::setIsShareScreene(true);
        Parameter::saveParameterWithBool(c.chatInConference, Parameter::chatInConference);
        inCallWindow()->makeKeyAndOrderFront();
        // Home starts hidden, so finding it visible afterwards proves that the call end opened it.
        windowOf(Window::homeWindow)->orderOut();
        windowOf(Window::signalWindow)->orderFront();
        windowOf(Window::localWC)->orderFront();
        for (const auto& panel : std::vector<std::shared_ptr<pf::ui::View>>{
                 m_view->confInfoView(), m_view->inviteBtn(), m_view->menuViewBg(), m_view->messageView(),
                 m_view->changeNameViewBg()})
            panel->setHidden(false);
        // Sets the flag as if an unmute request were open, without putting up a sheet that would
        // then need an answer.
        m_view->notices().setIsRecivedMuteForTesting(true);
        m_view->hsjoinSuccess();
        m_view->hiddenLocal(); // the small video minimised
        m_view->showLocalBtn()->setHidden(true);
        // A non-empty frame, so that the zero rectangle expected later has to come from the
        // tear-down.
        m_view->tiles().remoteList()[0]->view()->setFrame({0, 0, 640, 360});
        toolsFile::startTimer();
        m_chat->calls.clear();
        m_loginPosts.reset();

        m_view->onCallEnd(std::make_shared<KPCallInfo>());
        EXPECT_TRUE(inCallWindow()->isVisible()); // queued on the main queue
        drain();

        EXPECT_FALSE(inCallWindow()->isVisible());
        EXPECT_FALSE(windowOf(Window::signalWindow)->isVisible());
        EXPECT_FALSE(windowOf(Window::localWC)->isVisible());
        for (const auto& panel : std::vector<std::shared_ptr<pf::ui::View>>{
                 m_view->confInfoView(), m_view->inviteBtn(), m_view->menuViewBg(), m_view->messageView(),
                 m_view->changeNameViewBg()})
            EXPECT_TRUE(panel->isHidden()) << panel->identifier();
        // Shown with the panels, then hidden again by video mode, which shows the small video.
        EXPECT_TRUE(m_view->showLocalBtn()->isHidden());
        // Joined with "or", so a single flag left set fails the check and would carry over into
        // the next meeting.
        EXPECT_FALSE(m_view->notices().isRecivedMute() || m_view->chatBadge().isJoinHS() ||
                     m_view->session().isHideLocal() || m_view->notices().isOnHold());
        EXPECT_EQ(m_view->tiles().remoteList()[0]->view()->frame(), pf::ui::Rect(0, 0, 0, 0));
        EXPECT_EQ(m_view->shareBtn()->title(), localized("video.share"));
        EXPECT_FALSE(BoolClass::getIsInMeeting());
        EXPECT_FALSE(BoolClass::getIsShareScreene());
        EXPECT_EQ(toolsFile::meetingTimer, nullptr);

        const Lines lines = logs.messages();
        // Matches whole messages, level prefix included, wherever they stand in the log; their
        // order is not checked.
        auto logged = [&](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_EQ(windowOf(Window::homeWindow)->isVisible(), c.signedIn);
        EXPECT_EQ(windowOf(Window::homeWindow)->isKeyWindow(), c.signedIn);
        // The two ways back exclude each other: a signed-in user gets the home window and no login
        // request, a guest gets one request and no home window.
        EXPECT_EQ(m_loginPosts.posts(), c.signedIn ? 0 : 1);
        EXPECT_EQ(logged("[Info] 10037 leave meeting go to home window"), c.signedIn);
        EXPECT_EQ(logged("[Info] 10038 leave meeting go to login window"), !c.signedIn);

        // The stored chat goes only when chat is in use, and the log holds its size alone.
        Lines chatCalls = {"removeListener", "resetChatWindow"};
        // With chat in use, three more calls must follow in exactly this order. The stores are
        // emptied and the call end is announced before the logout.
        if (c.chatInConference)
            chatCalls.insert(chatCalls.end(), {"purgeLocalStores", "notifyCallEnd", "logout"});
        EXPECT_EQ(m_chat->calls, chatCalls);
        EXPECT_EQ(logged("[Info] chat stores emptied: 3 messages, 2 member mappings"), c.chatInConference);
        // The flag was set to true above. It is cleared together with the chat logout, so in the
        // case without chat it must still be true.
        EXPECT_EQ(BoolClass::getIMLoggedState(), !c.chatInConference);
    }
}

// Nothing of the meeting that ended is left for the next one: no tile names anyone or carries a
// mark, the content tile neither, the engine renders into the nine tiles again (the small-video
// window had taken them while content showed), and the tool bar's count is gone.
TEST_F(CallQualityAndEnd, TheCallEndLeavesNoTileNamingAnyoneOfTheMeeting) {
    auto& tiles = m_view->tiles();
    // Gives the bare pointer that a site carries as its window handle. The tile list keeps
    // ownership of the view.
    auto tileView = [&](std::size_t i) { return tiles.remoteList()[i]->videoView().get(); };
    // Builds the handles in tile order, separated by commas, in the form the recorded call uses
    // for its argument, so the two can be compared as text.
    std::string nineTiles;
    for (std::size_t i = 0; i < tiles.remoteArr().size(); ++i)
        nineTiles += (i ? "," : "") + incalltest::handleText(tiles.remoteArr()[i]);
    auto layout = std::make_shared<KPLayoutIndication>();
    layout->speaker_index = 1;
    layout->sites = {incalltest::site(tileView(0), "Alice"), incalltest::site(tileView(1), "Bob", true),
                     incalltest::site(tileView(2), "Carol", false, true)};
    m_view->onLayoutIndication(layout);
    m_view->onParticipant(4);
    auto content = std::make_shared<KPContentInfo>();
    content->status = 1;
    content->type = 2;
    content->enabled = true;
    content->dir = 1;
    content->senderName = "Alice";
    m_view->onContent(content);
    drain();
    // Makes sure the names and the count really arrived. Without this, the checks for emptiness at
    // the end would pass even if nothing had ever been shown.
    ASSERT_EQ(tiles.remoteList()[1]->userName()->stringValue(), "Bob");
    ASSERT_FALSE(tiles.contentWindow()->userName()->stringValue().empty());
    ASSERT_EQ(m_view->meetingBtn()->title(), localized("video.meetingmanagement") + "(4)");
    // The addresses of nine local integers serve as handles that differ from all the tiles.
    // Binding the engine to them imitates the small-video window holding the pictures.
    int elsewhere[9] = {};
    std::vector<void*> others;
    for (int& view : elsewhere)
        others.push_back(&view);
    kpsdk::shared().getKPEngine()->setRemoteVideoWindow(others.data(), 9);
    // Forgets the binding made just above, so that lastCall() below can find only one made by the
    // call end.
    probe().clearCalls();

    m_view->onCallEnd(std::make_shared<KPCallInfo>());
    drain();

    // Goes through the whole tile list and not just the three tiles that had names.
    for (std::size_t i = 0; i < tiles.remoteList().size(); ++i) {
        SCOPED_TRACE(i);
        const auto& tile = *tiles.remoteList()[i];
        EXPECT_EQ(tile.userName()->stringValue(), "");
        EXPECT_TRUE(tile.userName()->isHidden());
        EXPECT_TRUE(tile.muteBg()->isHidden());
        EXPECT_EQ(tile.videoView()->layer()->borderColor(), pf::ui::Color::black()); // no speaker mark
    }
    EXPECT_EQ(tiles.contentWindow()->userName()->stringValue(), "");
    EXPECT_TRUE(tiles.contentWindow()->muteBg()->isHidden());
    EXPECT_TRUE(tiles.siteInfoArr().empty());
    auto bound = probe().lastCall("setRemoteVideoWindow:andSize:");
    // lastCall() is empty when no such call was recorded, so this guards the access on the next
    // line.
    ASSERT_TRUE(bound.has_value());
    EXPECT_EQ(bound->arguments, (Lines{nineTiles, "9"}));
    // The bare title, without the "(4)" it carried during the meeting.
    EXPECT_EQ(m_view->meetingBtn()->title(), localized("video.meetingmanagement"));
}

} // namespace

// The in-call view's call start, modes, device state and titles, and its helpers (notice hides,
// chat badge and message preview, tool-bar hiding), with the program's SDK facade over the
// recording stand-in, a fake small-video window and a fake meeting chat, on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Image.h"
#include "tests/app/video/InCallFixture.h"

namespace {

using incalltest::Lines;
using incalltest::Window;

// Takes the place of the small-video window. As a window controller it can be handed out by the
// window centre, and as the seam it receives what the in-call view tells the small video. The
// local calls are written down as text in order of arrival, while the layout, site and page
// callbacks are ignored.
class FakeSmallVideo : public pf::ui::WindowController, public SmallVideoWindowSeam {
public:
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication>) override {}
    void onLayoutSiteIndication(std::shared_ptr<KPSite>) override {}
    void onPageInfo(std::shared_ptr<KPPageInfo>) override {}
    void setLocalVideo() override { calls.push_back("setLocalVideo"); }
    void setLocalName(const std::string& name) override { calls.push_back("setLocalName " + name); }
    void localMute(bool muted) override { calls.push_back(muted ? "localMute true" : "localMute false"); }
    // Grows until a test clears it, so a test that compares the whole list clears it first.
    Lines calls;
};

ChatMessagePreview message(const std::string& name, const std::string& content) {
    return ChatMessagePreview{name, content};
}

// Builds on the in-call fixture and keeps hold of both fakes, so a test can drive the view and
// then read what reached the chat or the small video.
class CallStartTest : public incalltest::InCallTest {
protected:
    void SetUp() override {
        InCallTest::SetUp();
        m_chat = useRecordingChat();
        (void)windowCenter::shared().registerFactory(Window::localWC, [this] {
            // The controller is made when the window centre asks for it, and the member keeps it
            // for the tests. Until then m_small is null.
            m_small = std::make_shared<FakeSmallVideo>();
            m_small->setWindow(pf::ui::Window::create({900, 500, 240, 135}));
            return m_small;
        });
        probe().clearCalls();
        m_view = shownInMeeting();
        (void)windowCenter::shared().getLocalWC();
        // The request for the window just above guarantees that m_small is set by now. What the
        // view sent while coming up is dropped, both here and in the SDK recording.
        m_small->calls.clear();
        probe().clearCalls();
    }
    // The call start rotates the process log and points the standard streams at it: the test's
    // own output comes back afterwards.
    void startCall() {
        coretest::StandardStreamsGuard streams;
        // Despite its name, setTimer() is the whole call start: besides the duration timer it sets
        // the controls, registers the chat listener and asks for the first layout.
        m_view->setTimer();
    }
    // A missing view counts as not shown, so callers need no null check of their own.
    static bool shown(const std::shared_ptr<pf::ui::View>& view) { return view && !view->isHidden(); }
    // The pointer enters the view from another window (`entered`), or leaves it again.
    void pointerFromOtherWindow(bool entered) {
        pf::ui::Event event;
        event.type = entered ? pf::ui::EventType::mouseEntered : pf::ui::EventType::mouseExited;
        // The event carries a window other than the in-call one, which is how the view meets a
        // pointer that crosses over from elsewhere.
        event.window = m_other;
        if (entered)
            m_view->mouseEntered(event);
        else
            m_view->mouseExited(event);
        // Confirms that the view took the event. A failure here ends only this helper, not the
        // calling test.
        ASSERT_EQ(m_view->toolbar().isCanMove(), entered);
    }

    std::shared_ptr<incalltest::RecordingChat> m_chat;
    std::shared_ptr<FakeSmallVideo> m_small;
    std::shared_ptr<VideoHomeViewController> m_view;
    std::shared_ptr<pf::ui::Window> m_other = pf::ui::Window::create({0, 0, 200, 100});
};

TEST_F(CallStartTest, CallStartShowsTheControlsTheSettingsAllowAndNothingWhileOnHold) {
    struct Case {
        bool audioSwitch, rename, management, camera;
    };
    // One view runs through all the rows, so the controls must come back as well as go: each of
    // the four settings is on, then off, then on again in a later row.
    const Case cases[] = {{true, true, true, true},
                          {false, false, false, false},
                          {true, false, true, false},
                          {false, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.audioSwitch) + std::to_string(c.rename) + std::to_string(c.management) +
                     std::to_string(c.camera));
        Parameter::saveParameterWithBool(c.audioSwitch, Parameter::switchingToAudioConference);
        Parameter::saveParameterWithBool(c.rename, Parameter::sitenameIsChangeable);
        Parameter::saveParameterWithBool(c.management, Parameter::confManagementWeb);
        Parameter::saveParameterWithBool(c.camera, Parameter::cameraEnabled);
        // Cleared for each row, or an enableCamera: from an earlier row would still be found by
        // lastCall().
        probe().clearCalls();
        startCall();
        EXPECT_EQ(shown(m_view->switchAudioBtn()), c.audioSwitch);
        EXPECT_EQ(shown(m_view->changeNameBtn()), c.rename);
        EXPECT_EQ(shown(m_view->meetingBtn()), c.management);
        EXPECT_EQ(shown(m_view->cameraBtn()), c.camera);
        EXPECT_EQ(shown(m_view->cameraDevicesBtn()), c.camera);
        // With the camera not allowed, hiding its buttons is not enough: the engine is told too.
        // With the camera allowed, no such call is made.
        EXPECT_EQ(probe().lastCall("enableCamera:").has_value(), !c.camera);
    }
    // On hold the call start does nothing at all.
    m_view->setOnHoldMode(true);
    probe().clearCalls();
    Parameter::saveParameterWithBool(false, Parameter::cameraEnabled);
    startCall();
    // The last row left the camera button showing. The setting now forbids the camera, so a call
    // start that ran would hide the button; that it still shows proves the early return.
    EXPECT_TRUE(shown(m_view->cameraBtn()));
    EXPECT_FALSE(probe().lastCall("enableCamera:").has_value());
    EXPECT_FALSE(probe().lastCall("setLayout:").has_value());
}

TEST_F(CallStartTest, CallStartListensToTheChatAsksTheFirstLayoutAndCountsTheDuration) {
    coretest::LogCapture logs;
    // Starts from a stopped timer, so the count below begins with this call start.
    toolsFile::stopTimer();
    // Shows the recording badge and its dot beforehand, so the blinking can be watched below.
    m_view->recordView()->setHidden(false);
    m_view->recordImg()->setHidden(false);
    startCall();
    ASSERT_EQ(m_chat->listeners.size(), 1u);
    // The chat holds its listener weakly, hence the lock(). The cast turns the view into its
    // listener base, so both sides compare as the same kind of pointer.
    EXPECT_EQ(m_chat->listeners[0].lock().get(), static_cast<ChatMessageListener*>(m_view.get()));
    auto layout = probe().lastCall("setLayout:");
    ASSERT_TRUE(layout.has_value());
    // The expected request is built here and compared through its description, so a change in any
    // field that the description prints is noticed as well.
    auto expected = std::make_shared<KPLayoutRequest>();
    expected->max_type = 502;
    EXPECT_EQ(layout->arguments, Lines{expected->description()});
    EXPECT_EQ(m_small->calls.back(), "setLocalName " + kpsdk::shared().kp_getDisplayName());
    auto lines = logs.messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Info] 10016 Timer start"), lines.end());

    // The timer ticked once before the label's block was set: the label first reads 2 seconds.
    EXPECT_EQ(m_view->timerLb()->stringValue(), "");
    advance(999);
    EXPECT_EQ(m_view->timerLb()->stringValue(), "");
    advance(1);
    // The count is 1 at the start and 2 after the first second, which is the first value the label
    // gets to show.
    EXPECT_EQ(m_view->timerLb()->stringValue(), "00:00:02");
    EXPECT_TRUE(m_view->recordImg()->isHidden()); // the dot blinks while the badge shows
    advance(1000);
    EXPECT_EQ(m_view->timerLb()->stringValue(), "00:00:03");
    EXPECT_FALSE(m_view->recordImg()->isHidden());
    // With the badge hidden the blinking stops. The dot was visible at 3 seconds and would have
    // gone out at 4, but stays as it was.
    m_view->recordView()->setHidden(true);
    advance(1000);
    EXPECT_FALSE(m_view->recordImg()->isHidden());
    advance(3600 * 1000);
    // The count stood at 4, and 3600 more seconds make 3604, which is one hour and four seconds.
    EXPECT_EQ(m_view->timerLb()->stringValue(), "01:00:04");
}

TEST_F(CallStartTest, ModesSwitchTheControlsTheSmallVideoAndTheRememberedChoice) {
    // The camera is allowed and sharing is not, so after the return to video mode the camera
    // button must show and the share button must stay away.
    Parameter::saveParameterWithBool(true, Parameter::cameraEnabled);
    Parameter::saveParameterWithBool(false, Parameter::screenShareEnabled);
    // The chat button depends on this flag as well as on the mode, so the test first makes sure
    // that it starts unset.
    ASSERT_FALSE(m_view->chatBadge().isJoinHS());
    m_view->enterAudioMode();
    EXPECT_TRUE(shown(m_view->audioViewBg()));
    // The mode is also stored as the user's choice for joining: audio mode saves false, and video
    // mode saves true again below.
    EXPECT_FALSE(Parameter::getParameterWithBool(Parameter::joinConferenceWithVideo));
    EXPECT_EQ(probe().lastCall("setVideoActive:")->arguments, Lines{"0"});
    for (const auto& hidden : {m_view->cameraBtn(), m_view->cameraDevicesBtn(), m_view->shareBtn(),
                               m_view->videoLayoutBtn(), m_view->chatBtn()})
        EXPECT_FALSE(shown(hidden)) << hidden->identifier();
    EXPECT_EQ(m_view->switchAudioBtn()->title(), localized("video.exitAudioTitle"));
    EXPECT_FALSE(m_small->window()->isVisible());

    // Marks the chat as joined, which is what lets video mode bring back the chat button.
    m_view->hsjoinSuccess();
    m_view->enterVideoMode();
    EXPECT_FALSE(shown(m_view->audioViewBg()));
    EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::joinConferenceWithVideo));
    EXPECT_TRUE(shown(m_view->cameraBtn()));
    EXPECT_FALSE(shown(m_view->shareBtn()));
    EXPECT_TRUE(shown(m_view->videoLayoutBtn()));
    EXPECT_TRUE(shown(m_view->chatBtn()));
    EXPECT_FALSE(shown(m_view->showLocalBtn()));
    EXPECT_EQ(m_view->switchAudioBtn()->title(), localized("video.changeMode"));
    EXPECT_TRUE(m_small->window()->isVisible());
    // The small window is given the local picture when it comes back, not merely shown again.
    EXPECT_EQ(m_small->calls.back(), "setLocalVideo");

    // A minimised small video stays out.
    m_view->hiddenLocal();
    m_view->enterVideoMode();
    EXPECT_FALSE(m_small->window()->isVisible());
    EXPECT_TRUE(shown(m_view->showLocalBtn()));

    // A refused video mode stops half way: no audio background, no video controls.
    m_view->toolbar().buttonMethod(m_view->showLocalBtn().get()); // the small video brought back
    m_view->enterAudioMode();
    // Emptied after the switch to audio, so the empty list expected at the end speaks for the
    // refused attempt alone.
    m_small->calls.clear();
    // Makes the SDK answer the next video request with 5, which the view takes as a refusal.
    probe().programResult("setVideoActive:", 5);
    m_view->enterVideoMode();
    EXPECT_FALSE(shown(m_view->audioViewBg()));
    EXPECT_FALSE(shown(m_view->cameraBtn()));
    EXPECT_FALSE(shown(m_view->videoLayoutBtn()));
    EXPECT_FALSE(m_small->window()->isVisible());
    // Nothing at all reached the small video: the view gives up before it gets that far.
    EXPECT_EQ(m_small->calls, Lines{});
}

// What the engine reports against what the microphone and camera buttons show: the host's mute
// wins over the microphone's switch.
struct DeviceStateCase {
    // These three are the answers the engine is made to give. The strings after them are the
    // titles and pictures the buttons must then show.
    bool remoteMuted, micOn, cameraOn;
    const char *muteTitle, *muteImage, *cameraTitle, *cameraImage;
};
// In the first row the microphone is on, yet the button reads as muted because of the host. The
// last row looks the same for the other reason, the microphone's own switch. A title names what a
// click would do, so a running camera reads "video.stopvideo".
const DeviceStateCase kDeviceStateCases[] = {
    {true, true, true, "video.unmute", "share_mic_s", "video.stopvideo", "share_camera_n"},
    {false, true, false, "video.mute", "share_mic_n", "video.openvideo", "share_camera_s"},
    {false, false, true, "video.unmute", "share_mic_s", "video.stopvideo", "share_camera_n"},
};

TEST_F(CallStartTest, DeviceStateShowsTheHostsMuteOverTheMicrophonesSwitch) {
    for (const DeviceStateCase& c : kDeviceStateCases) {
        SCOPED_TRACE(c.muteTitle + std::string(" ") + c.cameraTitle);
        probe().programResult("remoteMuted", c.remoteMuted);
        probe().programResult("micEnabled", c.micOn);
        probe().programResult("cameraEnabled", c.cameraOn);
        // Cleared for each row, as the comparison below expects exactly one call from
        // getUserSet().
        m_small->calls.clear();
        m_view->getUserSet();
        EXPECT_EQ(m_view->muteBtn()->title(), localized(c.muteTitle));
        // Compares the image objects themselves and not their names, so it relies on named()
        // returning the same object for the same name.
        EXPECT_EQ(m_view->muteBtn()->image(), pf::ui::Image::named(c.muteImage));
        EXPECT_EQ(m_view->cameraBtn()->title(), localized(c.cameraTitle));
        EXPECT_EQ(m_view->cameraBtn()->image(), pf::ui::Image::named(c.cameraImage));
        // The small video must agree with the button: whenever the title offers to unmute, it is
        // told true, whether the host or the switch is the cause.
        EXPECT_EQ(m_small->calls, Lines{std::string("localMute ") +
                                        (c.muteTitle == std::string("video.unmute") ? "true" : "false")});
    }
}

TEST_F(CallStartTest, ALanguageChangeRetitlesWithTheDeviceStatesAndAPlainChatTitle) {
    // An unread count puts a number into the title, which gives the language change something to
    // remove.
    m_chat->unread = 3;
    m_view->onMessageReciveData(message("Ann", "hi"));
    EXPECT_EQ(m_view->chatBtn()->title(), localized("video.chat") + "（3）");
    probe().programResult("micEnabled", 0);
    probe().programResult("cameraEnabled", 0);
    // The language is set before the notification goes out, because the view fetches its texts
    // again while handling it.
    LanguageTool::setUserlanguage("zh-Hans");
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
    EXPECT_EQ(m_view->chatBtn()->title(), localized("video.chat"));
    // The literal texts prove that the language really changed. localized() alone would also agree
    // if both sides had stayed in the old one.
    EXPECT_EQ(m_view->chatBtn()->title(), "聊天");
    EXPECT_EQ(m_view->muteBtn()->title(), "解除静音");
    EXPECT_EQ(m_view->cameraBtn()->title(), "开启视频");
    EXPECT_EQ(m_view->shareBtn()->title(), "共享");
}

// After a language change the microphone and camera buttons' titles and pictures say the same
// thing, and say what the engine reports, whatever the buttons showed before.
TEST_F(CallStartTest, ALanguageChangeShowsTitleAndPictureFromOneReadingOfTheEngine) {
    // Taken in turn, so that each of the three rounds switches to a language other than the one
    // before: zh-Hans, en, zh-Hans.
    const char* languages[] = {"zh-Hans", "en"};
    int turn = 0;
    for (const DeviceStateCase& c : kDeviceStateCases) {
        SCOPED_TRACE(c.muteTitle + std::string(" ") + c.cameraTitle);
        // The buttons show the opposite of what the engine is about to report.
        probe().programResult("remoteMuted", 0);
        // Works back from the expected picture. Where the row will end with share_mic_s, the
        // microphone starts on, so the button first shows share_mic_n and has to change.
        probe().programResult("micEnabled", c.muteImage == std::string("share_mic_s"));
        probe().programResult("cameraEnabled", !c.cameraOn);
        // Applies the opposite state to the buttons. The new engine answers set below are left for
        // the language change alone to pick up.
        m_view->getUserSet();
        probe().programResult("remoteMuted", c.remoteMuted);
        probe().programResult("micEnabled", c.micOn);
        probe().programResult("cameraEnabled", c.cameraOn);
        LanguageTool::setUserlanguage(languages[turn++ % 2]);
        pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
        EXPECT_EQ(m_view->muteBtn()->title(), localized(c.muteTitle));
        EXPECT_EQ(m_view->muteBtn()->image(), pf::ui::Image::named(c.muteImage));
        EXPECT_EQ(m_view->cameraBtn()->title(), localized(c.cameraTitle));
        EXPECT_EQ(m_view->cameraBtn()->image(), pf::ui::Image::named(c.cameraImage));
    }
}

TEST_F(CallStartTest, NoticeHidesAreNeverCancelledSoTheFirstOneHidesALaterNotice) {
    m_view->hud()->setHidden(false);
    m_view->notices().persendMethod(10);
    advance(5000);
    m_view->hud()->setHidden(false); // a second notice for 10 s
    // This second hide falls due at 15 seconds. The one asked for first is still pending and comes
    // at 10.
    m_view->notices().persendMethod(10);
    advance(4999);
    EXPECT_TRUE(shown(m_view->hud()));
    advance(1);
    EXPECT_FALSE(shown(m_view->hud())); // at t = 10, by the first
}

TEST_F(CallStartTest, AMessageShowsTheUnreadCountAndAThreeSecondPreview) {
    StringClass::saveGroupID("grp-1");
    // Both bars start hidden, so that the message has to bring them back.
    m_view->buttomViewBg()->setHidden(true);
    m_view->topViewBg()->setHidden(true);
    m_chat->unread = 3;
    m_view->onMessageReciveData(message("Ann", "hello"));
    // The unread count is asked for the group stored above and not for all chats together.
    EXPECT_EQ(m_chat->askedFor, "grp-1");
    EXPECT_TRUE(shown(m_view->buttomViewBg()));
    EXPECT_TRUE(shown(m_view->topViewBg()));
    EXPECT_TRUE(shown(m_view->msgCount()));
    auto runs = m_view->chatBtn()->attributedTitle().runs();
    // The title has two runs, the label and the count, so that the count can have a colour of its
    // own. title() still returns them joined, as checked below.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].attributes.foregroundColor, pf::ui::Color::rgb(1, 1, 1, 1));
    EXPECT_EQ(runs[1].attributes.foregroundColor, pf::ui::Color::rgb(1, 149.0 / 255, 0, 1));
    EXPECT_EQ(m_view->chatBtn()->title(), localized("video.chat") + "（3）");
    ASSERT_NE(m_chat->preview, nullptr);
    // The view adds the full-width colon to the sender's name; the message itself came with a
    // plain "Ann".
    EXPECT_EQ(m_chat->preview->name->stringValue(), "Ann：");
    EXPECT_EQ(m_chat->preview->text->stringValue(), "hello");
    EXPECT_TRUE(m_view->chatBadge().popover()->isShown());
    EXPECT_EQ(m_view->chatBadge().popover()->positioningView(), m_view->moreBtn());

    // A second message 2 s later re-opens it; the first one's timer closes it at t = 3.
    advance(2000);
    // With nothing unread, the badge goes and the title loses its number, but the preview opens
    // all the same: it depends on the message and not on the count.
    m_chat->unread = 0;
    m_view->onMessageReciveData(message("Bob", "again"));
    EXPECT_FALSE(shown(m_view->msgCount()));
    EXPECT_EQ(m_view->chatBtn()->title(), localized("video.chat"));
    EXPECT_TRUE(m_view->chatBadge().popover()->isShown());
    // 2000 and 999 make 2999 ms since the first message. One more millisecond closes the preview,
    // although the second message has been up for just one second.
    advance(999);
    EXPECT_TRUE(m_view->chatBadge().popover()->isShown());
    advance(1);
    EXPECT_FALSE(m_view->chatBadge().popover()->isShown());
}

// The preview draws in the light appearance whatever the system's, as the chat's own popovers
// do; a person inspecting it sees it.
TEST_F(CallStartTest, ThePreviewPopoverDrawsInTheAquaAppearance) {
    StringClass::saveGroupID("grp-1");
    const auto& popover = m_view->chatBadge().popover();
    // The appearance is already set before the popover has ever been shown.
    EXPECT_EQ(popover->appearanceName(), "NSAppearanceNameAqua");
    m_view->onMessageReciveData(message("Ann", "hello"));
    ASSERT_TRUE(popover->isShown());
    ASSERT_NE(m_chat->preview, nullptr);
    // Inspects the view inside the popover and not the popover itself, so the appearance has to
    // reach what is drawn.
    const std::string inspected = pf::ui::automation::inspect(*m_chat->preview->view());
    EXPECT_NE(inspected.find("  appearance: NSAppearanceNameAqua\n"), std::string::npos) << inspected;
}

TEST_F(CallStartTest, ThePreviewIsSizedByTheMeasuredTextUpToItsLimit) {
    // The display's metric at 14 points: 7 points per character.
    struct Case {
        std::size_t characters; // name, full-width colon and text together
        double width, textConstraint;
    };
    // The text is measured, capped at 200 points and given 25 more for the popover. So 17
    // characters make 119 and a width of 144, and 28 make 196 and 221. At 29 the measure is 203,
    // which is cut to 200 and gives 225, the same as for 43.
    const Case cases[] = {{17, 144, 119 - 28}, {28, 221, 196 - 28}, {29, 225, 200 - 28}, {43, 225, 200 - 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        // "Ann" and the colon account for four characters, so the filler supplies the rest: 13 of
        // them in the first row.
        m_view->onMessageReciveData(message("Ann", std::string(c.characters - 4, 'x')));
        EXPECT_EQ(m_view->chatBadge().popover()->contentSize(), (pf::ui::Size{c.width, 44}));
        EXPECT_DOUBLE_EQ(m_chat->preview->nameWidth->constant(), 28); // "Ann："
        // The name keeps its full 28 points and the text gets what remains, so a long message is
        // cut short and never the sender.
        EXPECT_DOUBLE_EQ(m_chat->preview->textWidth->constant(), c.textConstraint);
    }
}

TEST_F(CallStartTest, WhileTheChatWindowIsOpenAMessageChangesNothing) {
    // Marks the chat window as open; the user is reading the messages there already.
    m_view->chatBadge().setIsVisible(true);
    // A count that would change both the title and the badge if the message were handled as usual.
    m_chat->unread = 4;
    const std::string before = m_view->chatBtn()->title();
    // Remembers the badge as it is instead of expecting it hidden, since the rule is that nothing
    // changes.
    const bool badge = shown(m_view->msgCount());
    m_view->onMessageReciveData(message("Ann", "hello"));
    EXPECT_EQ(m_view->chatBtn()->title(), before);
    EXPECT_EQ(shown(m_view->msgCount()), badge);
    EXPECT_FALSE(m_view->chatBadge().popover()->isShown());
    EXPECT_EQ(m_chat->askedFor, "");
}

TEST_F(CallStartTest, HidingTheToolBarsWaitsForAnOpenDeviceListOrAMovingPointer) {
    // Opens the preview first, because hiding the bars also closes it, and a blocked hide must
    // leave both alone.
    m_view->onMessageReciveData(message("Ann", "hello"));
    ASSERT_TRUE(m_view->chatBadge().popover()->isShown());
    // One obstacle at a time: 0 is the open microphone list, 1 the open camera list, 2 the pointer
    // inside the view. In round 1, for example, the microphone list is hidden, the camera list
    // shows and the pointer is out.
    for (int blocker = 0; blocker < 3; ++blocker) {
        SCOPED_TRACE(blocker);
        m_view->buttomViewBg()->setHidden(false);
        m_view->micDevicesView()->setHidden(blocker != 0);
        m_view->cameraDevicesView()->setHidden(blocker != 1);
        pointerFromOtherWindow(blocker == 2);
        // The request is dropped while something is in the way, so the bars and the preview must
        // both still be there.
        m_view->toolbar().hiddenTool();
        EXPECT_TRUE(shown(m_view->buttomViewBg()));
        EXPECT_TRUE(m_view->chatBadge().popover()->isShown());
    }
    // The last round left the pointer inside the view. Once it has gone and both lists are closed,
    // nothing holds the bars any longer.
    pointerFromOtherWindow(false);
    m_view->cameraDevicesView()->setHidden(true);
    m_view->toolbar().hiddenTool();
    EXPECT_FALSE(shown(m_view->buttomViewBg()));
    // The preview hangs on a button of the view, so it goes together with the bars.
    EXPECT_FALSE(m_view->chatBadge().popover()->isShown());
}

} // namespace

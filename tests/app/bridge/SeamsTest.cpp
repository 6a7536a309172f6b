// The seams through which the core and the bridge reach windows of the areas above them: with
// nobody registered, a call through a seam writes one log line naming its caller and the seam,
// makes no window and does nothing; a window registered of another class is refused the same
// way; a registered window or handler is found and reached.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/ConnectingWindowSeam.h"
#include "app/bridge/IncomingCallWindowSeam.h"
#include "app/bridge/MeetingPasswordSeam.h"
#include "app/bridge/P2pConnectingWindowSeam.h"
#include "app/bridge/PromptWindowSeam.h"
#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/bridge/StatusOverlaySeam.h"
#include "app/core/GuestJoinWindowSeam.h"
#include "app/core/HomeWindowSeam.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/Seam.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/app/bridge/NullChatServices.h"
#include "tests/app/core/FakeInCallView.h"

namespace {

using Window = windowCenter::Window;
using Lines = std::vector<std::string>;

// One fake per seam, each noting the call it got.
std::vector<std::string> g_calls;

// Notes a call as the flag and the text, with "-" where no text was given, so startMusic(false,
// std::nullopt) becomes "startMusic false -". The players and views this fake and the ones below
// hand back are null, because the cases read only what g_calls holds.
class FakeConnecting : public pf::ui::WindowController, public ConnectingWindowSeam {
public:
    void startMusic(bool start, const std::optional<std::string>& text) override {
        g_calls.push_back("startMusic " + std::string(start ? "true " : "false ") + text.value_or("-"));
    }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return nullptr; }
};
class FakeP2pConnecting : public pf::ui::WindowController, public P2pConnectingWindowSeam {
public:
    std::shared_ptr<pf::ui::View> localVideo() const override { return nullptr; }
    std::shared_ptr<pf::ui::TextField> inviteName() const override { return nullptr; }
    std::shared_ptr<pf::ui::ImageView> headImg() const override { return nullptr; }
    // The getter itself is the noted call here, since this seam has no action to call. It can
    // write from a const method because g_calls sits outside the object.
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override {
        g_calls.push_back("p2p musicPlayer");
        return nullptr;
    }
};
class FakeIncomingCall : public pf::ui::WindowController, public IncomingCallWindowSeam {
public:
    // Only the arrival of the call is noted. The argument is ignored, so the case can pass an
    // empty KPCallInfo.
    void setCallInfo(std::shared_ptr<KPCallInfo>) override { g_calls.push_back("setCallInfo"); }
    std::shared_ptr<pf::ui::ImageView> headImg() const override { return nullptr; }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return nullptr; }
};
class FakeSmallVideo : public pf::ui::WindowController, public SmallVideoWindowSeam {
public:
    // The indications do nothing and note nothing. A case that reached one of them in place of
    // setLocalName would leave g_calls empty and fail the comparison.
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication>) override {}
    void onLayoutSiteIndication(std::shared_ptr<KPSite>) override {}
    void onPageInfo(std::shared_ptr<KPPageInfo>) override {}
    void setLocalVideo() override { g_calls.push_back("setLocalVideo"); }
    void setLocalName(const std::string& name) override { g_calls.push_back("setLocalName " + name); }
};
class FakePrompt : public pf::ui::WindowController, public PromptWindowSeam {
public:
    void changeLanguage() override { g_calls.push_back("prompt changeLanguage"); }
};
class FakePassword : public pf::ui::WindowController, public MeetingPasswordSeam {
public:
    void setConfInfo(const std::string& number, const std::string& name) override {
        g_calls.push_back("setConfInfo " + number + " " + name);
    }
};
// The mode is written as its number, because the expected text is a plain string:
// joinMeetingTypes::join with "123*888" becomes "setJoinMeetingMode 1 123*888".
class FakeJoinDialog : public pf::ui::WindowController, public JoinDialogSeam {
public:
    void setJoinMeetingMode(joinMeetingTypes type, const std::string& number) override {
        g_calls.push_back("setJoinMeetingMode " + std::to_string(static_cast<int>(type)) + " " + number);
    }
};
class FakeGuestJoin : public pf::ui::WindowController, public GuestJoinWindowSeam {
public:
    void setInfo(const std::map<std::string, std::string>& query) override {
        // at() throws when the map has no "confid", so a caller that drops the key fails the test
        // instead of noting an empty value.
        g_calls.push_back("setInfo " + query.at("confid"));
    }
};
// A view controller, unlike the window controllers above: the home seam is looked up on the
// content of its window, so this fake has to be placed with windowWithContent and not with
// controllerOf.
class FakeHomeView : public pf::ui::ViewController, public HomeWindowSeam {
public:
    void logOut() override { g_calls.push_back("logOut"); }
};
// Belongs to no window. It is registered directly as the handler of its seam, as are the prompt
// maker and the chat fake below.
class FakeOverlay : public StatusOverlaySeam {
public:
    void showNotice(const std::string& text, StatusNoticeMode) override {
        g_calls.push_back("notice " + text);
    }
    void show(const std::string&) override {}
    void hide() override {}
};
class FakePromptMaker : public PromptWindowMaker {
public:
    // Notes the category by number and makes no window. The null result is fine for the case
    // below, which discards it.
    std::shared_ptr<pf::ui::WindowController> makePrompt(PromptCategory category,
                                                         const std::string&) override {
        g_calls.push_back("makePrompt " + std::to_string(static_cast<int>(category)));
        return nullptr;
    }
};
// Overrides the one method its case calls and takes the rest of the chat interface from
// NullChatServices.
class FakeChat : public bridgetest::NullChatServices {
public:
    void notifyCallEnd() override { g_calls.push_back("notifyCallEnd"); }
};

// A window controller of `T` with a plain window.
template <class T> std::shared_ptr<pf::ui::WindowController> controllerOf() {
    // For seams that the window controller itself implements. `T` needs a default constructor, and
    // the result is returned as the base class, so the lookup has to find the seam interface from
    // the object and not from its static type.
    auto controller = std::make_shared<T>();
    controller->setWindow(pf::ui::Window::create());
    return controller;
}

// A plain window whose content view controller is a `T`.
template <class T> std::shared_ptr<pf::ui::WindowController> windowWithContent() {
    // For seams that the content implements: the controller is a plain one and only the view
    // controller inside it is a `T`. Looking such a window up with seam::controller would not find
    // the seam, which is why its cases use seam::content.
    auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
    controller->setContentViewController(std::shared_ptr<T>(new T()));
    return controller;
}

// One row of the table that both loops below walk. The same `call` runs once with nothing
// registered, against missingLine, and once after registerFake, against reached, so a new seam
// needs just one new row to get both checks.
struct SeamCase {
    const char* seam;
    std::function<void()> registerFake; // as the seam's area would
    std::function<void()> call;         // as a lower area calls it
    const char* missingLine;            // the one log line when nobody registered
    const char* reached;                // what the fake notes
};

// Builds a fresh table on each call. Building it registers nothing, because the registrations are
// stored as functions and run only when a test calls registerFake. The rows come in two kinds:
// windows, which go through a windowCenter factory, and handlers, which are registered by type and
// whose missing line ends in "nothing registered".
std::vector<SeamCase> allSeams() {
    auto window = [](Window which, std::function<std::shared_ptr<pf::ui::WindowController>()> make) {
        // Captures by value, because the returned function runs long after `window` has returned.
        // ASSERT_TRUE needs a function returning void and leaves only this lambda, so after a
        // failed registration the test goes on and the case's own comparison fails as well.
        return [which, make] { ASSERT_TRUE(windowCenter::shared().registerFactory(which, make).ok()); };
    };
    return {
        {"InCallViewSeam",
         window(Window::videoHomeWindow,
                [] {
                    // Written out by hand because FakeInCallView is made by its own create() with
                    // a step log, while windowWithContent can only default-construct its view.
                    auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
                    controller->setContentViewController(
                        coretest::FakeInCallView::create(std::make_shared<coretest::StepLog>()));
                    return controller;
                }),
         [] {
             // A reached fake is recognised by its null audioViewBg(). A view that returned
             // something else would be noted as "?", which does not match the expected text. With
             // nobody registered the lookup gives a null result and the body is skipped, and the
             // other cases guard their calls in the same way.
             if (auto view = seam::content<InCallViewSeam>(Window::videoHomeWindow, "caller"))
                 g_calls.push_back(view->audioViewBg() == nullptr ? "in-call view" : "?");
         },
         "caller: no in-call view: window videoHomeWindow is not available in this build", "in-call view"},
        {"HomeWindowSeam", window(Window::homeWindow, windowWithContent<FakeHomeView>),
         [] {
             if (auto home = seam::content<HomeWindowSeam>(Window::homeWindow, "caller")) home->logOut();
         },
         "caller: no home view: window homeWindow is not available in this build", "logOut"},
        {"JoinDialogSeam", window(Window::joinMeetingWindow, controllerOf<FakeJoinDialog>),
         [] {
             // The first argument names the window to look in, and the template argument names the
             // interface its controller must have. The string is the caller's name, which the log
             // line puts before the colon.
             if (auto dialog = seam::controller<JoinDialogSeam>(Window::joinMeetingWindow, "caller"))
                 dialog->setJoinMeetingMode(joinMeetingTypes::join, "123*888");
         },
         "caller: no join dialog: window joinMeetingWindow is not available in this build",
         "setJoinMeetingMode 1 123*888"},
        {"GuestJoinWindowSeam", window(Window::anonymousJoinWindow, controllerOf<FakeGuestJoin>),
         [] {
             if (auto guest = seam::controller<GuestJoinWindowSeam>(Window::anonymousJoinWindow, "caller"))
                 guest->setInfo({{"confid", "42"}});
         },
         "caller: no guest-join window: window anonymousJoinWindow is not available in this build",
         "setInfo 42"},
        {"ConnectingWindowSeam", window(Window::connectingWindow, controllerOf<FakeConnecting>),
         [] {
             if (auto connecting = seam::controller<ConnectingWindowSeam>(Window::connectingWindow, "caller"))
                 connecting->startMusic(false, std::nullopt);
         },
         "caller: no connecting window: window connectingWindow is not available in this build",
         "startMusic false -"},
        {"P2pConnectingWindowSeam", window(Window::p2pConnectingWindow, controllerOf<FakeP2pConnecting>),
         [] {
             // Calling the getter is the whole point of this case, so its null result is dropped.
             if (auto p2p = seam::controller<P2pConnectingWindowSeam>(Window::p2pConnectingWindow, "caller"))
                 (void)p2p->musicPlayer();
         },
         "caller: no point-to-point connecting window: window p2pConnectingWindow is not available in this "
         "build",
         "p2p musicPlayer"},
        {"IncomingCallWindowSeam", window(Window::indicationWindow, controllerOf<FakeIncomingCall>),
         [] {
             if (auto incoming = seam::controller<IncomingCallWindowSeam>(Window::indicationWindow, "caller"))
                 incoming->setCallInfo(std::make_shared<KPCallInfo>());
         },
         "caller: no incoming-call window: window indicationWindow is not available in this build",
         "setCallInfo"},
        {"SmallVideoWindowSeam", window(Window::localWC, controllerOf<FakeSmallVideo>),
         [] {
             if (auto small = seam::controller<SmallVideoWindowSeam>(Window::localWC, "caller"))
                 small->setLocalName("Ann");
         },
         "caller: no small-video window: window localWC is not available in this build", "setLocalName Ann"},
        {"PromptWindowSeam", window(Window::callendPromptWindow, controllerOf<FakePrompt>),
         [] {
             if (auto prompt = seam::controller<PromptWindowSeam>(Window::callendPromptWindow, "caller"))
                 prompt->changeLanguage();
         },
         "caller: no prompt window: window callendPromptWindow is not available in this build",
         "prompt changeLanguage"},
        {"MeetingPasswordSeam", window(Window::needPasswordWindow, controllerOf<FakePassword>),
         [] {
             if (auto password = seam::controller<MeetingPasswordSeam>(Window::needPasswordWindow, "caller"))
                 password->setConfInfo("1001", "Ann");
         },
         "caller: no meeting-password prompt: window needPasswordWindow is not available in this build",
         "setConfInfo 1001 Ann"},
        {"StatusOverlaySeam",
         [] { seam::registerHandler<StatusOverlaySeam>(std::make_shared<FakeOverlay>()); },
         [] {
             // The fake ignores the mode, so only the text shows in the note.
             if (auto overlay = seam::handler<StatusOverlaySeam>("caller"))
                 overlay->showNotice("hello", StatusNoticeMode::text);
         },
         "caller: no status overlay: nothing registered", "notice hello"},
        {"PromptWindowMaker",
         [] { seam::registerHandler<PromptWindowMaker>(std::make_shared<FakePromptMaker>()); },
         [] {
             // networkUnavailable has the value 1, hence "makePrompt 1". Renumbering
             // PromptCategory would change the expected text.
             if (auto maker = seam::handler<PromptWindowMaker>("caller"))
                 (void)maker->makePrompt(PromptCategory::networkUnavailable, "");
         },
         "caller: no prompt window maker: nothing registered", "makePrompt 1"},
        {"ChatServicesSeam", [] { seam::registerHandler<ChatServicesSeam>(std::make_shared<FakeChat>()); },
         [] {
             if (auto chat = seam::handler<ChatServicesSeam>("caller")) chat->notifyCallEnd();
         },
         "caller: no meeting chat: nothing registered", "notifyCallEnd"},
    };
}

// Adds only the clearing of g_calls to the bridge fixture. The list is shared by the tests of this
// file and would otherwise carry notes from one into the next.
class Seams : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        g_calls.clear();
    }
};

// Walks the table without running a single registerFake, so each lookup has to fail in its own
// words.
TEST_F(Seams, WithNobodyRegisteredACallLogsOneLineAndDoesNothing) {
    for (const SeamCase& c : allSeams()) {
        SCOPED_TRACE(c.seam);
        (void)newLogLines();
        // The log was drained just before, so the lines read next belong to this call alone.
        c.call();
        // Compares the whole list, so a second line fails as surely as a missing or differently
        // worded one.
        EXPECT_EQ(newLogLines(), Lines{c.missingLine});
        EXPECT_TRUE(g_calls.empty());
    }
    // Goes by number from 0 through checkVersionWin, because a failed lookup must not leave any of
    // these windows behind. A window added to the enum after checkVersionWin would not be looked
    // at until this bound is moved.
    for (int i = 0; i <= static_cast<int>(Window::checkVersionWin); ++i)
        EXPECT_FALSE(windowCenter::shared().isCreated(static_cast<Window>(i)));
}

// Registrations pile up over the loop, since nothing is unregistered between cases. That works
// because each row uses a window or handler type of its own. Two rows sharing one would register
// it twice.
TEST_F(Seams, ARegisteredWindowOrHandlerIsReached) {
    for (const SeamCase& c : allSeams()) {
        SCOPED_TRACE(c.seam);
        c.registerFake();
        (void)newLogLines();
        // Both the log and the notes are emptied after the registration, so whatever registering
        // wrote cannot be taken for an effect of the call.
        g_calls.clear();
        c.call();
        EXPECT_EQ(g_calls, std::vector<std::string>{c.reached});
        // A lookup that succeeds is silent: the log line is for failures only.
        EXPECT_EQ(newLogLines(), Lines{});
    }
}

// The factory is accepted because registration does not look at what it will make. The mismatch
// shows only at the lookup, when the plain WindowController turns out not to be a
// ConnectingWindowSeam.
TEST_F(Seams, AWindowOfAnotherClassIsRefusedWithOneLine) {
    ASSERT_TRUE(
        windowCenter::shared()
            .registerFactory(Window::connectingWindow,
                             [] { return pf::ui::WindowController::create(pf::ui::Window::create()); })
            .ok());
    (void)newLogLines();
    // The lookup must give a null result here, as for a missing window, so the caller needs one
    // check for both situations.
    if (auto connecting = seam::controller<ConnectingWindowSeam>(Window::connectingWindow, "ui_onError"))
        connecting->startMusic(false, std::nullopt);
    // The two failures differ only in the end of the line: "is not of the expected class" here,
    // "is not available in this build" when no factory is registered.
    EXPECT_EQ(
        newLogLines(),
        Lines{"ui_onError: no connecting window: window connectingWindow is not of the expected class"});
}

// Holds the length rule of a notice at its edges: the last text at the floor, the first above it,
// the last below the ceiling and the first at it.
TEST_F(Seams, ANoticeStaysForItsLengthWithinTwoToThreeSeconds) {
    struct Case {
        std::string text;
        pf::Millis ms;
    };
    // The figures fit 500 ms plus 60 ms a character, held between 2000 and 3000. 25 characters
    // give exactly 2000, 26 give 2060 and 41 give 2960, while 42 would give 3020 and is cut to
    // 3000.
    const Case cases[] = {
        {"", 2000},
        {std::string(25, 'a'), 2000},
        {std::string(26, 'a'), 2060},
        {"会议已结束", 2000},
        // An emoji with its modifier, and one with its joiners, count once each.
        {"👍🏽👨‍👩‍👧" + std::string(24, 'a'), 2060},
        {std::string(30, 'a'), 2300},
        {std::string(41, 'a'), 2960},
        {std::string(42, 'a'), 3000},
        {std::string(500, 'a'), 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Characters are counted as a reader sees them. The emoji row is 2 + 24 = 26 characters,
        // so 2060. Counted by code points it would be 2 + 5 + 24 = 31 and give 2360, and counted
        // by bytes it would reach the ceiling.
        EXPECT_EQ(StatusOverlaySeam::noticeDuration(c.text), c.ms);
    }
}

} // namespace

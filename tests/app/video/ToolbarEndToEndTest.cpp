// The tool bar and the conference notices end to end with the simulated service: signed in as
// demo, a joined meeting opens the in-call window through the bridge's reaction, and a person
// works it through the console display (click, paste); the example in-call service file's
// timeline, on the engine's manual clock, brings its caption, recording badge and waiting
// participants.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/av/CaptureDevice.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Console.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/ListsFixture.h"

namespace {

using Window = windowCenter::Window;

class ToolbarEndToEnd : public liststest::ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        windowCenter::shared().resetForTesting();
        seam::forgetHandlersForTesting();
        VideoHomeViewController::forgetInstanceForTesting();
        BoolClass::resetForTesting();
        pf::av::CaptureDevice::resetAuthorization();
        pf::ui::Pasteboard::general().clearContents();
        registerCallArea();
        registerVideoArea();
        for (Window plain : {Window::homeWindow, Window::joinMeetingWindow})
            (void)windowCenter::shared().registerFactory(plain, [] {
                return pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 600, 400}));
            });
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(documents().string()));
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        kpsdk::shared().kp_leaveConference();
        (void)probe().waitForPendingEvents();
        pf::RunLoop::main().runUntilIdle();
        toolsFile::stopTimer();
        toolsFile::timerBlock = nullptr;
        probe().setServiceEnabled(false);
        kpsdk::shared().setDelegate(nullptr);
        VideoHomeViewController::forgetInstanceForTesting();
        windowCenter::shared().resetForTesting();
        seam::forgetHandlersForTesting();
        BoolClass::resetForTesting();
        pf::av::CaptureDevice::resetAuthorization();
        ListsTest::TearDown();
    }
    // Signs in as demo and joins `number` as a person does; the in-call view once it shows.
    std::shared_ptr<VideoHomeViewController> join(const std::string& number) {
        auto& sdk = kpsdk::shared();
        enumClass::setLoginType(LoginTypes::cloud);
        sdk.kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        EXPECT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        sdk.ui_joinConference(number, "", joinMeetingTypes::join);
        {
            coretest::StandardStreamsGuard streams; // the call start points them at the process log
            EXPECT_TRUE(probe().waitForPendingEvents());
            EXPECT_TRUE(pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); }, 10000));
            settle();
        }
        return windowCenter::shared().getVideoViewWindow<VideoHomeViewController>().value();
    }
    void settle() {
        ASSERT_TRUE(probe().waitForPendingEvents());
        for (int i = 0; i < 3; ++i)
            pf::RunLoop::main().runUntilIdle();
    }
    // One console line as a person types it; what the console printed.
    std::string console(const std::string& line) {
        std::istringstream in;
        std::ostringstream out;
        pf::ui::Console display(in, out, pf::ui::Console::Mode::script);
        EXPECT_TRUE(display.execute(line)) << line << ": " << out.str();
        settle();
        return out.str();
    }
    static std::string localized(const char* key) {
        return LanguageTool::localizedString(key, "localization");
    }
};

TEST_F(ToolbarEndToEnd, InMeeting1001APersonMutesCopiesTheLinkAndLeaves) {
    auto view = join("1001");
    auto& sdk = kpsdk::shared();
    ASSERT_TRUE(sdk.kp_micEnabled());
    // The floating small video sits over the tool bar's left end: the person minimises it first.
    console("click miniBtn");
    console("click muteBtn");
    EXPECT_FALSE(sdk.kp_micEnabled());
    EXPECT_EQ(view->muteBtn()->title(), localized("video.unmute"));
    console("click muteBtn");
    EXPECT_TRUE(sdk.kp_micEnabled());
    EXPECT_EQ(view->muteBtn()->title(), localized("video.mute"));

    console("click confInfoBtn");
    EXPECT_FALSE(view->confInfoView()->isHidden());
    EXPECT_EQ(view->confInfoView()->confNumberValue()->stringValue(), "1001");
    console("click confLinkBtn");
    EXPECT_NE(console("paste").find("pasteboard: \"https://conference.example.com/join?confid=1001\""),
              std::string::npos);

    // Not the host: the leave prompt, whose confirmation leaves the meeting.
    console("click callendBtn");
    ASSERT_TRUE(view->leaveWindow->window()->isVisible());
    console("click thirdBtn");
    EXPECT_EQ(probe().callCount("leaveConference"), 1u);
}

TEST_F(ToolbarEndToEnd, TheExampleTimelineBringsACaptionARecordingBadgeAndWaitingParticipants) {
    auto loaded = KPServiceConfig::loadFile(std::string(QV_RESOURCES_DIR) +
                                            "/../../platform/kpsdk/examples/in-call.json");
    ASSERT_TRUE(loaded.config.has_value()) << loaded.error;
    probe().configure([&](KPServiceConfig& config) {
        config.meetings = loaded.config->meetings;
        // The waiting participants show to the host only; in the example the user becomes the
        // host after they arrive, so here the user hosts from the start.
        config.meetings.front().host = "demo";
    });
    probe().useManualClock();
    auto view = join("5501");
    EXPECT_TRUE(view->messageView()->isHidden());
    struct Step {
        int atMs;
        std::shared_ptr<pf::ui::View> (VideoHomeViewController::*shown)() const;
    };
    const Step steps[] = {{5000, &VideoHomeViewController::messageView},
                          {10000, &VideoHomeViewController::recordView},
                          {70000, &VideoHomeViewController::holdBg}};
    int now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atMs);
        ASSERT_TRUE(probe().advance(std::chrono::milliseconds(step.atMs - 1 - now)));
        settle();
        EXPECT_TRUE(((*view).*step.shown)()->isHidden());
        ASSERT_TRUE(probe().advance(std::chrono::milliseconds(1)));
        settle();
        EXPECT_FALSE(((*view).*step.shown)()->isHidden());
        now = step.atMs;
    }
    EXPECT_EQ(view->messageField()->stringValue(), "Welcome to the all-hands meeting");
    EXPECT_EQ(view->numberTitle()->stringValue(), "3");
}

TEST_F(ToolbarEndToEnd, PageButtonsTurnWithinTheStoredPagesAndWaitForTheFirst) {
    auto loaded = KPServiceConfig::loadFile(std::string(QV_RESOURCES_DIR) +
                                            "/../../platform/kpsdk/examples/in-call.json");
    ASSERT_TRUE(loaded.config.has_value()) << loaded.error;
    probe().configure([&](KPServiceConfig& config) {
        config.meetings = loaded.config->meetings;
        for (auto& meeting : config.meetings)
            meeting.timeline.clear(); // only the pages
    });
    auto view = join("5501"); // 19 others, nine a page
    ASSERT_NE(view->pageInfo, nullptr);
    ASSERT_EQ(view->pageInfo->pagesNumber, 3);
    auto pagesAsked = [this] {
        std::vector<std::string> asked;
        for (const auto& call : probe().calls())
            if (call.selector == "setPage:") asked.push_back(call.arguments.at(0));
        return asked;
    };
    probe().clearCalls();
    console("click rightPageBtn");
    console("click rightPageBtn");
    EXPECT_EQ(view->pageInfo->currentPage, 3);
    EXPECT_TRUE(view->rightPageBtn()->isHidden());
    view->buttonMethod(view->rightPageBtn().get()); // on the last page: nothing
    console("click leftPageBtn");
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"2", "3", "2"}));
    EXPECT_EQ(view->pageInfo->currentPage, 2);

    // Before the first page information nothing is asked, whatever the SDK answers now.
    view->pageInfo.reset();
    probe().clearCalls();
    view->buttonMethod(view->leftPageBtn().get());
    view->buttonMethod(view->rightPageBtn().get());
    EXPECT_EQ(probe().callCount("getPageInfo"), 2u);
    EXPECT_TRUE(pagesAsked().empty());
}

} // namespace

// The fixtures of the in-call view's tests. InCallTest: the list fixture's application, whose
// scope starts and ends every test with a fresh process's state, with the call and video areas
// registered, and the ways to the in-call view, its window, the main queue, the simulated
// service's meetings and the stand-ins of InCallFakes.h. InCallEndToEndTest adds the program's
// SDK facade started on the simulated service for tests that sign in and join a meeting as a
// person does, and the console display a person types into.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Console.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/video/InCallFakes.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"
#include "tests/main/Patience.h"

namespace incalltest {

using Window = windowCenter::Window;

class InCallTest : public applicationtest::ApplicationWindowsTest {
protected:
    // The registry, seams, in-call view, flags, permissions, meeting timer and the SDK facade
    // (over a fresh engine) are the base fixture's scope's to reset, before and after.
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        registerCallArea();
        registerVideoArea();
    }

    // The meeting chat's stand-in behind the chat seam.
    static std::shared_ptr<RecordingChat> useRecordingChat() {
        auto chat = std::make_shared<RecordingChat>();
        seam::registerHandler<ChatServicesSeam>(chat);
        return chat;
    }
    // The meetings of the example in-call service file on the simulated service, changed by
    // `adjust` first when one is given.
    static void useExampleMeetings(const std::function<void(std::vector<KPServiceMeeting>&)>& adjust = {}) {
        auto loaded = KPServiceConfig::loadFile(std::string(QV_RESOURCES_DIR) +
                                                "/../../platform/kpsdk/examples/in-call.json");
        ASSERT_TRUE(loaded.config.has_value()) << loaded.error;
        probe().configure([&](KPServiceConfig& config) {
            config.meetings = loaded.config->meetings;
            if (adjust) adjust(config.meetings);
        });
    }
    // Plain windows in place of the registry windows of areas this program does not link.
    static void usePlainWindows(std::initializer_list<Window> windows) {
        for (Window plain : windows)
            (void)windowCenter::shared().registerFactory(plain, [] {
                return pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 600, 400}));
            });
    }
    // The in-call view, made with its window by the registry.
    static std::shared_ptr<VideoHomeViewController> inCallView() {
        auto view = windowCenter::shared().getVideoViewWindow<VideoHomeViewController>();
        EXPECT_TRUE(view.ok()) << (view.ok() ? "" : view.error().message);
        return view.ok() ? view.value() : nullptr;
    }
    static std::shared_ptr<pf::ui::Window> inCallWindow() {
        return windowCenter::shared().getVideoHomeWindow().value()->window();
    }
    static std::shared_ptr<pf::ui::Window> windowOf(Window which) {
        return windowCenter::shared().get(which).value()->window();
    }
    // The in-call window shown during a meeting, as the bridge shows it when a call connects.
    static std::shared_ptr<VideoHomeViewController> shownInMeeting() {
        BoolClass::setIsInMeeting(true);
        auto view = inCallView();
        inCallWindow()->makeKeyAndOrderFront();
        drain();
        return view;
    }
    // What `ask` shows, for the host and then for a participant: the end-or-leave window for the
    // host, the leave prompt for a participant, each alone.
    static void expectLeaveDialogs(const VideoHomeViewController& view, const std::function<void()>& ask) {
        const auto& toolbar = view.toolbar();
        for (bool host : {true, false}) {
            SCOPED_TRACE(host ? "host" : "participant");
            probe().programResult("isConferenceHoster", host ? 1 : 0);
            toolbar.leaveWc()->window()->orderOut();
            toolbar.leaveWindow()->window()->orderOut();
            ask();
            EXPECT_EQ(toolbar.leaveWc()->window()->isVisible(), host);
            EXPECT_EQ(toolbar.leaveWindow()->window()->isVisible(), !host);
        }
    }
    // What the main queue holds now, run.
    static void drain() { pf::RunLoop::main().runUntilIdle(); }
    // The main clock moved by `ms`, and what that made ready, run.
    static void advance(pf::Millis ms) {
        pf::RunLoop::main().advance(ms);
        drain();
    }
    // The engine's events handled on the main queue, and the events that those handlers' calls
    // to the engine raise in turn.
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(probe().waitForPendingEvents(qvtest::kPatience));
            drain();
        }
    }
    static std::string localized(const char* key) {
        return LanguageTool::localizedString(key, "localization");
    }

    // The conference number, given to `view` as the host information gives it (to a participant
    // who is not the host).
    static void giveConferenceNumber(VideoHomeViewController& view, const std::string& confId) {
        auto info = std::make_shared<KPHosterInfo>();
        info->confId = confId;
        view.onHosterInfo(info);
    }
    // Signed in as demo on the simulated service, as a person signs in to the cloud.
    static void signIn() {
        enumClass::setLoginType(LoginTypes::cloud);
        kpsdk::shared().kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        settle();
    }
};

class InCallEndToEndTest : public InCallTest {
protected:
    void SetUp() override {
        InCallTest::SetUp();
        // The home window and the join dialog come with their own areas.
        usePlainWindows({Window::homeWindow, Window::joinMeetingWindow});
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(documents().string()));
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
    }
    // Signs in and joins `number` as a person does; the in-call view once the call is up.
    static std::shared_ptr<VideoHomeViewController> join(const std::string& number) {
        signIn();
        kpsdk::shared().ui_joinConference(number, "", joinMeetingTypes::join);
        coretest::StandardStreamsGuard streams; // the call start points them at the process log
        EXPECT_TRUE(probe().waitForPendingEvents(qvtest::kPatience));
        EXPECT_TRUE(
            pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); }, qvtest::kPatienceMs));
        settle();
        return inCallView();
    }
    // One console line as a person types it, and what followed settled; what the console printed.
    static std::string console(const std::string& line) {
        std::istringstream in;
        std::ostringstream out;
        pf::ui::Console display(in, out, pf::ui::Console::Mode::script);
        EXPECT_TRUE(display.execute(line)) << line << ": " << out.str();
        settle();
        return out.str();
    }
};

} // namespace incalltest

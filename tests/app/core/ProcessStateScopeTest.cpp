// The tests' one scope of process-wide state: whatever a test changed of the application core's
// and the platform's process-wide state is as in a fresh process once the scope is left.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "platform/av/CaptureDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/security/MemoryKeychain.h"
#include "platform/ui/Application.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/ScreenRecording.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "tests/platform/foundation/ProcessStateScope.h"
#include "tests/platform/foundation/TempFolder.h"

namespace {

// Checks that leaving a ProcessStateScope undoes changes to process-wide state. changeEverything()
// dirties the flags, stored strings, window registry, seams, language, permissions, storyboards,
// console commands and clock while the scope is open; the test then closes the scope and reads the
// state back through the public getters. New process-wide state belongs in both halves: a change
// in the helper and a check after the scope. AnySeam is a seam type of this test's own, so no
// other code registers a handler for it.
struct AnySeam {
    static constexpr const char* kSeamName = "any seam";
    virtual ~AnySeam() = default;
};

// Changes every kind of process-wide state a test of the core could leave behind.
void changeEverything(const pftest::TempFolder& home) {
    // The values set here differ from those expected after the scope, such as privateServer
    // against cloud; setting a default would prove nothing.
    BoolClass::setIsInMeeting(true);
    BoolClass::setIsLogged();
    BoolClass::setIsShareScreene(true);
    enumClass::setLoginType(LoginTypes::privateServer);
    enumClass::setLoginMethod(LoginMethod::mobile);
    enumClass::setSsoType(SSOTypes::companyEmail);
    StringClass::saveWebJoinUrl("quorvane://h/?confid=1");
    StringClass::saveGroupID("grp-1");

    auto controller = pf::ui::WindowController::create(pf::ui::Window::create({0, 0, 100, 100}));
    // A failed ASSERT leaves just this helper, not the test, whose checks after the scope still
    // run. The factory keeps its own copy of the controller handle, so the controller lives at
    // least as long as the registration.
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::homeWindow, [controller] { return controller; })
                    .ok());
    ASSERT_TRUE(windowCenter::shared().opHomeWin(true, false).ok());
    seam::registerHandler<AnySeam>(std::make_shared<AnySeam>());

    pf::Bundle::setMainPath(QV_RESOURCES_DIR);
    // This object ends when the helper returns, before the scope is left. The reload comes after
    // it so that the language below is set with the test's home in force.
    pftest::ScopedEnv homeEnv("QUORVANE_HOME", home.path().string());
    pf::UserDefaults::standard().reload();
    LanguageTool::setUserlanguage("zh-Hans");
    // Shows that a language bundle really was loaded; otherwise the check for none after the scope
    // could pass without any reset.
    ASSERT_TRUE(LanguageTool::bundle());
    pf::security::Keychain::shared().setBackend(std::make_shared<pf::security::MemoryKeychain>());

    pf::av::CaptureDevice::setAuthorizationStatus(pf::av::MediaType::video,
                                                  pf::av::AuthorizationStatus::denied);
    pf::ui::ScreenRecording::setStatus(pf::ui::ScreenRecordingStatus::denied);
    pf::ui::Storyboard::registerController("Main", "Any", [] { return pf::ui::ViewController::create(); });
    pf::ui::ConsoleCommands::add({"any", "any", "does nothing", [](const pf::ui::ConsoleArguments&) {
                                      return pf::Result<std::string>(std::string());
                                  }});
    // Moves the clock off zero so that the later check for 0 can tell a reset from an untouched
    // clock. The timer below is then due at 6000 on this clock.
    pf::RunLoop::main().advance(5'000);
    pf::dispatchMainAfter(1'000, [] { ADD_FAILURE() << "a timer of the scope fired after it"; });
}

TEST(ProcessStateScope, LeavesTheCoresAndThePlatformsStateAsAFreshProcessHasIt) {
    // Declared outside the block so that the folder is still there while the scope restores the
    // state.
    pftest::TempFolder home;
    {
        pftest::ProcessStateScope scope;
        // The scope's destructor runs at the end of this block, before the first check.
        changeEverything(home);
    }

    EXPECT_FALSE(BoolClass::getIsInMeeting() || BoolClass::getLoggedState() ||
                 BoolClass::getIsShareScreene());
    EXPECT_EQ(enumClass::loginType(), LoginTypes::cloud);
    EXPECT_EQ(enumClass::loginMethod(), LoginMethod::account);
    EXPECT_EQ(enumClass::ssoType(), SSOTypes::companyDomain);
    EXPECT_FALSE(StringClass::getWebJoinUrl());
    EXPECT_FALSE(StringClass::getGroupID());

    EXPECT_FALSE(windowCenter::shared().isCreated(windowCenter::Window::homeWindow));
    // isCreated() tells only about the window; a factory left behind would show here, where get()
    // must fail.
    EXPECT_FALSE(windowCenter::shared().get(windowCenter::Window::homeWindow).ok()) << "no factory";
    EXPECT_FALSE(seam::handler<AnySeam>("ProcessStateScopeTest"));
    EXPECT_TRUE(pf::ui::Application::shared().orderedWindows().empty());
    EXPECT_FALSE(pf::ui::Storyboard::named("Main").hasController("Any"));
    EXPECT_EQ(pf::ui::ConsoleCommands::find("any"), nullptr);

    EXPECT_FALSE(LanguageTool::bundle());
    EXPECT_FALSE(pf::UserDefaults::standard().string("langeuageset")) << "nothing kept from the test's home";
    EXPECT_EQ(pf::av::CaptureDevice::authorizationStatus(pf::av::MediaType::video),
              pf::av::AuthorizationStatus::authorized);
    EXPECT_EQ(pf::ui::ScreenRecording::status(), pf::ui::ScreenRecordingStatus::authorized);

    auto& loop = pf::RunLoop::main();
    EXPECT_EQ(loop.clockMode(), pf::ClockMode::manual);
    EXPECT_EQ(loop.nowMs(), 0);
    // -1 means that no timer is pending. This also catches a timer kept with its old due time of
    // 6000, which the advance below would not reach.
    EXPECT_EQ(loop.nextTimerDelayMs(), -1);
    loop.advance(2'000); // the dropped timer would have fired by now
}

} // namespace

// The change-password window as the password-expiry alert reaches it: nobody registered costs
// one log line; a registered window gets its texts and its emptied fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Seam.h"
#include "app/widgets/ChangePasswordSeam.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"

namespace {

class FakeChangePassword : public pf::ui::WindowController, public ChangePasswordSeam {
public:
    void changeLanguage() override { calls.push_back("changeLanguage"); }
    void clearInfo() override { calls.push_back("clearInfo"); }
    std::vector<std::string> calls;
};

class ChangePasswordSeamTest : public coretest::CoreTest {
protected:
    // What the alert's change button does to the window.
    static void openFromAlert() {
        if (auto window =
                seam::controller<ChangePasswordSeam>(windowCenter::Window::changePasswordWindow, "sureBtn")) {
            window->changeLanguage();
            window->clearInfo();
        }
    }
    coretest::LogCapture m_log;
};

TEST_F(ChangePasswordSeamTest, NobodyRegisteredThenARegisteredWindow) {
    openFromAlert();
    EXPECT_EQ(m_log.messages(),
              std::vector<std::string>{"sureBtn: no change-password window: window "
                                       "changePasswordWindow is not available in this build"});
    auto window = std::make_shared<FakeChangePassword>();
    window->setWindow(pf::ui::Window::create());
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::changePasswordWindow, [window] { return window; })
                    .ok());
    openFromAlert();
    EXPECT_EQ(window->calls, (std::vector<std::string>{"changeLanguage", "clearInfo"}));
    EXPECT_EQ(m_log.messages().size(), 1u);
}

} // namespace

// What a person reads when the engine reports an error: the bridge's text in the status overlay
// and, for a call that finds no network, the prompt that opens with it, read on screen through
// the automation layer, in English and in Chinese.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WindowsFixture.h"
#include "app/core/Parameter.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/ui/Automation.h"
#include "platform/ui/TextField.h"

namespace {

namespace automation = pf::ui::automation;

class ErrorNotices : public widgetstest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        ProgressHUD::resetSharedForTesting();
        m_window = pf::ui::Window::create({0, 0, 480, 320});
        m_window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        ProgressHUD::resetSharedForTesting();
        m_window.reset();
        WindowsTest::TearDown();
    }

    static void report(KPErrorType type, std::int32_t code) {
        auto error = std::make_shared<KPError>();
        error->type = type;
        error->code = code;
        kpsdk::shared().ui_onError(error);
        automation::settle();
    }
    // The text of a label on screen; empty when none by that name shows.
    static std::string shownText(const std::string& name) {
        auto field = std::dynamic_pointer_cast<pf::ui::TextField>(automation::find(name));
        return field ? field->stringValue() : std::string();
    }

    std::shared_ptr<pf::ui::Window> m_window;
};

TEST_F(ErrorNotices, TheOverlayShowsTheErrorsTextInThePersonsLanguage) {
    struct Case {
        const char* language;
        KPErrorType type;
        std::int32_t code;
        bool pointToPoint; // "meetingType" is "p2p"
        const char* shown;
    };
    const Case cases[] = {
        {"en", KPErrorType::sdk, 5, false, "Invalid parameter (5)"},
        {"zh-Hans", KPErrorType::sdk, 5, false, "参数无效 (5)"},
        {"en", KPErrorType::server, 1411, false, "The operation failed (1411)"},
        {"zh-Hans", KPErrorType::server, 1411, false, "操作失败 (1411)"},
        {"en", KPErrorType::server, 1100, false, "The account or verification code is invalid."},
        {"zh-Hans", KPErrorType::server, 1100, false, "账号或验证码无效。"},
        {"en", KPErrorType::location, 10010, false, "The service refused the request (error 3203)."},
        {"en", KPErrorType::call, 13700, false, "The meeting is not available."},
        {"en", KPErrorType::sdk, 10, true, "The other party declined the call."},
        {"zh-Hans", KPErrorType::sdk, 10, true, "对方拒绝了呼叫。"},
        {"zh-Hans", KPErrorType::server, 10006, false, "您已被服务端登出，请重新登录。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.code));
        ProgressHUD::resetSharedForTesting();
        LanguageTool::setUserlanguage(c.language);
        Parameter::saveParameterWithString(c.pointToPoint ? "p2p" : "", Parameter::meetingType);
        report(c.type, c.code);
        ASSERT_TRUE(ProgressHUD::isVisible());
        EXPECT_EQ(shownText("statusLabel"), c.shown);
    }
}

TEST_F(ErrorNotices, ACallWithoutNetworkOpensThePromptAndTheOverlaySaysTheCallFailed) {
    struct Case {
        const char* language;
        const char* prompt;
        const char* overlay;
    };
    const Case cases[] = {
        {"en", "The network is unavailable. Please check your connection.", "The operation failed (11)"},
        {"zh-Hans", "网络不可用，请检查网络连接。", "操作失败 (11)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ProgressHUD::resetSharedForTesting();
        LanguageTool::setUserlanguage(c.language);
        report(KPErrorType::call, 11);
        auto front = automation::windows().empty() ? nullptr : pf::ui::Application::shared().keyWindow();
        ASSERT_NE(front, nullptr);
        auto label =
            std::dynamic_pointer_cast<pf::ui::TextField>(automation::find("subTitleLb", front.get()));
        ASSERT_NE(label, nullptr) << automation::describe(*front);
        EXPECT_EQ(label->stringValue(), c.prompt);
        EXPECT_EQ(shownText("statusLabel"), c.overlay);
        // The notice lies over the prompt's buttons until it goes by itself; then the prompt is
        // put away for the next case.
        pf::RunLoop::main().advance(static_cast<pf::Millis>(ProgressHUD::maximumDismissTimeInterval * 1000) +
                                    1000);
        pf::RunLoop::main().runUntilIdle();
        auto put = automation::click("thirdBtn", front.get());
        ASSERT_TRUE(put.ok()) << put.error().message;
    }
}

} // namespace

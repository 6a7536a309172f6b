// Every login page sets itself up at its own first drawing: a second page of a kind, drawn after
// the first, binds its controls as the first did (a once per process left it unbound).
#include <functional>

#include "LoginFixture.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "app/login/JoinPage.h"
#include "app/login/TwoFactorPage.h"
#include "app/login/WxWebPage.h"
#include "platform/web/UserContentController.h"

namespace logintest {
namespace {

// What a person does, then the run loop's turn.
void click(pf::ui::View& view) {
    ASSERT_TRUE(pf::ui::automation::click(view).ok());
    pf::RunLoop::main().runUntilIdle();
}
void type(pf::ui::View& view, const std::string& text) {
    ASSERT_TRUE(pf::ui::automation::type(view, text).ok());
    pf::RunLoop::main().runUntilIdle();
}

class PageSetUpTest : public LoginTest {
protected:
    // `page` in a window of its own, beside the ones shown before, drawn as the screen would.
    void showAndDraw(const std::shared_ptr<NibView>& page) {
        const double x = 440.0 * static_cast<double>(m_windows.size());
        auto window = pf::ui::Window::create({x, 0, 420, 560});
        window->contentView()->addSubview(page);
        window->makeKeyAndOrderFront();
        m_windows.push_back(window);
        drain();
    }
    void closeWindows() {
        for (const auto& window : m_windows)
            window->orderOut();
        m_windows.clear();
        drain();
    }

    std::vector<std::shared_ptr<pf::ui::Window>> m_windows;
};

TEST_F(PageSetUpTest, ASecondPageOfAKindBindsItsControlsAsTheFirstDid) {
    (void)toolsFile::writePlistParameter(pf::Value(pf::Array{pf::Value("1001")}), "historyCallNumber");
    const pf::ui::Rect frame{0, 0, 420, 560};
    struct Case {
        const char* name;
        std::function<std::shared_ptr<NibView>()> make;
        // Does what a person does on the page; true when the page's set-up answered.
        std::function<bool(NibView&)> answers;
    };
    const Case cases[] = {
        {"SetPage", [&] { return SetPage::create(frame); },
         [](NibView& view) {
             auto& page = dynamic_cast<SetPage&>(view);
             type(*page.serverTf(), "meet.example.test");
             return page.saveBtn()->buttonState() == QNSTAnswerButtonState::normal;
         }},
        {"ChangePasswordLoginPage", [&] { return ChangePasswordLoginPage::create(frame); },
         [](NibView& view) {
             auto& page = dynamic_cast<ChangePasswordLoginPage&>(view);
             if (page.saveBtn()->buttonState() != QNSTAnswerButtonState::disabled) return false;
             for (auto field : {page.oldPsdTF(), page.newPsdTF(), page.confirmPsdTF()})
                 type(*field, "x");
             return page.saveBtn()->buttonState() == QNSTAnswerButtonState::normal;
         }},
        {"TwoFactorPage", [&] { return TwoFactorPage::create(frame); },
         [](NibView& view) {
             auto& page = dynamic_cast<TwoFactorPage&>(view);
             const std::size_t before = probe().callCount("getTwoFactorAuthCode:index:");
             click(*page.sendBtn());
             return probe().callCount("getTwoFactorAuthCode:index:") == before + 1;
         }},
        {"JoinPage", [&] { return JoinPage::create(frame); },
         [](NibView& view) {
             auto& page = dynamic_cast<JoinPage&>(view);
             page.changeLanguage(LoginTypes::cloud); // as the login window fills it
             click(*page.showHistoryBtn());
             return !page.historyView()->isHidden();
         }},
        {"WxWebPage", [&] { return WxWebPage::create(frame); },
         [](NibView& view) {
             auto& page = dynamic_cast<WxWebPage&>(view);
             return page.webView()->configuration().userContentController->hasHandler(
                 WxWebPage::kHandlerName);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = c.make();
        auto second = c.make();
        showAndDraw(first);
        showAndDraw(second);
        EXPECT_TRUE(first->isSetUp());
        EXPECT_TRUE(second->isSetUp());
        EXPECT_TRUE(c.answers(*second)) << "the second page is bound";
        EXPECT_TRUE(c.answers(*first)) << "and the first still is";
        closeWindows();
    }
}

} // namespace
} // namespace logintest

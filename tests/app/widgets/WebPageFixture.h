// The fixture of the web-page tests: the widgets' fixture (manual clock, a temporary bundle, a
// key window) plus what a page reads and writes: a temporary home (settings, the web-page log),
// a memory keychain (the token), the real language tables and the "loading.gif" picture in the
// bundle, a fresh window registry and state, the program's engine facade with its simulated
// service off, and a log capture. makePage() puts a page into the window and draws it, as the
// screen would; the page's side is played with a PageDriver.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "WidgetsFixture.h"
#include "app/bridge/kpsdk.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/ServiceTrust.h"
#include "app/core/StateHolders.h"
#include "app/core/WebLogTool.h"
#include "app/core/windowCenter.h"
#include "app/widgets/GifView.h"
#include "app/widgets/QNSTAnswerButton.h"
#include "app/widgets/WebKitPage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/security/Keychain.h"
#include "platform/security/MemoryKeychain.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WindowController.h"
#include "platform/web/PageDriver.h"
#include "platform/web/Workspace.h"
#include "tests/app/core/LogCapture.h"

namespace widgetstest {

// Stands between a page and its web view: notes every navigation that starts (address and
// time-out) and hands every call on to the page.
class NavigationRecorder : public pf::web::NavigationDelegate {
public:
    explicit NavigationRecorder(std::weak_ptr<WebKitPage> page) : m_page(std::move(page)) {}

    std::vector<std::string> takeStarts() { return std::exchange(m_starts, {}); }

    void decidePolicyForNavigationAction(pf::web::WebView& webView, const pf::web::NavigationAction& action,
                                         ActionHandler handler) override {
        if (auto page = m_page.lock())
            page->decidePolicyForNavigationAction(webView, action, std::move(handler));
    }
    void didStartProvisionalNavigation(pf::web::WebView& webView,
                                       const pf::web::Navigation& navigation) override {
        m_starts.push_back(navigation.request.url + " " +
                           std::to_string(static_cast<int>(navigation.request.timeoutInterval)) + "s");
        if (auto page = m_page.lock()) page->didStartProvisionalNavigation(webView, navigation);
    }
    void didCommitNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation) override {
        if (auto page = m_page.lock()) page->didCommitNavigation(webView, navigation);
    }
    void didFinishNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation) override {
        if (auto page = m_page.lock()) page->didFinishNavigation(webView, navigation);
    }
    void didFailProvisionalNavigation(pf::web::WebView& webView, const pf::web::Navigation& navigation,
                                      const pf::Error& error) override {
        if (auto page = m_page.lock()) page->didFailProvisionalNavigation(webView, navigation, error);
    }
    void didReceiveAuthenticationChallenge(pf::web::WebView& webView,
                                           const pf::web::AuthenticationChallenge& challenge,
                                           ChallengeHandler handler) override {
        if (auto page = m_page.lock())
            page->didReceiveAuthenticationChallenge(webView, challenge, std::move(handler));
    }

private:
    std::weak_ptr<WebKitPage> m_page;
    std::vector<std::string> m_starts;
};

// A stand-in for the join dialog, which its own area brings: a window that notes each mode it
// is given ("1 123*456": join mode with that number).
class FakeJoinDialog : public pf::ui::WindowController, public JoinDialogSeam {
public:
    static std::shared_ptr<FakeJoinDialog> create() {
        auto window = pf::ui::Window::create({0, 0, 400, 240});
        window->setIdentifier("joinMeetingWindow");
        std::shared_ptr<FakeJoinDialog> dialog(new FakeJoinDialog());
        dialog->setWindow(window);
        return dialog;
    }
    // Registers a new one as the registry's join dialog and answers it.
    static std::shared_ptr<FakeJoinDialog> registered() {
        auto dialog = create();
        (void)windowCenter::shared().registerFactory(windowCenter::Window::joinMeetingWindow,
                                                     [dialog] { return dialog; });
        return dialog;
    }
    void setJoinMeetingMode(joinMeetingTypes type, const std::string& number) override {
        const std::string mode = std::to_string(rawValue(type)) + " " + number;
        modes.push_back(mode);
        if (auto shown = window()) shown->setTitle("Join " + mode);
    }
    std::vector<std::string> modes;
};

class WebPageTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        for (const char* language : {"en.lproj", "zh-Hans.lproj"})
            std::filesystem::copy(std::filesystem::path(QV_RESOURCES_DIR) / language,
                                  m_bundle.path() / language);
        std::filesystem::copy_file(std::filesystem::path(QV_RESOURCES_DIR) / "images" / "loading.gif",
                                   m_bundle.path() / pf::ui::Image::kBundlePictureFolder / "loading.gif");
        pf::security::Keychain::shared().setBackend(m_keychain);
        pf::UserDefaults::standard().reload();
        LanguageTool::setUserlanguage("en");
        WebLogTool::startWebLog();
        probe().setServiceEnabled(false);
        probe().clearCalls();
    }

    static KPEngineProbe& probe() { return kpsdk::shared().getKPEngine()->probe(); }

    // A page filling the window, drawn once (its set-up), with a recorder of the navigations
    // that start between it and its web view.
    void makePage() {
        m_page = add(WebKitPage::create(m_window->contentView()->bounds()));
        redraw(*m_page);
        m_recorder = std::make_shared<NavigationRecorder>(m_page);
        m_page->webPage()->setNavigationDelegate(m_recorder);
        m_driver = std::make_unique<pf::web::PageDriver>(m_page->webPage());
    }

    // The settings a page builds its addresses from.
    static void useSettings(const std::string& token) {
        Parameter::saveParameterWithString("https://meet.example.test", Parameter::customizedH5UrlPrefix);
        Parameter::saveParameterWithString(token, Parameter::token);
        Parameter::saveParameterWithString("D7", Parameter::deviceId);
        Parameter::saveParameterWithString("8001", Parameter::joinMeetingNumber);
        Parameter::saveParameterWithString("V3", Parameter::voteID);
    }

    // Loads `type` and lets the run loop start its navigations: the ones that started.
    std::vector<std::string> load(WebTypes type) {
        m_page->loadWebPage(type);
        drain();
        return m_recorder->takeStarts();
    }

    // The page posts `body` to the bridge.
    void post(const pf::Value& body) {
        auto posted = m_driver->postMessage(WebKitPage::kHandlerName, body);
        ASSERT_TRUE(posted.ok()) << posted.error().message;
        drain();
    }

    // The overlay as a person sees it: "hidden", "loading" or "failed".
    std::string overlay() const {
        if (m_page->loadFailView()->isHidden()) return "hidden";
        const bool loading =
            !m_page->gift()->isHidden() && m_page->img()->isHidden() && m_page->reloadBtn()->isHidden();
        const bool failed =
            m_page->gift()->isHidden() && !m_page->img()->isHidden() && !m_page->reloadBtn()->isHidden();
        return loading ? "loading" : failed ? "failed" : "mixed";
    }

    // Signs in to the engine's simulated service and joins meeting 1001 (on the engine's manual
    // clock), so the engine reports a current meeting; leaveMeeting() ends it.
    static void joinMeeting() {
        auto engine = kpsdk::shared().getKPEngine();
        probe().useManualClock();
        probe().setServiceEnabled(true);
        engine->loginWithLocation("meet.example.test", 443, "demo",
                                  engine->encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
        probe().advance(std::chrono::seconds(1));
        engine->joinConference("1001", "Me", "", KPSvcCallType::conference);
        probe().advance(std::chrono::seconds(2));
    }
    static void leaveMeeting() {
        auto engine = kpsdk::shared().getKPEngine();
        engine->leaveConference();
        engine->logout();
        probe().advance(std::chrono::seconds(2));
        probe().setServiceEnabled(false);
    }

    std::vector<std::string> logLines() { return m_log.messages(); }

    pftest::TempFolder m_home;
    pftest::TempFolder m_downloads;
    pftest::ScopedEnv m_homeEnv{"QUORVANE_HOME", m_home.path().string()};
    pftest::ScopedEnv m_downloadsEnv{"QUORVANE_DOWNLOADS", m_downloads.path().string()};
    std::shared_ptr<pf::security::MemoryKeychain> m_keychain =
        std::make_shared<pf::security::MemoryKeychain>();
    coretest::LogCapture m_log;
    std::shared_ptr<WebKitPage> m_page;
    std::shared_ptr<NavigationRecorder> m_recorder;
    std::unique_ptr<pf::web::PageDriver> m_driver;
};

} // namespace widgetstest

// The fixture of the login pages' tests: the widgets' fixture (manual clock, a temporary main
// bundle, a key window) with our language tables and pictures in that bundle, a temporary
// home (settings), a memory keychain, fresh state holders, the UI language English, the
// program's engine facade with its simulated service off and its call record cleared, the
// widgets and login areas registered, and a log capture.
//
// Tests use the pages of the console's page window (LoginPagesHost), which lives for the
// process like the login window; each showPage() lays the page out afresh from the settings, as
// the login window does when it shows a page. Each page sets itself up at its first drawing.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/ServiceTrust.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/login/LoginArea.h"
#include "app/login/LoginPage.h"
#include "app/login/LoginPagesHost.h"
#include "app/login/SetPage.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/security/Keychain.h"
#include "platform/security/MemoryKeychain.h"
#include "platform/ui/Automation.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/WidgetsFixture.h"

namespace logintest {

class LoginTest : public widgetstest::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        fillBundle(m_bundle.path());
        pf::security::Keychain::shared().setBackend(m_keychain);
        pf::UserDefaults::standard().reload();
        useLanguage("en");
        BoolClass::resetForTesting();
        enumClass::resetForTesting();
        windowCenter::shared().resetForTesting();
        probe().setServiceEnabled(false);
        probe().clearCalls();
        registerLoginArea();
    }
    void TearDown() override {
        ProgressHUD::resetSharedForTesting();
        windowCenter::shared().resetForTesting();
        seam::forgetHandlersForTesting();
        ServiceTrust::setCAFile(std::nullopt);
        LanguageTool::resetForTesting();
        pf::security::Keychain::shared().setBackend(nullptr);
        WidgetsTest::TearDown();
    }

    static KPEngineProbe& probe() { return kpsdk::shared().getKPEngine()->probe(); }

    static void useLanguage(const std::string& code) {
        LanguageTool::resetForTesting();
        LanguageTool::setUserlanguage(code);
        // The same code stored already switches nothing: load its bundle (a new deployment's).
        if (!LanguageTool::bundle()) LanguageTool::initUserLanguage();
    }

    // A new main bundle whose information dictionary holds `keys` (the deployment), with our
    // tables and pictures; for the rest of the test.
    void useDeployment(const pf::Dictionary& keys) {
        auto& folder = m_deployments.emplace_back(std::make_unique<pftest::TempFolder>());
        fillBundle(folder->path());
        auto written = pf::PropertyList::writeFile(folder->path() / "Info.plist", pf::Value(keys));
        ASSERT_TRUE(written.ok()) << written.error().message;
        m_deploymentEnv.reset(); // restores the fixture's bundle before the new one is set
        m_deploymentEnv = std::make_unique<pftest::ScopedEnv>("QUORVANE_BUNDLE", folder->path().string());
        useLanguage("en");
    }

    // The process's page window with page `name` in front, drawn as the screen would.
    LoginPagesHost& showPage(const std::string& name) {
        auto& host = LoginPagesHost::shared();
        auto shown = host.show(name);
        EXPECT_TRUE(shown.ok()) << (shown.ok() ? "" : shown.error().message);
        drain();
        return host;
    }

    static std::string text(const std::string& key) { return LanguageTool::localizedString(key, "Login"); }
    // The text of the notice on screen, or "" when none shows.
    static std::string notice() {
        if (!ProgressHUD::isVisible()) return {};
        auto label = ProgressHUD::shared().statusLabel();
        return label ? label->stringValue() : std::string();
    }

    pftest::TempFolder m_home;
    pftest::ScopedEnv m_homeEnv{"QUORVANE_HOME", m_home.path().string()};
    std::shared_ptr<pf::security::MemoryKeychain> m_keychain = std::make_shared<pf::security::MemoryKeychain>();
    coretest::LogCapture m_log;
    std::vector<std::unique_ptr<pftest::TempFolder>> m_deployments;
    std::unique_ptr<pftest::ScopedEnv> m_deploymentEnv;

private:
    static void fillBundle(const std::filesystem::path& bundle) {
        namespace fs = std::filesystem;
        const fs::path resources(QV_RESOURCES_DIR);
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        for (const char* language : {"en.lproj", "zh-Hans.lproj"})
            fs::copy(resources / language, bundle / language, options);
        fs::copy(resources / "images", bundle / pf::ui::Image::kBundlePictureFolder, options);
    }
};

} // namespace logintest

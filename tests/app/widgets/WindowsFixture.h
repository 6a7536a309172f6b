// The fixture of the dialog and hover-control tests: the application core's (a fresh process's
// state, temporary Documents, the real resources as main bundle with its texts and pictures,
// the manual clock, a headless display with nothing left over), the widgets area registered,
// the UI language English, the program's facade over a recording engine whose service is off,
// and helpers to act as the application around the windows (its main window, language
// changes, settings).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/core/AppDelegate.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/widgets/WidgetsArea.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/ui/Application.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"

namespace widgetstest {

class WindowsTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        pf::ui::Image::addMainBundleSearchDirectory();
        registerWidgetsArea();
        LanguageTool::setUserlanguage("en");
        probe().setServiceEnabled(false);
        probe().clearCalls();
    }

    // The program's facade's engine, which the windows drive.
    static KPEngineProbe& probe() { return kpsdk::shared().getKPEngine()->probe(); }
    // The engine calls since the last clearCalls(), by selector.
    static std::vector<std::string> engineCalls() { return probe().selectors(); }

    // The application delegate with a main window controller whose window has `frame`; none
    // when `frame` is empty (the controller then has no window).
    void setMainWindow(std::optional<pf::ui::Rect> frame) {
        if (!m_delegate) {
            m_delegate = AppDelegate::create();
            pf::ui::Application::shared().setDelegate(m_delegate);
        }
        m_delegate->setMainWindowController(
            frame ? pf::ui::WindowController::create(pf::ui::Window::create(*frame))
                  : pf::ui::WindowController::create(std::string()));
    }
    // The delegate alone, without a main window controller.
    void setNoMainWindow() {
        m_delegate = AppDelegate::create();
        pf::ui::Application::shared().setDelegate(m_delegate);
    }

    // The settings page's language choice: stores the language and posts "changeLanguage".
    static void chooseLanguage(const std::string& code) {
        LanguageTool::chooseLanguage(code == "en" ? "English" : "中文");
    }
    static std::string text(const char* key, const char* table) {
        return LanguageTool::localizedString(key, table);
    }

    static std::optional<pf::Value> setting(const char* key) { return toolsFile::getPlistParameter(key); }

    std::shared_ptr<AppDelegate> m_delegate;
    coretest::LogCapture m_log;
};

} // namespace widgetstest

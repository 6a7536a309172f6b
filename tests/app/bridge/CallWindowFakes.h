// The fixture of the join-flow and error-reporting tests: the bridge's fixture with fakes where
// the areas above the bridge would register: a connecting window that notes its ring calls, a
// status overlay that notes its notices, the prompt maker and the call-ended prompt, the in-call
// view, and plain windows for the home window and the windows an error orders out. Every fake
// shares one StepLog, so the order of their calls shows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/ConnectingWindowSeam.h"
#include "app/bridge/PromptWindowSeam.h"
#include "app/bridge/StatusOverlaySeam.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/app/core/FakeInCallView.h"
#include "tests/app/core/StepLog.h"

namespace bridgetest {

class FakeConnectingWindow : public pf::ui::WindowController, public ConnectingWindowSeam {
public:
    explicit FakeConnectingWindow(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    // "startMusic true <text or -> #<stored meeting number>", as the real window reads it when it
    // starts; "startMusic false -" (no number).
    void startMusic(bool start, const std::optional<std::string>& text) override {
        const std::string stored = Parameter::getParameterWithString(Parameter::joinMeetingNumber);
        m_log->note("startMusic", std::string(start ? "true " : "false ") + text.value_or("-") +
                                      (start ? " #" + stored : std::string()));
    }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return nullptr; }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

class FakeOverlay : public StatusOverlaySeam {
public:
    explicit FakeOverlay(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void showNotice(const std::string& text, StatusNoticeMode mode) override {
        m_log->note(mode == StatusNoticeMode::info ? "notice info" : "notice text", text);
    }
    void show(const std::string& status) override { m_log->note("show", status); }
    void hide() override { m_log->note("hide"); }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

class FakePromptMaker : public PromptWindowMaker {
public:
    explicit FakePromptMaker(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    std::shared_ptr<pf::ui::WindowController> makePrompt(PromptCategory category,
                                                         const std::string& extra) override {
        m_log->note("makePrompt", std::to_string(rawValue(category)) + " " + extra);
        made = pf::ui::WindowController::create(pf::ui::Window::create());
        return made;
    }
    std::shared_ptr<pf::ui::WindowController> made;

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

class FakeCallEndPrompt : public pf::ui::WindowController, public PromptWindowSeam {
public:
    explicit FakeCallEndPrompt(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void changeLanguage() override { m_log->note("prompt changeLanguage"); }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

// `controller` with a plain window.
template <class T> std::shared_ptr<pf::ui::WindowController> withWindow(std::shared_ptr<T> controller) {
    controller->setWindow(pf::ui::Window::create());
    return controller;
}

class CallWindowsTest : public BridgeTest {
protected:
    using Window = windowCenter::Window;

    void SetUp() override {
        BridgeTest::SetUp();
        auto& center = windowCenter::shared();
        (void)center.registerFactory(Window::connectingWindow, [log = m_steps] {
            return withWindow(std::make_shared<FakeConnectingWindow>(log));
        });
        (void)center.registerFactory(Window::callendPromptWindow, [log = m_steps] {
            return withWindow(std::make_shared<FakeCallEndPrompt>(log));
        });
        (void)center.registerFactory(Window::videoHomeWindow, [this] {
            auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
            m_inCallView = coretest::FakeInCallView::create(m_steps);
            controller->setContentViewController(m_inCallView);
            return controller;
        });
        for (Window plain :
             {Window::homeWindow, Window::headWindow, Window::needPasswordWindow, Window::indicationWindow,
              Window::changePasswordWindow, Window::joinMeetingWindow})
            (void)center.registerFactory(
                plain, [] { return pf::ui::WindowController::create(pf::ui::Window::create()); });
        m_overlay = std::make_shared<FakeOverlay>(m_steps);
        seam::registerHandler<StatusOverlaySeam>(m_overlay);
        m_promptMaker = std::make_shared<FakePromptMaker>(m_steps);
        seam::registerHandler<PromptWindowMaker>(m_promptMaker);
        m_loginObserver = pf::NotificationCenter::defaultCenter().addObserver(
            kShowLoginWindowNotification, nullptr,
            [this](const pf::Notification&) { m_steps->note("SHOWLOGINWINDOW"); });
    }

    // The window of a registered window, made now when needed.
    static std::shared_ptr<pf::ui::Window> windowOf(Window which) {
        auto controller = windowCenter::shared().get(which);
        return controller ? controller.value()->window() : nullptr;
    }
    // Shows `which` as a person would have seen it before the event.
    static void show(Window which) {
        if (auto window = windowOf(which)) window->orderFront();
    }
    static bool isVisible(Window which) {
        if (!windowCenter::shared().isCreated(which)) return false;
        auto window = windowOf(which);
        return window && window->isVisible();
    }
    // The fakes' calls ("method argument") since the last call.
    std::vector<std::string> steps() {
        std::vector<std::string> lines;
        for (const coretest::Step& step : m_steps->take())
            lines.push_back(step.argument.empty() ? step.method : step.method + " " + step.argument);
        return lines;
    }

    std::shared_ptr<coretest::StepLog> m_steps = std::make_shared<coretest::StepLog>();
    std::shared_ptr<FakeOverlay> m_overlay;
    std::shared_ptr<FakePromptMaker> m_promptMaker;
    std::shared_ptr<coretest::FakeInCallView> m_inCallView;
    std::unique_ptr<pf::ObserverToken> m_loginObserver;
};

} // namespace bridgetest

// What the chat benchmarks share: this process made ready for the application's chat window, the
// application's chat signed in to an in-process chatd, and a second participant on its own facade.
// Each benchmark keeps its own measurements and figures. Header-only: each benchmark is one file.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/chat/ChatPageViewController.h"
#include "app/chat/ChatPageWindowC.h"
#include "app/chat/ChatServices.h"
#include "app/chat/HSManager.h"
#include "app/chat/hssdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/widgets/WidgetsArea.h"
#include "hssdk/HSEngineObj.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tools/chatd/ChatServer.h"

namespace chatbench {

// The other participant's facade: waits for its sign-in and joins.
class Sender : public HSEngineDelegate {
public:
    void onLoginSucceed() override { bump(m_logins); }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) override { bump(m_joins); }
    bool waitLogins(int n) { return wait(m_logins, n); }
    bool waitJoins(int n) { return wait(m_joins, n); }

private:
    void bump(int& counter) {
        std::lock_guard lock(m_mutex);
        ++counter;
        m_changed.notify_all();
    }
    bool wait(int& counter, int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return counter >= n; });
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_logins = 0; // m_mutex
    int m_joins = 0;  // m_mutex
};

// This process as the application's chat window needs it: `home` (made) as Documents and
// Downloads, the resources, this thread as the main thread, English, the window's scene
// registered.
inline void prepareApplicationProcess(const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    ::setenv("QUORVANE_HOME", home.c_str(), 1);
    ::setenv("QUORVANE_DOWNLOADS", home.c_str(), 1);
    pf::Bundle::setMainPath(QV_RESOURCES_DIR);
    (void)pf::RunLoop::main(); // this thread is the main thread
    LanguageTool::setUserlanguage("en");
    registerWidgetsArea();
    ChatPageWindowC::registerScene();
}

// The process prepared as above, then the service started. Its port, or 0 with `error` set.
inline int prepareProcess(const std::filesystem::path& home, chatd::ChatServer& chat, std::string& error) {
    prepareApplicationProcess(home);
    auto started = chat.start(chatd::ChatServerConfig{});
    if (!started.ok()) return error = started.error().message, 0;
    return started.value();
}

// The application's chat: the library's wrapper and the chat services, the chat seam's handler.
inline void createApplicationChat(std::shared_ptr<hssdk>& wrapper, std::shared_ptr<ChatServices>& services) {
    wrapper = hssdk::create(HSEngineObj::create());
    wrapper->init_hs_sdk();
    wrapper->getHSEngine().setConsoleLog(2); // warnings only: the console is not what is measured
    services = ChatServices::create(wrapper);
    seam::registerHandler<ChatServicesSeam>(services);
}

// The shown chat window's page, or null.
inline std::shared_ptr<ChatPageViewController> shownChatPage() {
    auto window = pf::ui::automation::findWindow("chatWindow");
    return window ? std::dynamic_pointer_cast<ChatPageViewController>(window->contentViewController())
                  : nullptr;
}

// The service, the application's chat (wrapper, services, window) and the sender ("Bob"), made
// once by `ready`.
struct TwoParticipants {
    std::filesystem::path home;
    chatd::ChatServer chat;
    int port = 0;
    std::shared_ptr<hssdk> wrapper;
    std::shared_ptr<ChatServices> services;
    std::shared_ptr<HSEngineObj> other = HSEngineObj::create();
    std::shared_ptr<Sender> sender = std::make_shared<Sender>();
    int joins = 0;
    int groups = 0;
    std::string error;

    // The home is a temporary folder `homeStem` + pid; the application joins `groupStem` "Lobby"
    // at its sign-in. `hubDelegate`, when given, hears the hub from before the sign-in.
    bool start(const std::string& homeStem, const std::string& groupStem,
               const std::shared_ptr<HSDelegate>& hubDelegate = nullptr) {
        home = std::filesystem::temp_directory_path() / (homeStem + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "other");
        port = prepareProcess(home, chat, error);
        if (port == 0) return false;

        createApplicationChat(wrapper, services);
        if (hubDelegate) wrapper->hub()->addHSDelegate(hubDelegate);
        HSEngineObj& app = wrapper->getHSEngine();
        StringClass::saveGroupID(groupStem + "Lobby" + std::to_string(::getpid())); // joined at the sign-in
        (void)app.enableSecure(false);
        if (app.anonymousLogin("localhost", static_cast<unsigned>(port), "Ann", "0") != 0)
            return error = "the application's sign-in was refused", false;
        if (!pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, 60000))
            return error = "the application did not join", false;

        (void)other->initialize((home / "other").string(), "config");
        other->setConsoleLog(2);
        other->setDelegate(sender);
        (void)other->enableSecure(false);
        if (other->anonymousLogin("localhost", static_cast<unsigned>(port), "Bob", "4242") != 0 ||
            !sender->waitLogins(1))
            return error = "the sender did not sign in", false;
        return true;
    }

    // Both join a fresh conversation, named `groupStem` N "x" pid into `group`; false when a join
    // did not come.
    bool joinBoth(const std::string& groupStem, std::string& group) {
        group = groupStem + std::to_string(++groups) + "x" + std::to_string(::getpid());
        StringClass::saveGroupID(group);
        BoolClass::setIsIMLogin(false);
        wrapper->getHSEngine().joinNewConversation(group);
        if (!pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, 60000)) return false;
        other->joinNewConversation(group);
        return sender->waitJoins(++joins);
    }

    ~TwoParticipants() {
        if (other) {
            other->logout();
            (void)other->close();
        }
        if (wrapper) {
            wrapper->logout();
            (void)wrapper->getHSEngine().close();
        }
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
};

// The benchmark's set-up `S`, made and started at the first call and kept to the end: the
// library's threads may still report. Null, with the run marked as failed, when it did not start;
// `bench` names the program in the message.
template <class S> S* ready(benchmark::State& state, const char* bench) {
    static S* made = [bench] {
        auto* s = new S;
        if (!s->start()) std::fprintf(stderr, "%s: %s\n", bench, s->error.c_str());
        return s;
    }();
    if (!made->error.empty()) {
        state.SkipWithError(made->error.c_str());
        return nullptr;
    }
    return made;
}

} // namespace chatbench

// The messaging wrapper: the library's events, reported on a thread of the library, take effect
// on the main thread after what was already waiting there, in the order reported, each reaching
// a listener in one post; the sign-in joins the group stored when it succeeds; the join enables
// the in-call view's chat; the chat service's notice tells a refused sign-in from an outage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/chat/ChatTexts.h"
#include "app/chat/HSManager.h"
#include "app/core/LanguageTool.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/FakeInCallView.h"
#include "tests/main/Patience.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class Listener : public HSDelegate {
public:
    explicit Listener(Lines& heard) : m_heard(heard) {}
    void onMessageReciveData(std::shared_ptr<MessageBody> m) override { m_heard.push_back("message " + m->content); }
    void onHSError(std::shared_ptr<HSError> e) override { m_heard.push_back("error " + e->reason); }
    void onMessageSendSucceed(std::shared_ptr<MessageState> s) override { m_heard.push_back("sent " + s->msgId); }
    void onConversationMemberUpdateSuccessed() override { m_heard.push_back("members"); }
    void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo> m) override {
        m_heard.push_back("renamed " + m->name);
    }
    void onGroupMemberInfo(std::shared_ptr<HSGroupMemberInfo>) override { m_heard.push_back("member info"); }

private:
    Lines& m_heard;
};

class MessagingWrapper : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_listener = std::make_shared<Listener>(m_heard);
        m_chat->wrapper->hub()->addHSDelegate(m_listener);
        m_view = coretest::FakeInCallView::create(m_steps);
        auto registered = windowCenter::shared().registerFactory(windowCenter::Window::videoHomeWindow, [view = m_view] {
            auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
            controller->setContentViewController(view);
            return controller;
        });
        ASSERT_TRUE(registered.ok());
    }
    void TearDown() override {
        m_chat.reset();
        CoreTest::TearDown();
    }
    HSEngineDelegate& libraryDelegate() { return *m_chat->wrapper->getHSEngine().delegate(); }
    std::vector<std::string> viewSteps() {
        std::vector<std::string> names;
        for (const auto& step : m_steps->take()) names.push_back(step.method);
        return names;
    }

    std::unique_ptr<chattest::StartedWrapper> m_chat = std::make_unique<chattest::StartedWrapper>();
    Lines m_heard;
    std::shared_ptr<Listener> m_listener;
    std::shared_ptr<coretest::StepLog> m_steps = std::make_shared<coretest::StepLog>();
    std::shared_ptr<coretest::FakeInCallView> m_view;
};

TEST_F(MessagingWrapper, EventsOfTheLibrarysThreadTakeEffectOnMainAfterWhatWaitsThereInOrder) {
    pf::dispatchMain([this] { m_heard.push_back("busy"); });
    std::thread library([this] {
        auto body = std::make_shared<MessageBody>();
        body->content = "hi";
        auto error = std::make_shared<HSError>();
        error->reason = "refused";
        auto state = std::make_shared<MessageState>();
        state->msgId = "7";
        auto member = std::make_shared<HSGroupMemberInfo>();
        member->name = "Bo";
        HSEngineDelegate& events = libraryDelegate();
        events.onMessageReciveData(body);
        events.onGroupMemberInfo(member); // reaches nobody
        events.onHSError(error);
        events.onMessageSendSucceed(state);
        events.onConversationMemberUpdateSuccessed();
        events.onGroupMemberNameUpdated(member);
    });
    library.join();
    EXPECT_TRUE(m_heard.empty());
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_heard, (Lines{"busy", "message hi", "error refused", "sent 7", "members", "renamed Bo"}));
}

// A listener that notes what it hears in the in-call view's step log, so the order of the
// wrapper's own effects and the hub's deliveries shows, with the thread of each.
class SteppingListener : public HSDelegate {
public:
    explicit SteppingListener(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void onMessageReciveData(std::shared_ptr<MessageBody> m) override { m_log->note("message", m->content); }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

TEST_F(MessagingWrapper, AReceivedMessageReachesItsListenerInOnePostToMainInTheLibrarysOrder) {
    auto listener = std::make_shared<SteppingListener>(m_steps);
    m_chat->wrapper->hub()->addHSDelegate(listener);
    pf::RunLoop::main().runUntilIdle();
    auto message = [](const char* text) {
        auto body = std::make_shared<MessageBody>();
        body->content = text;
        return body;
    };
    std::thread library([&] {
        HSEngineDelegate& events = libraryDelegate();
        events.onMessageReciveData(message("first"));
        events.onJoinConversationSucceed(std::make_shared<HSConverSationInfo>());
        events.onMessageReciveData(message("second"));
    });
    library.join();
    // Two listeners (this one and the fixture's) hear two messages, and the wrapper acts once:
    // one task each, no relay in between.
    EXPECT_EQ(pf::RunLoop::main().runUntilIdle(), 2u * 2u + 1u);
    std::vector<std::string> heard;
    for (const coretest::Step& step : m_steps->take()) {
        EXPECT_TRUE(step.onMain) << step.method;
        heard.push_back(step.argument.empty() ? step.method : step.method + " " + step.argument);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"message first", "hsjoinSuccess", "message second"}));
    EXPECT_EQ(m_heard, (Lines{"message first", "message second"}));
}

TEST_F(MessagingWrapper, TheSignInJoinsTheGroupStoredWhenItSucceedsAndTheJoinEnablesTheInCallChat) {
    chattest::SharedService& service = chattest::sharedService(chattest::ServiceKind::plain);
    ASSERT_NE(service.port, 0) << service.error;
    StringClass::saveGroupID("grpWrapperOld");
    HSEngineObj& engine = m_chat->wrapper->getHSEngine();
    ASSERT_EQ(engine.enableSecure(false), 0);
    ASSERT_EQ(engine.anonymousLogin("localhost", static_cast<unsigned>(service.port), "Ann", "7"), 0);
    // A newer meeting's group, stored while the sign-in is under way.
    StringClass::saveGroupID("grpWrapperNew");
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, qvtest::kPatienceMs));

    EXPECT_EQ(viewSteps(), (std::vector<std::string>{"hsjoinSuccess"}));
    bool joinedNew = false, joinedOld = false;
    for (const auto& received : service.server.received()) {
        if (received.text.find("\"sub\"") == std::string::npos) continue;
        joinedNew = joinedNew || received.text.find("grpWrapperNew") != std::string::npos;
        joinedOld = joinedOld || received.text.find("grpWrapperOld") != std::string::npos;
    }
    EXPECT_TRUE(joinedNew);
    EXPECT_FALSE(joinedOld);
}

TEST_F(MessagingWrapper, WithNoGroupStoredTheSignInJoinsTheEmptyId) {
    chattest::SharedService& service = chattest::sharedService(chattest::ServiceKind::plain);
    ASSERT_NE(service.port, 0) << service.error;
    const std::size_t refusals = chattest::count(chattest::messagingLog(), "joinNewConversation: refused: no conversation id");
    HSEngineObj& engine = m_chat->wrapper->getHSEngine();
    ASSERT_EQ(engine.enableSecure(false), 0);
    ASSERT_EQ(engine.anonymousLogin("localhost", static_cast<unsigned>(service.port), "Ann", "7"), 0);
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            return chattest::count(chattest::messagingLog(), "joinNewConversation: refused: no conversation id") >
                   refusals;
        },
        qvtest::kPatienceMs));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(BoolClass::getIMLoggedState());
    EXPECT_TRUE(viewSteps().empty());
}

// A chat service that answers but refuses the sign-in was said to be out of reach: the line told
// the person to wait for a service that was there. The refusal is said instead, once, with the
// service's code and text; the library's own failures of a sign-in (cut short by the lost
// connection, or unanswered) change nothing; the join then says the service is back.
TEST_F(MessagingWrapper, ASignInTheServiceRefusesIsSaidOnceAndNotTakenForAnOutage) {
    auto error = [](std::uint64_t type, std::int32_t code, const char* msg, const char* reason) {
        auto made = std::make_shared<HSError>();
        made->type = type;
        made->code = code;
        made->msg = msg;
        made->reason = reason;
        return made;
    };
    LanguageTool::setUserlanguage("en");
    Lines said;
    const auto& notice = m_chat->wrapper->serviceNotice();
    notice->setDisplay([&](const std::string& line) { said.push_back(line); });
    notice->signingIn();
    std::thread library([&] {
        HSEngineDelegate& events = libraryDelegate();
        events.onHSError(error(HSError::kConnectionLost, 503, "", "disconnected"));
        events.onHSError(error(HSError::kSignInFailed, 503, "reject", "disconnected"));
        events.onHSError(error(HSError::kSignInFailed, 504, "", "timeout"));
        events.onHSError(error(HSError::kSignInFailed, 401, "authentication failed", ""));
        events.onHSError(error(HSError::kSignInFailed, 401, "authentication failed", ""));
        events.onHSError(error(HSError::kHiFailed, 400, "unknown version", ""));
        events.onJoinConversationSucceed(std::make_shared<HSConverSationInfo>());
    });
    library.join();
    pf::RunLoop::main().runUntilIdle();
    std::string refused = chatTexts::text("chat.signInRefused");
    const std::size_t mark = refused.find("%1$@");
    ASSERT_NE(mark, std::string::npos) << refused;
    refused.replace(mark, 4, "401 authentication failed");
    EXPECT_EQ(said, (Lines{"", chatTexts::text("chat.serviceUnreachable"), refused,
                           chatTexts::text("chat.serviceBack")}));
    notice->setDisplay(nullptr);
}

// The library's folder holds the chat history and a log that names the people of a meeting: the
// start-up makes it its owner's alone, whatever the umask, and so is what the library writes.
TEST_F(MessagingWrapper, TheLibrarysFolderAndFilesAreTheOwnersAlone) {
    const fs::path folder = documents() / "log";
    ASSERT_FALSE(fs::exists(folder));
    const mode_t umaskBefore = ::umask(022); // the usual umask, which leaves new folders open to all
    auto wrapper = hssdk::create(HSEngineObj::create());
    wrapper->init_hs_sdk(); // in this test's home
    chattest::logInMessagingHome(wrapper->getHSEngine());
    ::umask(umaskBefore);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    wrapper->logout();
    (void)wrapper->getHSEngine().close();
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, entry.is_directory() ? 0700u : 0600u) << entry.path();
    }
}

} // namespace

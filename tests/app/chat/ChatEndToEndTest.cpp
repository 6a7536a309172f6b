// The meeting chat's start end to end: signed in as demo on the simulated service, joining
// meeting 1001 makes the service report the meeting's chat group with the address of a real
// chatd over TLS on loopback; the application signs in there anonymously, joins the group's
// conversation and enables the in-call view's chat. A chat service whose certificate the bundled
// authority did not sign, or that names another host, is refused: no chat, the meeting goes on,
// and the call end's sign-out ends the library's further attempts. Then the chat itself, worked
// through the console display against a second participant signed in to the same chatd: sending
// and receiving, the unread count and preview while the chat is closed, and the host's permission.
// A chat service that stops, or that the program does not trust, is said once where the person
// looks (and that it is back); lines typed while it is away are marked not sent yet, and the next
// start sends them once, in order. A guest signs in again after the chat service restarts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/chat/ChatPageWindowC.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatServiceNotice.h"
#include "app/chat/ChatServices.h"
#include "app/chat/ChatSignInRetry.h"
#include "app/chat/HSManager.h"
#include "app/chat/MessageCells.h"
#include "app/chat/PeoplePopover.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Console.h"
#include "platform/ui/Window.h"
#include "tests/app/chat/ChatRows.h"
#include "tests/app/chat/ChatServiceFixture.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"
#include "tests/main/ChildProgram.h"
#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/WsTestClient.h"

namespace {

using Window = windowCenter::Window;
using chattest::ServiceKind;

// Counts the member lists stored, as the hub passes their news on.
class MemberListCounter : public HSDelegate {
public:
    void onConversationMemberUpdateSuccessed() override { ++lists; }
    int lists = 0;
};

// chatd as a deployment runs it: a process of its own over TLS with the test authority's
// certificate, keeping its rooms in a store file; killed (SIGKILL) and started again on its port.
class ChatdProgram {
public:
    explicit ChatdProgram(std::string store) : m_store(std::move(store)) {}
    // Starts it on `port` (0: a free one); the port it listens on, or 0 when it did not start.
    int start(int port) {
        m_program = std::make_unique<qvtest::ChildProgram>(std::vector<std::string>{
            CHATD_PROGRAM, "--port", std::to_string(port), "--cert", chattest::certificates().certFile(),
            "--key", chattest::certificates().keyFile(), "--store", m_store});
        return m_program->pid > 0 ? std::atoi(m_program->firstLine().c_str()) : 0;
    }
    void kill() {
        if (m_program) m_program->stop(SIGKILL);
        m_program.reset();
    }
    // The seqs under which the store holds a message of `room` containing `text`, in order.
    std::vector<std::int64_t> storedSeqs(const std::string& room, const std::string& text) const {
        std::vector<std::int64_t> seqs;
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open_v2(m_store.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
        if (opened != SQLITE_OK) return seqs;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(
                db.get(), "SELECT seq FROM messages WHERE topic = ? AND instr(content, ?) > 0 ORDER BY seq",
                -1, &statement, nullptr) != SQLITE_OK)
            return seqs;
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> query(statement, &sqlite3_finalize);
        sqlite3_bind_text(statement, 1, room.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            seqs.push_back(sqlite3_column_int64(statement, 0));
        return seqs;
    }

private:
    std::string m_store;
    std::unique_ptr<qvtest::ChildProgram> m_program;
};

// The new names of members as the hub passes them on.
class RenameListener : public HSDelegate {
public:
    void onGroupMemberNameUpdated(std::shared_ptr<HSGroupMemberInfo> member) override {
        if (member) names.push_back(member->name);
    }
    std::vector<std::string> names;
};

// Counts the library's failed connection attempts as the hub passes them on.
class RefusalCounter : public HSDelegate {
public:
    void onHSError(std::shared_ptr<HSError> error) override {
        if (error->type == 14) {
            ++refusals;
            reason = error->reason;
        }
    }
    int refusals = 0;
    std::string reason;
};

class ChatEndToEnd : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        registerCallArea();
        registerVideoArea();
        ChatPageWindowC::registerScene();
        m_chat = std::make_unique<chattest::StartedWrapper>();
        seam::registerHandler<ChatServicesSeam>(ChatServices::create(m_chat->wrapper));
        for (Window plain : {Window::homeWindow, Window::joinMeetingWindow})
            (void)windowCenter::shared().registerFactory(plain, [] {
                return pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 600, 400}));
            });
        m_chat->wrapper->hub()->addHSDelegate(m_refusals);
    }
    void TearDown() override {
        m_chat.reset();
        if (m_ownGroup) setGroupOf1001("grp-1001");
        ApplicationWindowsTest::TearDown();
    }

    // Meeting 1001's conversation under a name of its own, for a test with a chat service of its
    // own: the tests share one history, in which another service's grp-1001 is a room numbered
    // anew, and the shared service's grp-1001 would then be caught up on from its first message.
    void useOwnGroupFor1001() {
        m_ownGroup = true;
        setGroupOf1001("grp-1001-own");
    }
    // The same under a name no other test or run of this program has used: its history holds
    // nothing of it yet. The name.
    std::string useNewGroupFor1001() {
        static int s_groups = 0;
        m_ownGroup = true;
        const std::string group =
            "grp-1001-new" + std::to_string(++s_groups) + "x" + std::to_string(::getpid());
        setGroupOf1001(group);
        return group;
    }
    static void setGroupOf1001(const std::string& group) {
        probe().configure([&](KPServiceConfig& config) {
            for (auto& meeting : config.meetings)
                if (meeting.number == "1001") meeting.chatGroup = group;
        });
    }

    // The real resources with `caFile` as "rootca.pem": the program's bundle as a deployment
    // would ship it (made once; a program started again finds it there).
    void bundleAuthority(const std::string& caFile) {
        if (!std::filesystem::exists(m_bundle.path() / "rootca.pem")) {
            for (const auto& entry : std::filesystem::directory_iterator(QV_RESOURCES_DIR))
                std::filesystem::create_symlink(entry.path(), m_bundle.path() / entry.path().filename());
            std::filesystem::copy_file(caFile, m_bundle.path() / "rootca.pem");
        }
        pf::Bundle::setMainPath(m_bundle.path());
    }

    // Signs demo in, points the service's chat address at `service` and joins meeting `number`
    // ("number*password" for a meeting with a password).
    void joinMeeting1001(const chattest::SharedService& service, const char* generation,
                         const std::string& number = "1001") {
        joinMeeting(chatAddress(service), generation, number);
    }
    // The same with the chat address `chatAddr`.
    void joinMeeting(const std::string& chatAddr, const char* generation,
                     const std::string& number = "1001") {
        auto& sdk = kpsdk::shared();
        ASSERT_TRUE(sdk.init_kp_sdk(documents().string()));
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        probe().configure([&](KPServiceConfig& config) { config.chatAddr = chatAddr; });
        enumClass::setLoginType(LoginTypes::cloud);
        sdk.kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        ASSERT_NE(sdk.kp_getUserInfo(), nullptr);
        BoolClass::setIsLogin(true); // the login window's part of a named sign-in
        toolsFile::savePlistFile(pf::Value(generation), Parameter::oskeliGeneration);

        sdk.ui_joinConference(number, "", joinMeetingTypes::join);
        coretest::StandardStreamsGuard streams; // the call start points them at the process log
        ASSERT_TRUE(probe().waitForPendingEvents());
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); }, qvtest::kPatienceMs));
        pf::RunLoop::main().runUntilIdle();
    }
    static std::string chatAddress(const chattest::SharedService& service) {
        return "wss://localhost:" + std::to_string(service.port);
    }
    // The texts chatd received that contain every one of `parts`.
    static int received(const chattest::SharedService& service, std::initializer_list<std::string> parts) {
        int found = 0;
        for (const auto& text : service.server.received()) {
            bool all = true;
            for (const auto& part : parts) all = all && text.text.find(part) != std::string::npos;
            found += all ? 1 : 0;
        }
        return found;
    }
    // The in-call view was told that the meeting's chat was joined.
    static bool inCallViewEnabledChat() {
        auto view = VideoHomeViewController::getInstance();
        return view && view->chatBadge().isJoinHS();
    }

    // The full journey for one server generation.
    void signsInJoinsAndIgnoresTheSameReport(const char* generation, bool withGroup) {
        chattest::SharedService& service = chattest::sharedService(ServiceKind::secure);
        ASSERT_NE(service.port, 0) << service.error;
        bundleAuthority(chattest::certificates().caFile());
        service.server.clearReceived();
        joinMeeting1001(service, generation);
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, qvtest::kPatienceMs));
        pf::RunLoop::main().runUntilIdle();

        const std::string userId = std::to_string(kpsdk::shared().kp_getUserInfo()->userId);
        EXPECT_EQ(received(service, {"\"acc\"", "\"" + userId + "\""}), 1);
        EXPECT_EQ(received(service, {"\"acc\"", "grp-1001"}), withGroup ? 1 : 0);
        EXPECT_EQ(received(service, {"\"sub\"", "grp-1001"}), 1);
        EXPECT_EQ(StringClass::getGroupID(), "grp-1001");
        EXPECT_TRUE(inCallViewEnabledChat());
        EXPECT_TRUE(windowCenter::shared().get(Window::videoHomeWindow).value()->window()->isVisible());
        // The chat button shows on the tool bar, with no count while nothing is unread.
        auto view = VideoHomeViewController::getInstance();
        ASSERT_NE(view, nullptr);
        EXPECT_NE(pf::ui::automation::find("chatBtn"), nullptr);
        EXPECT_EQ(view->chatBtn()->attributedTitle().string(), localized("video.chat", "localization"));
        EXPECT_TRUE(view->msgCount()->isHidden());

        // The same report again: no second sign-in.
        const std::size_t signIns = chattest::count(chattest::messagingLog(), "anonymousLogin");
        auto again = std::make_shared<KPChatGroupInfo>();
        again->chat_grp_id = "grp-1001";
        again->chat_addr = chatAddress(service);
        probe().emitOnNotifyChatInfo(again);
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        EXPECT_EQ(chattest::count(chattest::messagingLog(), "anonymousLogin"), signIns);
        EXPECT_TRUE(BoolClass::getIMLoggedState());
    }

    // Joins `number` over TLS until the meeting's chat is joined; the in-call view then.
    std::shared_ptr<VideoHomeViewController> joinWithChat(const std::string& number) {
        chattest::SharedService& service = chattest::sharedService(ServiceKind::secure);
        EXPECT_NE(service.port, 0) << service.error;
        bundleAuthority(chattest::certificates().caFile());
        joinMeeting1001(service, "1", number);
        EXPECT_TRUE(
            pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, qvtest::kPatienceMs));
        pf::RunLoop::main().runUntilIdle();
        return VideoHomeViewController::getInstance();
    }
    // Joins meeting 1001 as the guest Ann over TLS until the meeting's chat is joined, on a home
    // where nobody has signed in (so no server generation is stored); the in-call view then. The
    // chat service is the shared one, or the one at `chatAddr`.
    std::shared_ptr<VideoHomeViewController> joinAsGuestWithChat(std::string chatAddr = {}) {
        if (chatAddr.empty()) {
            chattest::SharedService& service = chattest::sharedService(ServiceKind::secure);
            EXPECT_NE(service.port, 0) << service.error;
            chatAddr = chatAddress(service);
        }
        bundleAuthority(chattest::certificates().caFile());
        auto& sdk = kpsdk::shared();
        EXPECT_TRUE(sdk.init_kp_sdk(documents().string()));
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        probe().configure([&](KPServiceConfig& config) { config.chatAddr = chatAddr; });
        enumClass::setLoginType(LoginTypes::cloud);
        BoolClass::setIsLogin(false);
        EXPECT_FALSE(toolsFile::getPlistParameter(Parameter::oskeliGeneration));
        sdk.ui_anonymousJoin("srv.example", 443, "1001", "Ann", "");
        coretest::StandardStreamsGuard streams; // the call start points them at the process log
        EXPECT_TRUE(probe().waitForPendingEvents());
        EXPECT_TRUE(
            pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); }, qvtest::kPatienceMs));
        EXPECT_TRUE(
            pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, qvtest::kPatienceMs));
        pf::RunLoop::main().runUntilIdle();
        return VideoHomeViewController::getInstance();
    }
    // In the joined meeting 1001 with Bob: the person sends `mine` and Bob sends `theirs` (one word
    // each); `mine` reaches Bob under the external id `ownId`, and the chat window draws it on the
    // right and Bob's on the left.
    static void ownOnTheRightOthersOnTheLeft(const std::string& mine, const std::string& theirs,
                                             const std::string& ownId) {
        chattest::OtherParticipant bob("Bob");
        ASSERT_TRUE(
            bob.join(chattest::sharedService(ServiceKind::secure).port, "grp-1001", chattest::Security::tls));
        console("click chatBtn");
        auto page = chatPage();
        ASSERT_NE(page, nullptr);
        console("type inputView " + mine);
        console("key return");
        auto sent = bob.waitForText(mine);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->externalInfo, ownId);
        const int own = waitForRow(*page, mine);
        ASSERT_GE(own, 0);
        EXPECT_NE(std::dynamic_pointer_cast<MessageRightCell>(page->mainTab()->view(0, own)), nullptr)
            << "own message drawn on the left";
        ASSERT_FALSE(bob.facade->sendMessage(0, "grp-1001", theirs).empty());
        const int other = waitForRow(*page, theirs);
        ASSERT_GE(other, 0);
        auto cell = std::dynamic_pointer_cast<MessageLeftCell>(page->mainTab()->view(0, other));
        ASSERT_NE(cell, nullptr) << "Bob's message drawn on the right";
        EXPECT_EQ(cell->name()->stringValue(), "Bob");
    }
    // One console line as a person types it; what the console printed.
    static std::string console(const std::string& line) {
        std::istringstream in;
        std::ostringstream out;
        pf::ui::Console display(in, out, pf::ui::Console::Mode::script);
        EXPECT_TRUE(display.execute(line)) << line << ": " << out.str();
        (void)probe().waitForPendingEvents();
        pf::RunLoop::main().runUntilIdle();
        return out.str();
    }
    static std::shared_ptr<ChatPageViewController> chatPage() {
        auto window = pf::ui::automation::findWindow("chatWindow");
        return window ? std::dynamic_pointer_cast<ChatPageViewController>(window->contentViewController()) : nullptr;
    }
    // Lets the messaging events come in until the chat window shows a row with `text`; its row.
    static int waitForRow(ChatPageViewController& page, const std::string& text) {
        return chattest::waitForRow(page, text);
    }
    static std::string localized(const char* key, const char* table) {
        return LanguageTool::localizedString(key, table);
    }

    // The application's log lines so far that hold `part`.
    std::size_t logged(const std::string& part) {
        std::size_t found = 0;
        for (const std::string& line : m_log.messages())
            found += line.find(part) != std::string::npos ? 1 : 0;
        return found;
    }
    // A chatd of its own that keeps one anonymous account at a time, on plain websockets, with
    // the account taken by another party's connection (`holder`); the program joins meeting
    // 1001 with it as the chat service, and its chat sign-in is refused for want of room.
    void joinRefusedForRoom(chatd::ChatServer& service, chatd::test::WsTestClient& holder) {
        chatd::ChatServerConfig config;
        config.maxAccounts = 1;
        chatd::Result<int> port = service.start(config);
        ASSERT_TRUE(port.ok()) << port.error().message;
        ASSERT_TRUE(holder.connect(port.value())) << holder.error();
        holder.sendText(R"({"hi": {"id": "1", "ver": "0.15.14"}})");
        holder.sendText(R"({"acc": {"id": "2", "scheme": "anonymous", "user": "new", "login": true}})");
        bool made = false;
        while (!made) {
            auto answer = holder.receive(qvtest::kPatience);
            ASSERT_TRUE(answer) << "the party got no account";
            made = answer->text.find("\"code\":201") != std::string::npos;
        }
        useOwnGroupFor1001();
        joinMeeting("ws://localhost:" + std::to_string(port.value()), "1");
        ASSERT_TRUE(pf::RunLoop::main().runUntil(
            [&] { return logged("chat sign-in refused by the chat service (503 ") > 0; },
            qvtest::kPatienceMs));
        pf::RunLoop::main().runUntilIdle();
        EXPECT_EQ(logged("trying again in 5 s"), 1u);
        EXPECT_FALSE(BoolClass::getIMLoggedState());
        EXPECT_TRUE(BoolClass::getIsInMeeting());
        // Not before its time.
        pf::RunLoop::main().advance(ChatSignInRetry::kDelaysMs[0] - 1);
        pf::RunLoop::main().runUntilIdle();
        EXPECT_EQ(logged("chat sign-in: trying again"), 0u);
    }

    // The program joins meeting 1001 with `service` (plain websockets) as its chat service, until
    // the meeting's chat is joined; the in-call view then.
    std::shared_ptr<VideoHomeViewController> joinWithChatAt(const chatd::ChatServer& service) {
        joinMeeting("ws://localhost:" + std::to_string(service.port()), "1");
        EXPECT_TRUE(
            pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, qvtest::kPatienceMs));
        pf::RunLoop::main().runUntilIdle();
        return VideoHomeViewController::getInstance();
    }
    // The program ends: the meeting is left and the messaging library signed out and closed; the
    // next start's messaging comes afresh, on the same home.
    void endAndStartTheProgramAgain() {
        kpsdk::shared().kp_leaveConference();
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        m_chat.reset();
        m_chat = std::make_unique<chattest::StartedWrapper>();
        seam::registerHandler<ChatServicesSeam>(ChatServices::create(m_chat->wrapper));
        pf::RunLoop::main().runUntilIdle();
    }
    static std::string chatText(const char* key) { return LanguageTool::localizedString(key, "InfoPlist"); }
    // Whether `label` shows `text`.
    static bool shows(const std::shared_ptr<pf::ui::TextField>& label, const std::string& text) {
        return label && !label->isHidden() && label->stringValue() == text;
    }
    // The publications of `text` among the texts a chat service received.
    static int published(const std::vector<chatd::ReceivedText>& texts, const std::string& text) {
        int found = 0;
        for (const auto& received : texts)
            found += received.text.find("\"pub\"") != std::string::npos &&
                     received.text.find("\\\"data\\\": \\\"" + text + "\\\"") != std::string::npos;
        return found;
    }
    // The library's log lines so far that hold `part` (the log is the whole program's).
    static std::size_t libraryLogged(const std::string& part) {
        return chattest::count(chattest::messagingLog(), part);
    }
    // Lets the run loop turn until the library has logged `part` once more than `before` times.
    static bool libraryLogsAgain(const std::string& part, std::size_t before) {
        return pf::RunLoop::main().runUntil([&] { return libraryLogged(part) > before; },
                                            qvtest::kPatienceMs);
    }

    coretest::TempFolder m_bundle;
    coretest::LogCapture m_log;
    std::unique_ptr<chattest::StartedWrapper> m_chat;
    std::shared_ptr<RefusalCounter> m_refusals = std::make_shared<RefusalCounter>();
    bool m_ownGroup = false; // meeting 1001 was given a conversation of its own
};

TEST_F(ChatEndToEnd, Meeting1001SignsInToItsChatOverTlsAndJoinsItsConversation) {
    signsInJoinsAndIgnoresTheSameReport("1", false);
}

TEST_F(ChatEndToEnd, OnServerGenerationTwoTheSignInCarriesTheMeetingsGroup) {
    signsInJoinsAndIgnoresTheSameReport("2", true);
}

TEST_F(ChatEndToEnd, AnUntrustedChatServiceIsRefusedAndTheMeetingGoesOn) {
    struct Case {
        const char* name;
        ServiceKind service;
        bool otherAuthority; // the bundle's "rootca.pem" is the unrelated authority
    };
    const Case cases[] = {{"another authority", ServiceKind::secure, true},
                          {"a certificate for another host", ServiceKind::otherHost, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chattest::SharedService& service = chattest::sharedService(c.service);
        ASSERT_NE(service.port, 0) << service.error;
        if (std::filesystem::exists(m_bundle.path() / "rootca.pem")) {
            std::filesystem::remove_all(m_bundle.path());
            std::filesystem::create_directories(m_bundle.path());
        }
        bundleAuthority(c.otherAuthority ? chattest::certificates().otherCaFile() : chattest::certificates().caFile());
        service.server.clearReceived();
        m_refusals->refusals = 0;
        const std::string before = chattest::messagingLog();
        const std::size_t logged = chattest::count(before, "LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
        const std::size_t signIns = chattest::count(before, "anonymousLogin");
        if (!BoolClass::getIsInMeeting()) joinMeeting1001(service, "1");
        else {
            auto info = std::make_shared<KPChatGroupInfo>();
            info->chat_grp_id = "grp-1001";
            info->chat_addr = chatAddress(service);
            probe().emitOnNotifyChatInfo(info);
            ASSERT_TRUE(probe().waitForPendingEvents());
        }
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return m_refusals->refusals > 0; }, qvtest::kPatienceMs));

        EXPECT_FALSE(m_refusals->reason.empty());
        EXPECT_GT(chattest::count(chattest::messagingLog(), "LWS_CALLBACK_CLIENT_CONNECTION_ERROR"), logged);
        EXPECT_EQ(chattest::count(chattest::messagingLog(), "anonymousLogin"), signIns + 1); // none of ours again
        EXPECT_FALSE(BoolClass::getIMLoggedState());
        EXPECT_FALSE(inCallViewEnabledChat());
        EXPECT_EQ(received(service, {"\"hi\""}), 0);
        EXPECT_TRUE(BoolClass::getIsInMeeting());
        EXPECT_TRUE(windowCenter::shared().get(Window::videoHomeWindow).value()->window()->isVisible());

        // The call end signs out of the chat service; the library tries no more. Its attempts
        // are 5 s apart, so a quiet 6 s shows it.
        m_chat->wrapper->logout();
        pf::RunLoop::main().runUntilIdle();
        const int refusals = m_refusals->refusals;
        EXPECT_FALSE(pf::RunLoop::main().runUntil([&] { return m_refusals->refusals > refusals; }, 6000));
    }
}

TEST_F(ChatEndToEnd, InMeeting1001APersonChatsWithAnotherParticipant) {
    auto view = joinWithChat("1001");
    ASSERT_NE(view, nullptr);
    chattest::OtherParticipant bob("Bob");
    ASSERT_TRUE(bob.join(chattest::sharedService(ServiceKind::secure).port, "grp-1001", chattest::Security::tls));

    console("click chatBtn");
    auto page = chatPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->view()->window()->isVisible());
    console("type inputView hello");
    console("key return");
    auto hello = bob.waitForText("hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->externalInfo, std::to_string(kpsdk::shared().kp_getUserInfo()->userId));
    EXPECT_EQ(page->inputView()->string(), "");
    const int own = waitForRow(*page, "hello");
    ASSERT_GE(own, 0);
    EXPECT_EQ(page->messages()[static_cast<std::size_t>(own)]->type, 0); // drawn on the right

    ASSERT_FALSE(bob.facade->sendMessage(0, "grp-1001", "hi").empty());
    const int reply = waitForRow(*page, "hi");
    ASSERT_GE(reply, 0);
    auto cell = std::dynamic_pointer_cast<MessageLeftCell>(page->mainTab()->view(0, reply));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->name()->stringValue(), "Bob");
    EXPECT_EQ(cell->content()->stringValue(), "hi");

    // Closed, the chat leaves the next message to the tool bar: the count and a preview.
    console("close chatWindow");
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(view->chatBadge().isVisible());
    ASSERT_FALSE(bob.facade->sendMessage(0, "grp-1001", "are you there?").empty());
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return !view->msgCount()->isHidden(); }, qvtest::kPatienceMs));
    EXPECT_EQ(view->chatBtn()->attributedTitle().string(), localized("video.chat", "localization") + "（1）");
    const auto& popover = view->chatBadge().popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isShown());
    auto preview = std::dynamic_pointer_cast<MessagePreviewContent>(view->chatBadge().msgPopover());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->nameTitle()->stringValue(), "Bob：");
    EXPECT_EQ(preview->msgTitle()->stringValue(), "are you there?");
    // Sized by the display's metric at 14 points (7 per character): "Bob：" 28, the whole 126.
    EXPECT_EQ(popover->contentSize(), (pf::ui::Size{126 + 25, 44}));
    EXPECT_DOUBLE_EQ(preview->nameConstraint()->constant(), 28);
    EXPECT_DOUBLE_EQ(preview->msgConstraint()->constant(), 126 - 28);
    EXPECT_EQ(page->messages().size(), 0u); // nothing re-read while closed

    // Opening the chat shows the message and reads the conversation: the history marks it read
    // once shown, on a worker.
    console("click chatBtn");
    EXPECT_TRUE(page->view()->window()->isVisible());
    EXPECT_GE(waitForRow(*page, "are you there?"), 0);
    EXPECT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return m_chat->wrapper->getHSEngine().getConversationUnreadMessageCount("grp-1001") == 0; },
        qvtest::kPatienceMs));
    EXPECT_EQ(view->chatBtn()->attributedTitle().string(), localized("video.chat", "localization"));
    EXPECT_TRUE(view->msgCount()->isHidden());
}

TEST_F(ChatEndToEnd, InMeeting1002TheHostsPermissionReachesTheServiceAndTheWindowFollowsIt) {
    auto view = joinWithChat("1002*4321"); // demo hosts 1002
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(StringClass::getGroupID(), "grp-1002");
    chattest::OtherParticipant bob("Bob");
    ASSERT_TRUE(bob.join(chattest::sharedService(ServiceKind::secure).port, "grp-1002", chattest::Security::tls));
    console("click chatBtn");
    auto page = chatPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->chatView()->isHidden()); // the host's control

    // All muted: the service is told, and the window shows the overlay and keeps a typed text.
    console("type inputView \"while muted\"");
    console("click chooseChatBtn");
    ASSERT_TRUE(page->chatPopover()->isShown());
    probe().clearCalls();
    console("click allMuteBtn");
    ASSERT_EQ(probe().callCount("setInConfChatOptions:"), 1u);
    EXPECT_EQ(probe().lastCall("setInConfChatOptions:")->arguments.at(0), "0");
    EXPECT_GE(probe().callCount("getInConfChatOptions"), 1u); // the service's answer refreshed the window
    EXPECT_FALSE(page->allMuteView()->isHidden());
    console("key return");
    EXPECT_EQ(page->inputView()->string(), "while muted");

    // Public chat only: no member chooser, and a message goes to the meeting's group.
    console("click chooseChatBtn");
    console("click onlyPublicBtn");
    EXPECT_EQ(probe().lastCall("setInConfChatOptions:")->arguments.at(0), "2");
    EXPECT_EQ(kpsdk::shared().kp_getInConfChatOptions(), KPChatOptionsType::publicOnly);
    EXPECT_TRUE(page->allMuteView()->isHidden());
    EXPECT_TRUE(page->customView()->isHidden());
    EXPECT_TRUE(page->sendTitle()->isHidden());
    console("key return");
    auto sent = bob.waitForText("while muted");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->type, 0u); // public

    // The service's own change (another host's, say) reaches the open window too.
    auto muted = std::make_shared<KPConfChatOption>();
    muted->chatOption = KPChatOptionsType::allMuted;
    probe().programResult("getInConfChatOptions", 0);
    probe().emitOnInConfChatOptions(muted);
    ASSERT_TRUE(probe().waitForPendingEvents());
    pf::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(page->allMuteView()->isHidden());
}

// Each side of the chat for a guest: the chat service knows a guest by the conference device id,
// so a guest's own message carries it and is drawn on the right; Bob's is drawn on the left.
TEST_F(ChatEndToEnd, AGuestsOwnMessagesAreOnTheRightAndTheOthersOnTheLeft) {
    auto view = joinAsGuestWithChat();
    ASSERT_NE(view, nullptr);
    auto user = kpsdk::shared().kp_getUserInfo();
    ASSERT_NE(user, nullptr);
    ownOnTheRightOthersOnTheLeft("guest-mine", "guest-theirs", std::to_string(user->deviceId));
}

// The same for a person signed in with an account, whom the chat service knows by the user id.
TEST_F(ChatEndToEnd, ASignedInUsersOwnMessagesAreOnTheRightAndTheOthersOnTheLeft) {
    auto view = joinWithChat("1001");
    ASSERT_NE(view, nullptr);
    ownOnTheRightOthersOnTheLeft("named-mine", "named-theirs",
                                 std::to_string(kpsdk::shared().kp_getUserInfo()->userId));
}

// Anybody in the meeting reads the user's external id off the member list and may sign in to
// the chat with it. Such a member's lines were drawn on the user's own side, and its member row,
// once stored, could rename the user's lines and give its name to what the user sends; the
// member picker left it out as the user. Its lines are another member's now, under its own
// name, and the user's keep the user's name.
TEST_F(ChatEndToEnd, AMemberGivingTheUsersIdIsDrawnOnTheLeftUnderItsOwnName) {
    auto view = joinWithChat("1001");
    ASSERT_NE(view, nullptr);
    const std::string ownId = std::to_string(kpsdk::shared().kp_getUserInfo()->userId);
    chattest::OtherParticipant mallory("Mallory", ownId);
    ASSERT_TRUE(
        mallory.join(chattest::sharedService(ServiceKind::secure).port, "grp-1001", chattest::Security::tls));
    console("click chatBtn");
    auto page = chatPage();
    ASSERT_NE(page, nullptr);
    console("type inputView named-first");
    console("key return");
    ASSERT_NE(mallory.waitForText("named-first"), nullptr);

    // Two lists: the first stores Mallory, in the second she is a member stored before, whose
    // row renames stored lines.
    HSEngineObj& engine = m_chat->wrapper->getHSEngine();
    auto lists = std::make_shared<MemberListCounter>();
    m_chat->wrapper->hub()->addHSDelegate(lists);
    for (int i = 0; i < 2; ++i) {
        const int before = lists->lists;
        ASSERT_EQ(engine.refreshConversationMemberList(), 0);
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return lists->lists > before; }, qvtest::kPatienceMs));
    }
    console("type inputView named-second");
    console("key return");
    ASSERT_FALSE(mallory.facade->sendMessage(0, "grp-1001", "posing").empty());
    const int posing = waitForRow(*page, "posing");
    ASSERT_GE(posing, 0);
    auto theirs = std::dynamic_pointer_cast<MessageLeftCell>(page->mainTab()->view(0, posing));
    ASSERT_NE(theirs, nullptr) << "Mallory's line drawn on the user's side";
    EXPECT_EQ(theirs->name()->stringValue(), "Mallory");
    const std::string userName = engine.getUserInfo()->userName;
    ASSERT_FALSE(userName.empty());
    for (const char* mine : {"named-first", "named-second"}) {
        SCOPED_TRACE(mine);
        const int row = waitForRow(*page, mine);
        ASSERT_GE(row, 0);
        auto cell = std::dynamic_pointer_cast<MessageRightCell>(page->mainTab()->view(0, row));
        ASSERT_NE(cell, nullptr) << "the user's line drawn on the left";
        EXPECT_EQ(cell->name()->stringValue(), userName);
    }

    // The member picker lists her among the others.
    console("click choosePeopleBtn");
    auto people = page->peopleVc();
    const bool listed = pf::RunLoop::main().runUntil(
        [&] {
            for (const auto& member : people->members)
                if (member->name == "Mallory") return true;
            return false;
        },
        qvtest::kPatienceMs);
    EXPECT_TRUE(listed) << "Mallory taken for the user and left out of the picker";
}

// Says `text` in `group` as `member` does, and waits until the service has it.
void say(chattest::OtherParticipant& member, const std::string& group, const std::string& text) {
    const std::size_t before = member.delegate->seen().sent.size();
    ASSERT_FALSE(member.facade->sendMessage(0, group, text).empty()) << text;
    ASSERT_TRUE(member.delegate->waitFor([&](const auto& seen) { return seen.sent.size() > before; }))
        << text;
}

// The name the chat window shows above the row of `text`, scrolled into view or not ("" when it
// has no such row).
std::string shownName(ChatPageViewController& page, const std::string& text) {
    const int row = chattest::waitForRow(page, text);
    if (row < 0) return {};
    const MessageModel& shown = *page.messages()[static_cast<std::size_t>(row)];
    return shown.msgType == MessageBody::kPrivate ? chatRows::privateHeader(shown).string() : shown.name;
}

// Whoever joined later caught up on the lines of the people who had left, or come back (a guest's
// every join is a new chat account), under no name; and once a guest had left, another guest's
// new name (every guest gives the same device id) was written over the first one's lines. Each
// line is shown under its own sender's name, and stays so.
TEST_F(ChatEndToEnd, ALaterJoinerSeesEveryEarlierLineUnderItsSendersName) {
    const std::string group = useNewGroupFor1001();
    const int port = chattest::sharedService(ServiceKind::secure).port;
    ASSERT_NE(port, 0);
    const std::string guestId = "7000001"; // the device id every guest of the simulated service gives
    {
        chattest::OtherParticipant erin("Erin", guestId);
        ASSERT_TRUE(erin.join(port, group, chattest::Security::tls));
        say(erin, group, "erin one");
        say(erin, group, "erin two");
    } // she leaves the meeting
    auto erinAgain = std::make_unique<chattest::OtherParticipant>("Erin", guestId);
    ASSERT_TRUE(erinAgain->join(port, group, chattest::Security::tls));
    say(*erinAgain, group, "erin three");
    chattest::OtherParticipant bob("Bob", guestId);
    ASSERT_TRUE(bob.join(port, group, chattest::Security::tls));
    say(bob, group, "bob one");

    auto view = joinWithChat("1001"); // demo, from a history that holds nothing of the meeting
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(StringClass::getGroupID(), group);
    console("click chatBtn");
    auto page = chatPage();
    ASSERT_NE(page, nullptr);
    const std::pair<const char*, const char*> caughtUp[] = {
        {"erin one", "Erin"}, {"erin two", "Erin"}, {"erin three", "Erin"}, {"bob one", "Bob"}};
    for (const auto& [text, name] : caughtUp)
        EXPECT_EQ(shownName(*page, text), name) << text;

    // Erin leaves again, and the program knows her gone; Bob renames himself and speaks.
    erinAgain.reset();
    HSEngineObj& engine = m_chat->wrapper->getHSEngine();
    auto online = [&] {
        std::vector<std::shared_ptr<HSGroupMemberInfo>> members;
        engine.getConversationMemberList(group, members);
        std::vector<std::string> names;
        for (const auto& member : members)
            names.push_back(member->name);
        return names;
    };
    auto lists = std::make_shared<MemberListCounter>();
    m_chat->wrapper->hub()->addHSDelegate(lists);
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            const int before = lists->lists;
            if (engine.refreshConversationMemberList() != 0 ||
                !pf::RunLoop::main().runUntil([&] { return lists->lists > before; }, qvtest::kPatienceMs))
                return false;
            const auto names = online();
            return std::find(names.begin(), names.end(), "Erin") == names.end();
        },
        qvtest::kPatienceMs))
        << "Erin is still online";
    auto renames = std::make_shared<RenameListener>();
    m_chat->wrapper->hub()->addHSDelegate(renames);
    bob.facade->changeUserDisplayName("Robert");
    say(bob, group, "robert speaks");
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return std::count(renames->names.begin(), renames->names.end(), "Robert") > 0; },
        qvtest::kPatienceMs))
        << "Bob's rename never reached the program";
    pf::RunLoop::main().advance(ChatPageViewController::kNamesReadDelayMs); // the window reads the names
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return shownName(*page, "bob one") == "Robert"; },
                                             qvtest::kPatienceMs))
        << "Bob's rename did not reach his line";
    const std::pair<const char*, const char*> after[] = {{"erin one", "Erin"},
                                                         {"erin two", "Erin"},
                                                         {"erin three", "Erin"},
                                                         {"bob one", "Robert"},
                                                         {"robert speaks", "Robert"}};
    for (const auto& [text, name] : after)
        EXPECT_EQ(shownName(*page, text), name) << text;
}

// After a restart a private row of the person's own read "To  (private)", with no name, until the
// other had rejoined, and for a guest (a new chat account at each join) for good; the history of
// the other side named nobody either. Both name the receiver after both programs start again.
TEST_F(ChatEndToEnd, PrivateRowsNameTheirReceiverAfterBothProgramsStartAgain) {
    const std::string group = useNewGroupFor1001();
    const int port = chattest::sharedService(ServiceKind::secure).port;
    ASSERT_NE(port, 0);
    ASSERT_NE(joinAsGuestWithChat(), nullptr); // Ann
    chattest::OtherParticipant dan("Dan");
    ASSERT_TRUE(dan.join(port, group, chattest::Security::tls));
    console("click chatBtn");
    auto page = chatPage();
    ASSERT_NE(page, nullptr);
    console("click choosePeopleBtn");
    auto people = page->peopleVc();
    std::size_t danRow = 0;
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            for (std::size_t i = 0; i < people->members.size(); ++i)
                if (people->members[i]->name == "Dan") danRow = i;
            return danRow > 0;
        },
        qvtest::kPatienceMs));
    console("select tab " + std::to_string(danRow));
    console("type inputView \"to dan\"");
    console("key return");
    ASSERT_NE(dan.waitForText("to dan"), nullptr);
    const std::string annAccount = m_chat->wrapper->getHSEngine().getUserInfo()->userId;
    say(dan, annAccount, "to ann");
    ASSERT_GE(waitForRow(*page, "to ann"), 0);

    // Both programs end; Dan's starts again on its history first.
    endAndStartTheProgramAgain();
    dan.facade->logout();
    (void)dan.facade->close();
    dan.facade = HSEngineObj::create();
    dan.delegate = std::make_shared<hs::engine::test::FacadeDelegate>();
    ASSERT_TRUE(dan.join(port, group, chattest::Security::tls));
    ASSERT_TRUE(dan.delegate->waitFor([](const auto& seen) { return seen.memberUpdates > 0; }));
    std::vector<std::shared_ptr<HSGroupMemberInfo>> members;
    dan.facade->getConversationMemberList(group, members); // once the list that came is stored
    std::vector<std::shared_ptr<MessageBody>> rows;
    ASSERT_EQ(dan.facade->getConversationMessage(group, 0, 0, rows), 0);
    std::map<std::string, std::pair<std::string, std::string>> danSees; // text: name, receiver's
    for (const auto& row : rows)
        danSees[row->content] = {row->name, row->receiveName};
    EXPECT_EQ(danSees["to dan"].first, "Ann");
    EXPECT_EQ(danSees["to ann"].second, "Ann") << "Dan's own private line names no receiver";

    ASSERT_NE(joinAsGuestWithChat(), nullptr); // Ann again: a new chat account
    console("click chatBtn");
    page = chatPage();
    ASSERT_NE(page, nullptr);
    const std::string privately = chatText("chat.privateMsg");
    EXPECT_EQ(shownName(*page, "to dan"), chatText("chat.send2") + "Dan" + privately);
    EXPECT_EQ(shownName(*page, "to ann"), "Dan" + privately);
}

// The chat service refused the program's chat sign-in (503: its accounts were at their bound) and
// the library, left connected, never asked again: the meeting went on without chat and nothing
// said why. The program now says so in its log and signs in again after 5 s, on the run loop's
// clock; once the service has room, the chat is joined.
TEST_F(ChatEndToEnd, AChatSignInRefusedForWantOfRoomIsMadeAgainLater) {
    chatd::ChatServer service;
    chatd::test::WsTestClient holder;
    joinRefusedForRoom(service, holder);
    if (HasFatalFailure()) return;

    // The other party leaves: its account gives way to the next.
    holder.sendClose();
    ASSERT_TRUE(holder.waitClosed(qvtest::kPatience));
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return service.connectionCount() == 1; }, qvtest::kPatienceMs));
    pf::RunLoop::main().advance(1);
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, qvtest::kPatienceMs));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(logged("chat sign-in: trying again (attempt 2)"), 1u);
    EXPECT_TRUE(inCallViewEnabledChat());
    int accounts = 0;
    for (const auto& text : service.received())
        accounts += text.text.find("\"acc\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(accounts, 3) << "the party's, the refused one and the one made again";
    EXPECT_EQ(service.connectionCount(), 1) << "the refused connection stayed open beside the new one";
}

// Refused again and again, the sign-in is made again at longer intervals; the call's end stops it
// (one line in the log), and nothing more reaches the chat service however long the program runs.
TEST_F(ChatEndToEnd, ARefusedChatSignInIsMadeAgainUntilTheCallEnds) {
    chatd::ChatServer service;
    chatd::test::WsTestClient holder;
    joinRefusedForRoom(service, holder);
    if (HasFatalFailure()) return;
    auto acc = [&] {
        int found = 0;
        for (const auto& text : service.received())
            found += text.text.find("\"acc\"") != std::string::npos ? 1 : 0;
        return found;
    };
    pf::RunLoop::main().advance(1);
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] { return logged("chat sign-in refused by the chat service (503 ") == 2; }, qvtest::kPatienceMs));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(logged("trying again in 15 s"), 1u);
    EXPECT_EQ(acc(), 3);

    kpsdk::shared().kp_leaveConference();
    ASSERT_TRUE(probe().waitForPendingEvents());
    pf::RunLoop::main().runUntilIdle();
    ASSERT_FALSE(BoolClass::getIsInMeeting());
    EXPECT_EQ(logged("chat sign-in: no further attempt: the call ended"), 1u);
    for (int minute = 0; minute < 5; ++minute)
        pf::RunLoop::main().advance(60'000);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(logged("chat sign-in: trying again (attempt 3)"), 0u);
    EXPECT_EQ(acc(), 3);
    EXPECT_FALSE(BoolClass::getIMLoggedState());
}

// The chat service refused the meeting conversation's subscription (503: its topics were at their
// bound, all of them held by another party): the meeting went on without its chat and nothing
// said so. The subscription is made again on the chat sign-in's schedule, with a line in the
// application's log at each refusal and each attempt; once the service has room, the chat is
// joined.
TEST_F(ChatEndToEnd, ASubscriptionRefusedForWantOfRoomIsMadeAgainOnTheSignInsSchedule) {
    chatd::ChatServer service;
    chatd::ChatServerConfig config;
    config.maxTopics = 1;
    chatd::Result<int> port = service.start(config);
    ASSERT_TRUE(port.ok()) << port.error().message;
    chatd::test::WsTestClient holder; // takes the one topic, in use while it is connected
    ASSERT_TRUE(holder.connect(port.value())) << holder.error();
    holder.sendText(R"({"hi": {"id": "1", "ver": "0.15.14"}})");
    holder.sendText(R"({"acc": {"id": "2", "scheme": "anonymous", "user": "new", "login": true}})");
    holder.sendText(R"({"sub": {"id": "3", "topic": "grpHeld"}})");
    bool subscribed = false;
    while (!subscribed) {
        auto answer = holder.receive(qvtest::kPatience);
        ASSERT_TRUE(answer) << "the party got no topic";
        subscribed = answer->text.find("\"id\":\"3\"") != std::string::npos &&
                     answer->text.find("\"code\":200") != std::string::npos;
    }
    useOwnGroupFor1001();
    joinMeeting("ws://localhost:" + std::to_string(port.value()), "1");
    const std::string refused = "chat subscription refused by the chat service (503 ";
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return logged(refused) == 1; }, qvtest::kPatienceMs));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(logged("trying again in 5 s"), 1u);
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    EXPECT_FALSE(inCallViewEnabledChat());

    // Refused again at the first attempt, and not before its time.
    pf::RunLoop::main().advance(ChatSignInRetry::kDelaysMs[0] - 1);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(logged("chat subscription: trying again"), 0u);
    pf::RunLoop::main().advance(1);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return logged(refused) == 2; }, qvtest::kPatienceMs));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(logged("chat subscription: trying again (attempt 2)"), 1u);
    EXPECT_EQ(logged("trying again in 15 s"), 1u);
    EXPECT_FALSE(inCallViewEnabledChat());

    // The other party leaves: its topic gives way, and the next attempt joins.
    holder.sendClose();
    ASSERT_TRUE(holder.waitClosed(qvtest::kPatience));
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return service.connectionCount() == 1; }, qvtest::kPatienceMs));
    pf::RunLoop::main().advance(ChatSignInRetry::kDelaysMs[1]);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return inCallViewEnabledChat(); }, qvtest::kPatienceMs));
    EXPECT_EQ(logged("chat subscription: trying again (attempt 3)"), 1u);
    EXPECT_TRUE(BoolClass::getIMLoggedState());
    EXPECT_EQ(logged(refused), 2u);
}

// The chat service stopped in the middle of a meeting: the chat window said nothing, a typed line
// looked like a delivered one, and when the program ended before the service came back, the next
// start never sent those lines and listed them as delivered. The window now says the service
// cannot be reached, once, and marks each such line "not sent yet"; the next start sends them
// once, in their order, when its chat is joined.
TEST_F(ChatEndToEnd, LinesTypedWhileTheChatServiceIsAwayAreSentOnceAfterBothStartAgain) {
    chatd::ChatServer service; // plain: a TLS service stopped leaves OpenSSL objects unfreed
    chatd::Result<int> port = service.start(chatd::ChatServerConfig{});
    ASSERT_TRUE(port.ok()) << port.error().message;
    useNewGroupFor1001();
    ASSERT_NE(joinWithChatAt(service), nullptr);
    console("click chatBtn");
    auto page = chatPage();
    ASSERT_NE(page, nullptr);

    service.stop();
    const std::string away = chatText("chat.serviceUnreachable");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return shows(page->chatServiceLb(), away); },
                                             qvtest::kPatienceMs));
    const char* lines[] = {"first while away", "second while away", "third while away"};
    for (const char* line : lines) {
        console(std::string("type inputView \"") + line + "\"");
        console("key return");
    }
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const int row = waitForRow(*page, line);
        ASSERT_GE(row, 0);
        auto cell = chattest::cellAt(*page, row);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(shows(cell->sendState(), chatText("chat.notSentYet"))) << "taken for a delivered line";
    }
    EXPECT_EQ(logged("chat service notice: " + away), 1u);

    endAndStartTheProgramAgain();
    ASSERT_TRUE(service.restart(chatd::KeepState::yes).ok());
    ASSERT_NE(joinWithChatAt(service), nullptr);
    ASSERT_TRUE(service.waitForReceived(
        [&](const std::vector<chatd::ReceivedText>& texts) {
            return std::all_of(std::begin(lines), std::end(lines),
                               [&](const char* line) { return published(texts, line) > 0; });
        },
        qvtest::kPatience));
    std::vector<std::size_t> order;
    const auto texts = service.received();
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(published(texts, line), 1);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].text.find(line) != std::string::npos) order.push_back(i);
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "sent out of order";

    // Delivered now, and shown so: once each, and nothing says "not sent yet".
    console("click chatBtn");
    page = chatPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            for (const char* line : lines) {
                const int row = waitForRow(*page, line);
                auto cell = row >= 0 ? chattest::cellAt(*page, row) : nullptr;
                if (!cell || !cell->sendState()->isHidden()) return false;
            }
            return true;
        },
        qvtest::kPatienceMs));
    for (const char* line : lines)
        EXPECT_EQ(std::count_if(page->messages().begin(), page->messages().end(),
                                [&](const auto& row) { return row->content == line; }),
                  1)
            << line;
    EXPECT_FALSE(shows(page->chatServiceLb(), away));
}

// With the chat window closed, the call window says that the chat service cannot be reached, in
// one line that stays however many attempts follow, and then that it is back, for a few seconds.
TEST_F(ChatEndToEnd, TheCallWindowSaysOnceThatTheChatServiceIsAwayAndThenThatItIsBack) {
    chatd::ChatServer service;
    chatd::Result<int> port = service.start(chatd::ChatServerConfig{});
    ASSERT_TRUE(port.ok()) << port.error().message;
    useNewGroupFor1001();
    auto view = joinWithChatAt(service);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->chatServiceLb()->isHidden());

    const std::size_t attempts = libraryLogged("connection attempt 2 failed");
    service.stop();
    const std::string away = chatText("chat.serviceUnreachable");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return shows(view->chatServiceLb(), away); },
                                             qvtest::kPatienceMs));
    // The library's attempts go on, 5 s apart: nothing new is said.
    ASSERT_TRUE(libraryLogsAgain("connection attempt 2 failed", attempts));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(shows(view->chatServiceLb(), away));
    EXPECT_EQ(logged("chat service notice: "), 1u);

    ASSERT_TRUE(service.restart(chatd::KeepState::yes).ok());
    const std::string back = chatText("chat.serviceBack");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return shows(view->chatServiceLb(), back); },
                                             qvtest::kPatienceMs));
    pf::RunLoop::main().advance(ChatServiceNotice::kBackShownMs - 1);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(shows(view->chatServiceLb(), back));
    pf::RunLoop::main().advance(1);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(view->chatServiceLb()->isHidden());
    EXPECT_EQ(logged("chat service notice: "), 3u) << "away, back, and nothing";
}

// A guest's chat after its chat service restarted (killed, then started again at once on its port
// and store, as a deployment's service restarts): the service keeps no sign-in tokens, the
// library's sign-in with its token was refused and nothing further was tried, so the guest's
// lines stayed "not sent yet" for good and the window kept saying that the service could not be
// reached while it was back. The guest now signs in again as at first (a new account, same name):
// every line typed meanwhile reaches the service once, in order, and the window says it is back.
TEST_F(ChatEndToEnd, AGuestSignsInAgainAfterTheChatServiceRestartsAndWhatWaitsGoesOutOnce) {
    pftest::TempFolder serviceHome;
    ChatdProgram chatd((serviceHome.path() / "chatd.db").string());
    const int port = chatd.start(0);
    ASSERT_GT(port, 0) << "chatd did not start";
    useNewGroupFor1001();
    ASSERT_NE(joinAsGuestWithChat("wss://localhost:" + std::to_string(port)), nullptr);
    const std::string room = StringClass::getGroupID().value_or("");
    console("click chatBtn");
    auto page = chatPage();
    ASSERT_NE(page, nullptr);

    chatd.kill();
    const std::string away = chatText("chat.serviceUnreachable");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return shows(page->chatServiceLb(), away); },
                                             qvtest::kPatienceMs));
    const std::vector<std::string> lines = {"typed during the restart, first",
                                            "typed during the restart, second",
                                            "typed during the restart, third", "typed once it was back"};
    auto type = [&](const std::string& line) {
        console("type inputView \"" + line + "\"");
        console("key return");
    };
    for (std::size_t i = 0; i < 3; ++i)
        type(lines[i]);
    const std::string tokenSignIn = "\"scheme\": \"token\"";
    const std::size_t tokens = libraryLogged(tokenSignIn);
    ASSERT_EQ(chatd.start(port), port) << "chatd did not start again on its port";
    // Back: the library connects again and signs in with the token the restarted service does
    // not know. The last line is typed then.
    ASSERT_TRUE(libraryLogsAgain(tokenSignIn, tokens));
    type(lines[3]);

    auto allStored = [&] {
        return std::all_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return !chatd.storedSeqs(room, line).empty(); });
    };
    ASSERT_TRUE(pf::RunLoop::main().runUntil(allStored, qvtest::kPatienceMs))
        << "not every line reached the service";
    std::int64_t previous = 0;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::vector<std::int64_t> seqs = chatd.storedSeqs(room, line);
        ASSERT_EQ(seqs.size(), 1u) << "stored more than once";
        EXPECT_GT(seqs.front(), previous) << "stored out of order";
        previous = seqs.front();
    }
    const std::string back = chatText("chat.serviceBack");
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return shows(page->chatServiceLb(), back); },
                                             qvtest::kPatienceMs));
    EXPECT_TRUE(pf::RunLoop::main().runUntil(
        [&] {
            for (const std::string& line : lines) {
                const int row = waitForRow(*page, line);
                auto cell = row >= 0 ? chattest::cellAt(*page, row) : nullptr;
                if (!cell || !cell->sendState()->isHidden()) return false;
            }
            return true;
        },
        qvtest::kPatienceMs))
        << "a line still marked as not sent";
}

// A chat service whose certificate another authority issued (another build's, say) was refused in
// silence: no chat button, ever, and the reason only in the library's log, at every attempt. The
// call window now says so once, naming the service and what was wrong with its certificate.
TEST_F(ChatEndToEnd, AChatServiceTheProgramDoesNotTrustIsSaidOnceInTheCallWindow) {
    chattest::SharedService& service = chattest::sharedService(ServiceKind::secure);
    ASSERT_NE(service.port, 0) << service.error;
    bundleAuthority(chattest::certificates().otherCaFile());
    const std::size_t attempts = libraryLogged("connection attempt 2 failed");
    joinMeeting1001(service, "1");
    auto view = VideoHomeViewController::getInstance();
    ASSERT_NE(view, nullptr);
    const std::string endpoint = "localhost:" + std::to_string(service.port);
    const std::string expected = chatText("chat.serviceUntrusted");
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !view->chatServiceLb()->isHidden(); },
                                             qvtest::kPatienceMs));
    const std::string line = view->chatServiceLb()->stringValue();
    EXPECT_NE(line.find(endpoint), std::string::npos) << line;
    EXPECT_NE(line.find("unable to get local issuer certificate"), std::string::npos) << line;
    EXPECT_EQ(line.find("%"), std::string::npos) << line;
    EXPECT_EQ(line.substr(0, 12), expected.substr(0, 12)) << line;
    ASSERT_TRUE(libraryLogsAgain("connection attempt 2 failed", attempts));
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(logged("chat service notice: "), 1u);
    EXPECT_EQ(view->chatServiceLb()->stringValue(), line);

    // The call's end signs out: nothing more is said.
    kpsdk::shared().kp_leaveConference();
    ASSERT_TRUE(probe().waitForPendingEvents());
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(view->chatServiceLb()->isHidden());
}

} // namespace

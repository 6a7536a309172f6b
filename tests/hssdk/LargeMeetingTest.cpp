// A meeting of 5,000 members, end to end: the chat service's member lists padded by a relay to
// 5,000 members, and what the library delivers while such a list is being stored. The store's
// member writer is held at a gate, so the ordering is fixed without any timing: whatever the
// library delivers meanwhile does not wait for the member list.
#include "FacadeDelegate.h"
#include "HSEngineManager.h"
#include "HSEngineObjAccess.h"
#include "HSSqlite.h"
#include "HSWebsocketClient.h"
#include "HostilePeer.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "hssdk/HSEngineObj.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace hs::engine {
namespace {

using Seen = test::FacadeDelegate::Seen;
using test::HostilePeer;

constexpr int kCrowd = 5000;

// kCrowd members more, all on line, in every member list of room the service sends.
std::optional<std::string> withCrowd(const std::string& text, const std::string& room) {
    if (text.rfind("{\"meta\":", 0) != 0 || text.find("\"topic\":\"" + room + "\"") == std::string::npos)
        return {};
    const std::size_t list = text.find("\"sub\":[");
    if (list == std::string::npos) return {};
    static const std::string crowd = [] {
        std::string elements;
        for (int i = 0; i < kCrowd; ++i) {
            const std::string n = std::to_string(i);
            elements += R"(,{"user":"usrCrowd)" + n + R"(","online":true,"public":{"fn":"Member )" + n +
                        R"(","photo":{"data":"c)" + n + R"(","type":"zrt"}}})";
        }
        return elements;
    }();
    std::string padded = text;
    padded.insert(padded.rfind(']'), crowd);
    return padded;
}

// Holds the member writer of one history until released.
class WriterGate {
public:
    void hold() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, qvtest::kPatience, [this] { return m_entered > 0; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Releases the gate when it goes out of scope, whatever the test did: the history waits for
    // its member writer when it closes.
    struct Release {
        std::shared_ptr<WriterGate> gate;
        ~Release() { gate->release(); }
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_released = false;
};

struct Member {
    explicit Member(std::string displayName, std::string externalInfo)
        : name(std::move(displayName)), external(std::move(externalInfo)) {
        HSWebsocketClient::Timing timing;
        timing.connectRetryMs = 200;
        timing.queueCheckMs = 100;
        HSEngineObjAccess::manager(*facade).websocketClient().setTiming(timing);
        EXPECT_EQ(facade->initialize(dir.path(), "hsconfig"), 0);
        facade->setDelegate(delegate);
    }
    ~Member() {
        facade->logout();
        facade->close();
    }
    void join(int port, const std::string& room) {
        ASSERT_EQ(facade->anonymousLogin("localhost", port, name, external, 2, room), 0);
        ASSERT_TRUE(delegate->waitFor([](const Seen& seen) { return seen.logins >= 1; }));
        facade->joinNewConversation(room);
        ASSERT_TRUE(delegate->waitFor([](const Seen& seen) { return !seen.joined.empty(); }));
    }
    HSSqlite& history() { return HSEngineObjAccess::manager(*facade).sqlite(); }

    std::string name;
    std::string external;
    std::shared_ptr<HSEngineObj> facade = HSEngineObj::create();
    std::shared_ptr<test::FacadeDelegate> delegate = std::make_shared<test::FacadeDelegate>();
    test::TempDir dir;
};

// With 5,000 members, each member list was stored on the library's event thread, one member
// at a time, so a publication's acknowledgement waited behind it (in the field 30 s, long enough
// for the wait to time out and the delivered message to be recorded as failed). The list is now
// stored behind that thread: with its writer held, the acknowledgement still arrives, the
// message is recorded as delivered, a message received meanwhile is stored with its sender's
// name, and the list is stored once the writer goes on.
TEST(LargeMeeting, AMessageDeliveredWhileTheMemberListIsStoredIsRecordedDelivered) {
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    test::LogCapture log;
    static std::atomic<int> s_rooms{0};
    const std::string room = "grpLarge" + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
    HostilePeer relay(HostilePeer::Mode::relay, service.port, HostilePeer::Deflate::withheld);
    relay.setRewrite([room](const std::string& text) { return withCrowd(text, room); });
    Member ann("Ann", "1001");
    ann.join(relay.port(), room);
    ASSERT_TRUE(ann.delegate->waitFor([](const Seen& seen) { return seen.memberUpdates >= 1; }));
    ASSERT_EQ(ann.facade->getConversationMemberCount(room), kCrowd + 1);

    auto gate = std::make_shared<WriterGate>();
    const WriterGate::Release releaseAtTheEnd{gate};
    ann.history().setMemberWriteGate([gate] { gate->hold(); });
    // Bob's arrival makes Ann ask for the list again: 5,002 members, held at the gate.
    Member bob("Bob", "1002");
    bob.join(service.port, room);
    ASSERT_TRUE(gate->waitEntered());

    const std::string id = ann.facade->sendMessage(0, room, "sent meanwhile");
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(ann.delegate->waitFor([&](const Seen& seen) {
        for (const auto& sent : seen.sent)
            if (sent->msgId == id) return true;
        return false;
    })) << "the acknowledgement waited for the member list";
    ASSERT_FALSE(bob.facade->sendMessage(0, room, "from Bob meanwhile").empty());
    EXPECT_TRUE(ann.delegate->waitFor([](const Seen& seen) {
        for (const auto& message : seen.received)
            if (message->content == "from Bob meanwhile") return true;
        return false;
    })) << "a received message waited for the member list";

    // Read while the list still waits: the history's messages do not wait for it.
    std::vector<std::shared_ptr<MessageBody>> rows;
    ASSERT_EQ(ann.facade->getConversationMessage(room, 0, 0, rows), 0);
    std::map<std::string, std::shared_ptr<MessageBody>> byContent;
    for (const auto& row : rows)
        byContent[row->content] = row;
    ASSERT_TRUE(byContent.count("sent meanwhile"));
    EXPECT_EQ(byContent["sent meanwhile"]->status, 0u) << "recorded as delivered";
    ASSERT_TRUE(byContent.count("from Bob meanwhile"));
    EXPECT_EQ(byContent["from Bob meanwhile"]->name, "Bob");
    EXPECT_TRUE(ann.delegate->seen().errors.empty());

    gate->release();
    EXPECT_EQ(ann.facade->getConversationMemberCount(room), kCrowd + 2);
}

} // namespace
} // namespace hs::engine

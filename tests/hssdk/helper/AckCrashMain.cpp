// A client that dies at its first acknowledgement, for the delivery tests: signs in anonymously
// to the chat service on localhost:PORT, joins ROOM, sends COUNT messages at once, and inside
// the first acknowledgement callback writes "acked <msgId> <seq>" to standard output and kills
// itself with SIGKILL (no clean-up of any kind runs). The test then reads DIR/im.db. With "hold"
// it writes "sent" once the messages are handed to the library and waits, acknowledged or not,
// for the test to kill it.
// Usage: hssdk_ack_crash DIR PORT ROOM COUNT [hold]. Exit status 3: nothing acknowledged (or, with
// hold, nobody killed it) in a minute.
#include "hssdk/HSEngineObj.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

class DieAtFirstAcknowledgement : public HSEngineDelegate {
public:
    explicit DieAtFirstAcknowledgement(bool hold) : m_hold(hold) {}
    void onLoginSucceed() override { bump(m_logins); }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) override { bump(m_joins); }
    void onMessageSendSucceed(std::shared_ptr<MessageState> state) override {
        if (m_hold) return;
        const std::string line = "acked " + state->msgId + " " + std::to_string(state->seq) + "\n";
        (void)!::write(STDOUT_FILENO, line.data(), line.size());
        ::kill(::getpid(), SIGKILL);
    }
    bool waitLogins() { return wait(m_logins); }
    bool waitJoins() { return wait(m_joins); }

private:
    void bump(int& counter) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++counter;
        m_changed.notify_all();
    }
    bool wait(int& counter) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return counter > 0; });
    }
    const bool m_hold;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_logins = 0; // m_mutex
    int m_joins = 0;  // m_mutex
};

} // namespace

int main(int argc, char** argv) {
    const bool hold = argc == 6 && std::string(argv[5]) == "hold";
    if (argc != 5 && !hold) {
        std::fprintf(stderr, "usage: %s DIR PORT ROOM COUNT [hold]\n", argv[0]);
        return 2;
    }
    const std::string room = argv[3];
    const int count = std::atoi(argv[4]);
    auto delegate = std::make_shared<DieAtFirstAcknowledgement>(hold);
    auto facade = HSEngineObj::create();
    if (facade->initialize(argv[1], "hsconfig") != 0) return 1;
    facade->setDelegate(delegate);
    facade->anonymousLogin("localhost", static_cast<unsigned>(std::atoi(argv[2])), "Crash", "1", 2, room);
    if (!delegate->waitLogins()) return 1;
    facade->joinNewConversation(room);
    if (!delegate->waitJoins()) return 1;
    for (int i = 0; i < count; ++i)
        if (facade->sendMessage(0, room, "message " + std::to_string(i)).empty()) return 1;
    if (hold) (void)!::write(STDOUT_FILENO, "sent\n", 5);
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 3;
}

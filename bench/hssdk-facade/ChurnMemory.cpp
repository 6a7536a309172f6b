// The library's memory while members with large photos join its meeting chat one after another:
// each arrival makes it ask for the whole member list again, so the lists grow with the meeting
// (100 members with photos of 1 MB: about 100 MB a list at the end). The library runs in a
// process of its own (this program started again with --library), signed in over TLS to chatd
// in this one, and reports its peak resident size and how many of another member's messages its
// history stored once its member list names everyone. The yardstick is the same run without members joining.
// Goals: under 400 MB, every message stored, and the library never cut nor signed in again. Exits non-zero
// when a message is lost, the library was cut or a goal is missed.
//
//   hssdk_churn_memory [--arrivals N] [--photo-bytes B] [--messages M] [--spacing-ms MS]
#include "bench/BenchReport.h"
#include "bench/SelfProcess.h"

#include "hssdk/HSEngineObj.h"
#include "tests/tools/chatd/support/TestCertificates.h"
#include "tests/tools/chatd/support/WireMember.h"
#include "tests/tools/chatd/support/WsTestClient.h"
#include "tools/chatd/ChatServer.h"
#include "tools/chatd/ChatServerConfig.h"

#include <jansson.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kRoom = "grpChurnMemory";
constexpr auto kPatience = std::chrono::seconds(300);
constexpr double kGoalMegabytes = 400;

struct Scale {
    int arrivals = 100;
    size_t photoBytes = 1000 * 1000;
    int messages = 55;
    int spacingMs = 200;
};

std::string said(int n) {
    return "said while members arrive " + std::to_string(n);
}

// ---- the library's side -------------------------------------------------------------------

class Listener : public HSEngineDelegate {
public:
    void onLoginSucceed() override { bump(m_logins); }
    void onHSRegister(bool connected) override {
        if (!connected) bump(m_cuts);
    }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) override { bump(m_joins); }
    void onMessageReciveData(std::shared_ptr<MessageBody> body) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.insert(body->content);
        m_changed.notify_all();
    }
    void onHSError(std::shared_ptr<HSError> error) override {
        std::fprintf(stderr, "library error: type %llu code %d %s\n",
                     static_cast<unsigned long long>(error->type), error->code, error->msg.c_str());
    }
    bool waitLogins() {
        return wait([&] { return m_logins >= 1; });
    }
    bool waitJoins() {
        return wait([&] { return m_joins >= 1; });
    }
    bool waitReceived(int messages) {
        return wait([&] {
            for (int n = 1; n <= messages; ++n)
                if (!m_received.count(said(n))) return false;
            return true;
        });
    }
    int logins() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_logins;
    }
    int cuts() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cuts;
    }

private:
    void bump(int& counter) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++counter;
        m_changed.notify_all();
    }
    template <typename Done> bool wait(Done done) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, done);
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_logins = 0;
    int m_joins = 0;
    int m_cuts = 0;
    std::set<std::string> m_received;
};

// Signs in, joins, says "joined", waits for "done" on its input, then for every message and for
// the last list (`members` in the history), and prints "stored S members N logins L cuts C peak MB".
int runLibrary(int port, const std::string& caFile, int messages, int members) {
    const auto home =
        std::filesystem::temp_directory_path() / ("hssdk_churn_memory_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    auto facade = HSEngineObj::create();
    auto listener = std::make_shared<Listener>();
    // Logged as the application logs: message level into the files, warnings on the console.
    facade->setLog(1, home.string(), "hssdk", 0x1400000);
    facade->setConsoleLog(2);
    facade->enableLog(true);
    facade->initialize(home.string(), "hsconfig");
    facade->setDelegate(listener);
    facade->enableSecure(true);
    facade->setRootCA(caFile);
    int result = 0;
    facade->anonymousLogin("localhost", static_cast<unsigned>(port), "Lena", "1001", 2, kRoom);
    if (!listener->waitLogins()) {
        std::fprintf(stderr, "the library did not sign in\n");
        result = 1;
    } else {
        facade->joinNewConversation(kRoom);
        if (!listener->waitJoins()) {
            std::fprintf(stderr, "the library did not join\n");
            result = 1;
        }
    }
    std::printf("%s\n", result == 0 ? "joined" : "failed");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line); // "done": every message was said
    size_t stored = 0;
    int listed = 0;
    if (result == 0) {
        if (!listener->waitReceived(messages)) std::fprintf(stderr, "not every message was received\n");
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while ((listed = facade->getConversationMemberCount(kRoom)) < members &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::shared_ptr<MessageBody>> rows;
        facade->getConversationMessage(kRoom, 0, 0, rows);
        for (int n = 1; n <= messages; ++n)
            for (const auto& row : rows)
                if (row->content == said(n)) {
                    ++stored;
                    break;
                }
    }
    std::printf("stored %zu members %d logins %d cuts %d peak %.1f\n", stored, listed, listener->logins(),
                listener->cuts(), bench::peakMegabytes());
    std::fflush(stdout);
    facade->logout();
    facade->close();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}

// ---- the service's side -------------------------------------------------------------------

// A member speaking the wire protocol itself over TLS: signs in anonymously and joins the room.
class Member : public chatd::test::WireMember {
public:
    Member(int port, const std::string& caFile, const std::string& name, const std::string& photo)
        : WireMember(port, name, kRoom, photo, chatd::test::WsClientOptions::trusting(caFile), kPatience) {}
    bool say(const std::string& text) { return WireMember::say(kRoom, text); }
};

struct Outcome {
    bool ok = false;
    size_t stored = 0;
    int members = 0;
    int logins = 0;
    int cuts = 0;
    double peakMegabytes = 0;
    double seconds = 0;
    std::string error;
};

// One run: the library joins, then `arrivals` members join spacingMs apart (none for the
// yardstick, which keeps the same pace) while another member says the messages among them.
Outcome runOnce(int port, const std::string& caFile, const Scale& scale, int arrivals, int run) {
    Outcome outcome;
    const auto started = std::chrono::steady_clock::now();
    // The library, the speaker and every arrival.
    // The library in a process of its own.
    bench::SelfProcess library({"hssdk_churn_memory", "--library", std::to_string(port), caFile,
                                std::to_string(scale.messages), std::to_string(arrivals + 2)},
                               {});
    if (library.readLine() != "joined") return outcome.error = "the library did not join", outcome;
    Member speaker(port, caFile, "Sam", "0");
    if (!speaker.joined()) return outcome.error = "the speaker did not join", outcome;
    const std::string photo(scale.photoBytes, '7');
    std::vector<std::unique_ptr<Member>> arrived; // they stay in the meeting
    int spoken = 0;
    const int steps = std::max(scale.arrivals, 1);
    for (int step = 1; step <= steps; ++step) {
        const auto stepStarted = std::chrono::steady_clock::now();
        if (step <= arrivals) {
            arrived.push_back(std::make_unique<Member>(
                port, caFile, "Visitor " + std::to_string(run) + "." + std::to_string(step), photo));
            if (!arrived.back()->joined()) {
                library.say("done");
                return outcome.error = "member " + std::to_string(step) + " did not join", outcome;
            }
        }
        while (spoken < scale.messages * step / steps) {
            if (!speaker.say(said(++spoken))) {
                library.say("done");
                return outcome.error = "the speaker was not heard", outcome;
            }
        }
        std::this_thread::sleep_until(stepStarted + std::chrono::milliseconds(scale.spacingMs));
    }
    library.say("done");
    const std::string report = library.readLine();
    if (std::sscanf(report.c_str(), "stored %zu members %d logins %d cuts %d peak %lf", &outcome.stored,
                    &outcome.members, &outcome.logins, &outcome.cuts, &outcome.peakMegabytes) != 5)
        return outcome.error = "the library reported nothing", outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.ok = true;
    return outcome;
}

int runService(const Scale& scale) {
    chatd::test::TestCertificates certificates;
    if (!certificates.ok()) return std::fprintf(stderr, "no test certificates\n"), 1;
    bench::BenchReport report;
    std::vector<Outcome> outcomes;
    const char* names[] = {"yardstick (nobody joins)", "members joining"};
    for (int run = 0; run < 2; ++run) {
        // A service of its own for each run, so that the second meets no member of the first.
        chatd::ChatServer chat;
        chatd::ChatServerConfig config;
        config.certFile = certificates.certFile();
        config.keyFile = certificates.keyFile();
        config.recordReceived = false;
        auto port = chat.start(config);
        if (!port.ok()) return std::fprintf(stderr, "chatd: %s\n", port.error().message.c_str()), 1;
        Outcome outcome =
            runOnce(port.value(), certificates.caFile(), scale, run == 0 ? 0 : scale.arrivals, run);
        if (!outcome.ok) return std::fprintf(stderr, "%s: %s\n", names[run], outcome.error.c_str()), 1;
        std::printf(
            "%-26s peak %7.1f MB, %zu of %d messages stored, %d members, %d sign-ins, %d cuts, %.1f s\n",
            names[run], outcome.peakMegabytes, outcome.stored, scale.messages, outcome.members,
            outcome.logins, outcome.cuts, outcome.seconds);
        outcomes.push_back(outcome);
    }
    std::printf("\n%d members with photos of %zu bytes, %d ms apart, %d messages said among them\n",
                scale.arrivals, scale.photoBytes, scale.spacingMs, scale.messages);
    const Outcome& churn = outcomes[1];
    report.figure("peak RSS, ratio against nobody joining", churn.peakMegabytes / outcomes[0].peakMegabytes,
                  "x");
    report.limit("peak RSS with members joining", churn.peakMegabytes, kGoalMegabytes, bench::Better::lower,
                 "MB");
    report.limit("messages stored", static_cast<double>(churn.stored), scale.messages, bench::Better::higher,
                 "msgs");
    const bool intact = churn.stored == static_cast<size_t>(scale.messages) && churn.logins == 1 &&
                        churn.cuts == 0 && churn.members == scale.arrivals + 2 &&
                        outcomes[0].stored == static_cast<size_t>(scale.messages);
    std::printf("never cut, signed in once, every member and message stored: %s\n", intact ? "yes" : "NO");
    return intact && !report.failed() && report.goalsMissed() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    if (argc == 6 && std::strcmp(argv[1], "--library") == 0)
        return runLibrary(std::atoi(argv[2]), argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    Scale scale;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::atol(argv[i + 1]);
        if (option == "--arrivals")
            scale.arrivals = static_cast<int>(value);
        else if (option == "--photo-bytes")
            scale.photoBytes = static_cast<size_t>(value);
        else if (option == "--messages")
            scale.messages = static_cast<int>(value);
        else if (option == "--spacing-ms")
            scale.spacingMs = static_cast<int>(value);
        else
            return std::fprintf(stderr, "unknown option %s\n", option.c_str()), 2;
    }
    if (argc % 2 == 0) return std::fprintf(stderr, "an option without a value\n"), 2;
    return runService(scale);
}

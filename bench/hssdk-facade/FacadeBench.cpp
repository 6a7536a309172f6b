// Publish round trip (send -> the service's acknowledgement reaches the delegate, p50 and p99)
// and sustained publish throughput with 100 in flight, through the public facade against chatd
// over TLS on loopback with permessage-deflate (as the library and chatd speak), next to the
// same measurements for a bare libwebsockets + jansson echo of the same JSON over the same
// loopback and TLS, without deflate and with it (the same extension as the library and chatd).
// Goals: round trip p50 <= 2x and throughput >= 0.5x of the plain echo. After the run, nothing may be lost: every message id acknowledged
// exactly once, every row of the history at status delivered, and the service holding every
// publication. The ratios are printed after the table; the program exits non-zero on an error.
#include "BareEcho.h"

#include "bench/BenchReport.h"

#include "hssdk/HSEngineObj.h"
#include "tests/tools/chatd/support/TestCertificates.h"
#include "tools/chatd/ChatServer.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

constexpr const char* kRoom = "grpBenchRoom";
constexpr int kBatch = 100; // messages in flight per throughput iteration
const std::string kText = "The quarterly numbers are in; see the shared folder before the call.";

// Counts what the facade reports.
class Counter : public HSEngineDelegate {
public:
    void onLoginSucceed() override { bump(m_logins); }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) override { bump(m_joins); }
    void onMessageSendSucceed(std::shared_ptr<MessageState> state) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_acks;
        if (!m_acknowledged.insert(state->msgId).second) ++m_repeated;
        m_changed.notify_all();
    }
    void onHSError(std::shared_ptr<HSError> error) override {
        std::fprintf(stderr, "facade error: type %llu code %d %s\n",
                     static_cast<unsigned long long>(error->type), error->code, error->msg.c_str());
    }
    bool waitLogins(uint64_t n) { return wait(m_logins, n); }
    bool waitJoins(uint64_t n) { return wait(m_joins, n); }
    bool waitAcks(uint64_t n) { return wait(m_acks, n); }
    // Message ids acknowledged more than once, and whether every id of `sent` was acknowledged.
    uint64_t repeated() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_repeated;
    }
    bool acknowledgedAll(const std::vector<std::string>& sent) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::all_of(sent.begin(), sent.end(), [&](const std::string& id) { return m_acknowledged.count(id); });
    }

private:
    void bump(uint64_t& counter) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++counter;
        m_changed.notify_all();
    }
    bool wait(uint64_t& counter, uint64_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return counter >= n; });
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_logins = 0; // m_mutex
    uint64_t m_joins = 0;  // m_mutex
    uint64_t m_acks = 0;   // m_mutex
    std::set<std::string> m_acknowledged; // m_mutex
    uint64_t m_repeated = 0;              // m_mutex
};

// Everything both sides need, made once for the run.
struct Setup {
    chatd::test::TestCertificates certificates;
    chatd::ChatServer chat;
    std::unique_ptr<EchoServer> echoServers[2]; // plain, deflate
    std::unique_ptr<EchoClient> echoClients[2];
    uint64_t echoes[2] = {0, 0};
    std::vector<std::string> sent; // every message id the facade returned
    std::filesystem::path historyDir;
    std::shared_ptr<HSEngineObj> facade;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    std::string wireText; // what the facade's publication weighs on the wire
    uint64_t acks = 0;
    std::string error;

    bool start();
    ~Setup() {
        if (facade) {
            facade->logout();
            facade->close();
        }
        std::error_code ignored;
        std::filesystem::remove_all(historyDir, ignored);
    }
};

bool Setup::start() {
    if (!certificates.ok()) return error = "no test certificates", false;
    chatd::ChatServerConfig config;
    config.certFile = certificates.certFile();
    config.keyFile = certificates.keyFile();
    auto port = chat.start(config);
    if (!port.ok()) return error = port.error().message, false;

    for (int deflate : {0, 1}) {
        echoServers[deflate] = std::make_unique<EchoServer>(certificates.certFile(), certificates.keyFile(), deflate);
        if (echoServers[deflate]->port() == 0) return error = "the echo service did not start", false;
        echoClients[deflate] = std::make_unique<EchoClient>(echoServers[deflate]->port(), certificates.caFile(), deflate);
        if (!echoClients[deflate]->isConnected()) return error = "the echo client did not connect", false;
    }

    historyDir =
        std::filesystem::temp_directory_path() / ("hssdk_facade_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(historyDir);
    facade = HSEngineObj::create();
    // Logged as the application logs: message level into the files, warnings on the console.
    facade->setLog(1, historyDir.string(), "hssdk", 0x1400000);
    facade->setConsoleLog(2);
    facade->enableLog(true);
    facade->initialize(historyDir.string(), "hsconfig");
    facade->setDelegate(counter);
    facade->enableSecure(true);
    facade->setRootCA(certificates.caFile());
    facade->anonymousLogin("localhost", static_cast<unsigned>(port.value()), "Bench", "1");
    if (!counter->waitLogins(1)) return error = "the facade did not sign in", false;
    facade->joinNewConversation(kRoom);
    if (!counter->waitJoins(1)) return error = "the facade did not join", false;
    // A publication as the library writes it, with an id of typical length.
    wireText = std::string(R"({"pub": {"id": "1234", "topic": ")") + kRoom +
               R"(", "content": "{\"data\": \")" + kText +
               R"(\", \"data_version\": 1, \"type\": \"txt\"}", "noecho": false}})";
    return true;
}

Setup* s_setup = nullptr;

// Times of single round trips, for the percentiles.
class Samples {
public:
    void add(std::chrono::steady_clock::duration d) {
        m_us.push_back(std::chrono::duration<double, std::micro>(d).count());
    }
    void report(benchmark::State& state) {
        if (m_us.empty()) return;
        std::sort(m_us.begin(), m_us.end());
        state.counters["p50_us"] = m_us[m_us.size() / 2];
        state.counters["p99_us"] = m_us[std::min(m_us.size() - 1, m_us.size() * 99 / 100)];
    }

private:
    std::vector<double> m_us;
};

std::string send(Setup& setup) {
    std::string id = setup.facade->sendMessage(0, kRoom, kText);
    if (!id.empty()) setup.sent.push_back(id);
    return id;
}

void BM_FacadeRoundTrip(benchmark::State& state) {
    Setup& setup = *s_setup;
    Samples samples;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        if (send(setup).empty()) return state.SkipWithError("nothing sent");
        if (!setup.counter->waitAcks(++setup.acks)) return state.SkipWithError("no acknowledgement");
        samples.add(std::chrono::steady_clock::now() - started);
    }
    samples.report(state);
}

void BM_EchoRoundTrip(benchmark::State& state) {
    Setup& setup = *s_setup;
    const auto deflate = static_cast<int>(state.range(0));
    Samples samples;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        setup.echoClients[deflate]->send(setup.wireText);
        if (!setup.echoClients[deflate]->waitEchoes(++setup.echoes[deflate])) return state.SkipWithError("no echo");
        samples.add(std::chrono::steady_clock::now() - started);
    }
    samples.report(state);
}

void BM_FacadeThroughput(benchmark::State& state) {
    Setup& setup = *s_setup;
    std::chrono::steady_clock::duration sending{};
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
            if (send(setup).empty()) return state.SkipWithError("nothing sent");
        sending += std::chrono::steady_clock::now() - started;
        setup.acks += kBatch;
        if (!setup.counter->waitAcks(setup.acks)) return state.SkipWithError("no acknowledgement");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    // How long the caller spent handing the messages over, per message.
    if (state.iterations() > 0)
        state.counters["send_us"] =
            std::chrono::duration<double, std::micro>(sending).count() / (state.iterations() * kBatch);
}

void BM_EchoThroughput(benchmark::State& state) {
    Setup& setup = *s_setup;
    const auto deflate = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            setup.echoClients[deflate]->send(setup.wireText);
        setup.echoes[deflate] += kBatch;
        if (!setup.echoClients[deflate]->waitEchoes(setup.echoes[deflate])) return state.SkipWithError("no echo");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_EchoRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FacadeRoundTrip)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EchoThroughput)->Arg(0)->Arg(1)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FacadeThroughput)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

// Nothing lost: every id acknowledged once, every row delivered, every publication at the service.
bool checkNothingLost(Setup& setup, std::string& why) {
    if (setup.counter->repeated() != 0) return why = "a message id was acknowledged twice", false;
    if (!setup.counter->acknowledgedAll(setup.sent)) return why = "a message id was never acknowledged", false;
    std::vector<std::shared_ptr<MessageBody>> rows;
    setup.facade->getConversationMessage(kRoom, 0, 0, rows);
    if (rows.size() != setup.sent.size())
        return why = "the history holds " + std::to_string(rows.size()) + " rows for " +
                     std::to_string(setup.sent.size()) + " messages", false;
    for (const auto& row : rows)
        if (row->status != 0) return why = "a row is not at status delivered", false;
    size_t published = 0;
    for (const auto& received : setup.chat.received())
        published += received.text.find("\"pub\"") != std::string::npos ? 1 : 0;
    if (published != setup.sent.size())
        return why = "the service holds " + std::to_string(published) + " publications for " +
                     std::to_string(setup.sent.size()) + " messages", false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    auto setup = bench::startSetup<Setup>("hssdk_facade_bench");
    if (!setup) return 1;
    s_setup = setup.get();
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nFacade through chatd against a libwebsockets + jansson echo of the same JSON\n");
    const auto p50 = [&](const char* name) { return report.counter(name, "p50_us"); };
    const auto p99 = [&](const char* name) { return report.counter(name, "p99_us"); };
    const auto rate = [&](const char* name) -> std::optional<double> {
        auto ns = report.nanoseconds(name);
        if (!ns) return std::nullopt;
        return kBatch / (*ns / 1e9);
    };
    report.ratio("round trip p50, against the plain echo", p50("BM_FacadeRoundTrip"), p50("BM_EchoRoundTrip/0"), 2.0,
                 bench::Better::lower, "us");
    report.ratio("round trip p99, against the plain echo", p99("BM_FacadeRoundTrip"), p99("BM_EchoRoundTrip/0"), 2.0,
                 bench::Better::lower, "us");
    report.ratio("round trip p50, against the deflate echo", p50("BM_FacadeRoundTrip"), p50("BM_EchoRoundTrip/1"),
                 2.0, bench::Better::lower, "us");
    report.ratio("100 in flight, against the plain echo", rate("BM_FacadeThroughput"), rate("BM_EchoThroughput/0"),
                 0.5, bench::Better::higher, "msg/s");
    report.ratio("100 in flight, against the deflate echo", rate("BM_FacadeThroughput"), rate("BM_EchoThroughput/1"),
                 0.5, bench::Better::higher, "msg/s");
    std::string why;
    const bool intact = checkNothingLost(*setup, why);
    std::printf("nothing lost (%zu messages): %s\n", setup->sent.size(), intact ? "yes" : why.c_str());
    const bool failed = report.failed() || !intact;
    s_setup = nullptr;
    setup.reset();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}

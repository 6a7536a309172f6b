// Publish round trip (send → the service's acknowledgement reaches the delegate) and sustained
// publish throughput through the public facade against chatd over TLS on loopback, next to the
// same measurements for a bare libwebsockets echo of a text of the same size over the same
// loopback and TLS (both with permessage-deflate, as the library and chatd speak). The ratios of
// the medians are printed at the end of the run.
#include "BareEcho.h"

#include "hssdk/HSEngineObj.h"
#include "tests/tools/chatd/support/TestCertificates.h"
#include "tools/chatd/ChatServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr const char* kRoom = "grpBenchRoom";
constexpr int kBatch = 100; // messages in flight per throughput iteration
const std::string kText = "The quarterly numbers are in; see the shared folder before the call.";

// Counts what the facade reports.
class Counter : public HSEngineDelegate {
public:
    void onLoginSucceed() override { bump(m_logins); }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) override { bump(m_joins); }
    void onMessageSendSucceed(std::shared_ptr<MessageState>) override { bump(m_acks); }
    void onHSError(std::shared_ptr<HSError> error) override {
        std::fprintf(stderr, "facade error: type %llu code %d %s\n",
                     static_cast<unsigned long long>(error->type), error->code, error->msg.c_str());
    }
    bool waitLogins(uint64_t n) { return wait(m_logins, n); }
    bool waitJoins(uint64_t n) { return wait(m_joins, n); }
    bool waitAcks(uint64_t n) { return wait(m_acks, n); }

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
};

// Everything both sides need, made once for the run.
struct Setup {
    chatd::test::TestCertificates certificates;
    chatd::ChatServer chat;
    std::unique_ptr<EchoServer> echoServer;
    std::unique_ptr<EchoClient> echoClient;
    std::filesystem::path historyDir;
    std::shared_ptr<HSEngineObj> facade;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    std::string wireText; // what the facade's publication weighs on the wire
    uint64_t acks = 0;
    uint64_t echoes = 0;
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

    echoServer = std::make_unique<EchoServer>(certificates.certFile(), certificates.keyFile());
    if (echoServer->port() == 0) return error = "the echo service did not start", false;
    echoClient = std::make_unique<EchoClient>(echoServer->port(), certificates.caFile());
    if (!echoClient->isConnected()) return error = "the echo client did not connect", false;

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

void BM_FacadePublishRoundTrip(benchmark::State& state) {
    Setup& setup = *s_setup;
    for (auto _ : state) {
        if (setup.facade->sendMessage(0, kRoom, kText).empty()) return state.SkipWithError("nothing sent");
        if (!setup.counter->waitAcks(++setup.acks)) return state.SkipWithError("no acknowledgement");
    }
}
BENCHMARK(BM_FacadePublishRoundTrip)->UseRealTime()->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_BareEchoRoundTrip(benchmark::State& state) {
    Setup& setup = *s_setup;
    for (auto _ : state) {
        setup.echoClient->send(setup.wireText);
        if (!setup.echoClient->waitEchoes(++setup.echoes)) return state.SkipWithError("no echo");
    }
}
BENCHMARK(BM_BareEchoRoundTrip)->UseRealTime()->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FacadePublishThroughput(benchmark::State& state) {
    Setup& setup = *s_setup;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            if (setup.facade->sendMessage(0, kRoom, kText).empty())
                return state.SkipWithError("nothing sent");
        setup.acks += kBatch;
        if (!setup.counter->waitAcks(setup.acks)) return state.SkipWithError("no acknowledgement");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FacadePublishThroughput)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_BareEchoThroughput(benchmark::State& state) {
    Setup& setup = *s_setup;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            setup.echoClient->send(setup.wireText);
        setup.echoes += kBatch;
        if (!setup.echoClient->waitEchoes(setup.echoes)) return state.SkipWithError("no echo");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BareEchoThroughput)->UseRealTime()->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps each benchmark's time per iteration, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median of the repetitions: the machine may be busy with other work meanwhile.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                m_nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio(const char* label, const char* facade, const char* bare) {
        auto f = m_nanoseconds.find(facade);
        auto b = m_nanoseconds.find(bare);
        if (f == m_nanoseconds.end() || b == m_nanoseconds.end() || b->second <= 0) return;
        std::printf("%s: facade %.1f us, bare echo %.1f us, ratio %.2f\n", label, f->second / 1000.0,
                    b->second / 1000.0, f->second / b->second);
    }

private:
    std::map<std::string, double> m_nanoseconds; // median per iteration, in ns
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto setup = std::make_unique<Setup>();
    if (!setup->start()) {
        std::fprintf(stderr, "hssdk_facade_bench: %s\n", setup->error.c_str());
        return 1;
    }
    s_setup = setup.get();
    RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("round trip", "BM_FacadePublishRoundTrip", "BM_BareEchoRoundTrip");
    reporter.printRatio("100 in flight", "BM_FacadePublishThroughput", "BM_BareEchoThroughput");
    s_setup = nullptr;
    setup.reset();
    benchmark::Shutdown();
    return 0;
}

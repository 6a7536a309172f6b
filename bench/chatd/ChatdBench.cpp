// chatd's cost per publication, measured by part. End to end: a client over TLS with
// permessage-deflate publishes 100 messages at a time (as the library writes them, noecho) and
// reads the 100 acknowledgements; the service thread's CPU time per publication is set against
// that of the bare echo service (the facade benchmark's libwebsockets + jansson echo with the
// same deflate extension and TLS), which parses each text and answers with an acknowledgement.
// The same flood through a service that keeps its rooms in a store file (--store, in a temporary
// folder on the machine's disk) shows what keeping them costs: its throughput against the
// service without a store, goal at least half.
// By part, each on its own in this process: reading the publication (jansson), the whole
// protocol step (reading, checks, storing, the acknowledgement's text), the acknowledgement's
// text alone, its time stamp, and deflating it and inflating the publication as the extension
// does (zlib level 1, a fresh window per message). What the parts leave of the end-to-end figure
// is the transport: libwebsockets, TLS and the socket. The program exits non-zero when a
// benchmark fails.
#include "BareEcho.h"

#include "bench/BenchReport.h"
#include "tests/tools/chatd/support/TestCertificates.h"
#include "tests/tools/chatd/support/WsTestClient.h"
#include "tools/chatd/ChatProtocol.h"
#include "tools/chatd/ChatServer.h"
#include "tools/chatd/Json.h"
#include "tools/chatd/ServerTexts.h"
#include "tools/chatd/Tokens.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kBatch = 100; // publications in flight per end-to-end iteration
constexpr const char* kRoom = "grpBench";
const std::string kText = "The quarterly numbers are in; see the shared folder before the call.";

// A publication as the library writes it.
std::string publication(int id) {
    return R"({"pub": {"id": ")" + std::to_string(id) + R"(", "topic": ")" + kRoom +
           R"(", "content": "{\"data\": \")" + kText +
           R"(\", \"data_version\": 1, \"type\": \"txt\"}", "noecho": true}})";
}

// The kind and id of a service text ("" when it has none).
struct Answer {
    std::string kind;
    std::string id;
    std::string what;
};
Answer readAnswer(const std::string& text) {
    std::string error;
    chatd::JsonPtr root = chatd::parseJson(text, error);
    Answer answer;
    if (!root || !json_is_object(root.get())) return answer;
    void* only = json_object_iter(root.get());
    if (!only) return answer;
    answer.kind = json_object_iter_key(only);
    const json_t* body = json_object_iter_value(only);
    chatd::readString(body, "id", answer.id);
    chatd::readString(json_object_get(body, "params"), "what", answer.what);
    return answer;
}

// A blocking client of our own (the chat service's test client): it publishes and reads the
// acknowledgements; its own speed does not count, only the service's CPU time does.
class Publisher {
public:
    bool connect(int port, const std::string& caFile, bool toChatd) {
        chatd::test::WsClientOptions options;
        options.deflate = true;
        options.tls = true;
        options.caFile = caFile;
        if (!toChatd) {
            options.path = "/";
            options.subprotocol = "echo";
        }
        return m_socket.connect(port, options) && m_socket.deflateAccepted();
    }
    // Sends text and reads until the ctrl answering id (with `what` when given) arrives.
    bool request(const std::string& text, const std::string& id, const char* what = nullptr) {
        if (!m_socket.sendText(text)) return false;
        for (;;) {
            auto message = m_socket.receive(60s);
            if (!message) return false;
            Answer answer = readAnswer(message->text);
            if (answer.kind == "ctrl" && answer.id == id && (!what || answer.what == what)) return true;
        }
    }
    // hi, an anonymous account and the room, as the library signs in and joins.
    bool signInAndJoin() {
        return request(R"({"hi": {"id": "1", "ver": "0.15.14", "ua": "bench"}})", "1") &&
               request(R"({"acc": {"id": "2", "user": "new", "scheme": "anonymous", "login": true, )"
                       R"("desc": {"public": {"fn": "Bench", "photo": {"data": "1", "type": "zrt"}}, )"
                       R"("private": {"comment": ""}}}})",
                       "2") &&
               request(std::string(R"({"sub": {"id": "3", "topic": ")") + kRoom +
                           R"(", "get": {"what": "desc sub data"}}})",
                       "3", "data");
    }
    // kBatch publications at once, then their kBatch acknowledgements.
    bool publishBatch() {
        for (int i = 0; i < kBatch; ++i)
            if (!m_socket.sendText(publication(++m_nextId))) return false;
        for (int acknowledged = 0; acknowledged < kBatch;) {
            auto message = m_socket.receive(60s);
            if (!message) return false;
            if (readAnswer(message->text).kind == "ctrl") ++acknowledged;
        }
        return true;
    }

private:
    chatd::test::WsTestClient m_socket;
    int m_nextId = 1000;
};

// The services and their clients, made once for the run.
struct Setup {
    chatd::test::TestCertificates certificates;
    std::string storeFolder; // the stored service's, removed at the end
    chatd::ChatServer chat;
    chatd::ChatServer storedChat; // keeps its rooms in a store file in storeFolder
    std::unique_ptr<EchoServer> echo;
    Publisher toChatd;
    Publisher toStoredChatd;
    Publisher toEcho;
    std::string error;

    ~Setup() {
        storedChat.stop();
        std::error_code ignored;
        if (!storeFolder.empty()) std::filesystem::remove_all(storeFolder, ignored);
    }

    bool start() {
        if (!certificates.ok()) return error = "no test certificates", false;
        chatd::ChatServerConfig config;
        config.certFile = certificates.certFile();
        config.keyFile = certificates.keyFile();
        config.recordReceived = false; // as the program runs it
        auto port = chat.start(config);
        if (!port.ok()) return error = port.error().message, false;
        std::string folder = (std::filesystem::temp_directory_path() / "chatd-bench-XXXXXX").string();
        if (!::mkdtemp(folder.data())) return error = "no temporary folder for the store", false;
        storeFolder = folder;
        config.storeFile = storeFolder + "/chatd.db";
        auto storedPort = storedChat.start(config);
        if (!storedPort.ok()) return error = storedPort.error().message, false;
        if (!toStoredChatd.connect(storedPort.value(), certificates.caFile(), true) ||
            !toStoredChatd.signInAndJoin())
            return error = "the client did not sign in to the chatd with a store", false;
        echo = std::make_unique<EchoServer>(certificates.certFile(), certificates.keyFile(), true);
        if (echo->port() == 0) return error = "the echo service did not start", false;
        if (!toChatd.connect(port.value(), certificates.caFile(), true) || !toChatd.signInAndJoin())
            return error = "the client did not sign in to chatd", false;
        if (!toEcho.connect(echo->port(), certificates.caFile(), false))
            return error = "the client did not reach the echo service", false;
        return true;
    }
};

Setup* s_setup = nullptr;

template <typename Service>
void publishThrough(benchmark::State& state, Publisher& client, Service& service) {
    const auto cpuBefore = service.serviceCpuTime();
    for (auto _ : state)
        if (!client.publishBatch()) return state.SkipWithError("a publication was not acknowledged");
    const auto cpu = service.serviceCpuTime() - cpuBefore;
    const double messages = static_cast<double>(state.iterations()) * kBatch;
    state.SetItemsProcessed(state.iterations() * kBatch);
    if (messages > 0)
        state.counters["service_cpu_us"] = std::chrono::duration<double, std::micro>(cpu).count() / messages;
}

void BM_PublicationThroughChatd(benchmark::State& state) {
    publishThrough(state, s_setup->toChatd, s_setup->chat);
}

void BM_PublicationThroughChatdWithStore(benchmark::State& state) {
    publishThrough(state, s_setup->toStoredChatd, s_setup->storedChat);
}

void BM_PublicationThroughEcho(benchmark::State& state) {
    publishThrough(state, s_setup->toEcho, *s_setup->echo);
}

// ---- Parts, each alone in this process ----

// Takes the protocol's texts and counts them.
class CountingOutbox : public chatd::Outbox {
public:
    void deliver(chatd::SessionId, std::string text, chatd::Delivery) override {
        ++delivered;
        last = std::move(text);
    }
    uint64_t delivered = 0;
    std::string last;
};

void BM_PartReadPublication(benchmark::State& state) {
    const std::string text = publication(1234);
    std::string error;
    for (auto _ : state) {
        chatd::JsonPtr root = chatd::parseJson(text, error);
        benchmark::DoNotOptimize(root.get());
    }
}

void BM_PartProtocolStep(benchmark::State& state) {
    CountingOutbox outbox;
    chatd::ChatProtocol protocol(outbox);
    protocol.open(1);
    protocol.handle(1, R"({"hi": {"id": "1", "ver": "0.15.14", "ua": "bench"}})");
    protocol.handle(1, R"({"acc": {"id": "2", "user": "new", "scheme": "anonymous", "login": true, )"
                       R"("desc": {"public": {"fn": "Bench", "photo": {"data": "1", "type": "zrt"}}}}})");
    protocol.handle(1, std::string(R"({"sub": {"id": "3", "topic": ")") + kRoom + R"("}})");
    const std::string text = publication(1234);
    const uint64_t before = outbox.delivered;
    for (auto _ : state)
        protocol.handle(1, text);
    if (outbox.delivered - before != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError(("one answer per publication expected, last: " + outbox.last).c_str());
}

void BM_PartAnswerText(benchmark::State& state) {
    const std::string stamp = chatd::timestampNow();
    for (auto _ : state) {
        std::string text = chatd::acceptedText("1234", kRoom, 12345, stamp);
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_PartTimeStamp(benchmark::State& state) {
    for (auto _ : state) {
        std::string stamp = chatd::timestampNow();
        benchmark::DoNotOptimize(stamp.data());
    }
}

// zlib as the deflate extension runs it for one message: level 1, memory level 8, a 15-bit raw
// window, a sync flush, then a reset (no context is kept from one message to the next).
struct Deflater {
    z_stream stream{};
    Deflater() { deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~Deflater() { deflateEnd(&stream); }
    std::string compress(const std::string& text) {
        unsigned char out[4096];
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = out;
        stream.avail_out = sizeof out;
        deflate(&stream, Z_SYNC_FLUSH);
        std::string compressed(reinterpret_cast<char*>(out), sizeof out - stream.avail_out);
        deflateReset(&stream);
        return compressed;
    }
};

std::string sampleAnswer() {
    return chatd::acceptedText("1234", kRoom, 12345, chatd::timestampNow());
}

void BM_PartDeflateAnswer(benchmark::State& state) {
    Deflater deflater;
    const std::string answer = sampleAnswer();
    for (auto _ : state) {
        std::string compressed = deflater.compress(answer);
        benchmark::DoNotOptimize(compressed.data());
    }
}

void BM_PartInflatePublication(benchmark::State& state) {
    Deflater deflater;
    const std::string compressed = deflater.compress(publication(1234));
    z_stream stream{};
    inflateInit2(&stream, -15);
    for (auto _ : state) {
        unsigned char out[4096];
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        stream.avail_in = static_cast<uInt>(compressed.size());
        stream.next_out = out;
        stream.avail_out = sizeof out;
        inflate(&stream, Z_SYNC_FLUSH);
        benchmark::DoNotOptimize(out);
        inflateReset(&stream);
    }
    inflateEnd(&stream);
}

BENCHMARK(BM_PublicationThroughEcho)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublicationThroughChatd)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublicationThroughChatdWithStore)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PartReadPublication);
BENCHMARK(BM_PartProtocolStep);
BENCHMARK(BM_PartAnswerText);
BENCHMARK(BM_PartTimeStamp);
BENCHMARK(BM_PartDeflateAnswer);
BENCHMARK(BM_PartInflatePublication);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    auto setup = bench::startSetup<Setup>("chatd_bench");
    if (!setup) return 1;
    s_setup = setup.get();
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);

    std::printf("\nchatd per publication against the bare echo (service thread CPU, us per message)\n");
    const auto chatdCpu = report.counter("BM_PublicationThroughChatd", "service_cpu_us");
    const auto echoCpu = report.counter("BM_PublicationThroughEcho", "service_cpu_us");
    report.figure("chatd", chatdCpu, "us");
    report.figure("bare echo (same TLS and deflate)", echoCpu, "us");
    if (chatdCpu && echoCpu && *echoCpu > 0)
        std::printf("%-52s %10.2f\n", "ratio (chatd / echo)", *chatdCpu / *echoCpu);
    const auto storedCpu = report.counter("BM_PublicationThroughChatdWithStore", "service_cpu_us");
    report.figure("chatd keeping its rooms in a store file", storedCpu, "us");
    std::printf("\nchatd's flood with a store file against chatd without (publications a second)\n");
    report.ratio("with a store file / without",
                 report.counter("BM_PublicationThroughChatdWithStore", "items_per_second"),
                 report.counter("BM_PublicationThroughChatd", "items_per_second"), 0.5, bench::Better::higher,
                 "/s");
    // The parts run alone on this thread: their CPU time, which a busy machine disturbs least.
    const auto us = [&](const char* name) -> std::optional<double> {
        auto ns = report.cpuNanoseconds(name);
        if (!ns) return std::nullopt;
        return *ns / 1e3;
    };
    std::printf("\nParts of one publication (us; share of chatd's CPU per publication)\n");
    const std::pair<const char*, const char*> parts[] = {
        {"reading the publication (jansson)", "BM_PartReadPublication"},
        {"protocol step (read, check, store, answer text)", "BM_PartProtocolStep"},
        {"  of which the answer's text", "BM_PartAnswerText"},
        {"  of which one time stamp", "BM_PartTimeStamp"},
        {"deflating the answer", "BM_PartDeflateAnswer"},
        {"inflating the publication", "BM_PartInflatePublication"},
    };
    double counted = 0;
    for (const auto& [label, name] : parts) {
        auto part = us(name);
        report.figure(label, part, "us");
        if (part && chatdCpu && *chatdCpu > 0) std::printf("%-52s %10.0f %%\n", "", 100 * *part / *chatdCpu);
        if (part && label[0] != ' ' && std::string(name) != "BM_PartReadPublication") counted += *part;
    }
    if (chatdCpu)
        std::printf("%-52s %10.2f us\n", "transport (libwebsockets, TLS, socket): the rest",
                    *chatdCpu - counted);
    s_setup = nullptr;
    setup.reset();
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}

// chatd's cost of its largest answers, the ones a member can make it build again and again: a
// member list that carries four profiles of 1,000,000 bytes (a `get` of "sub", about 4 MB in
// four metas) and a page of 48 messages of about 1 MiB (a `get` of "data", about 48 MiB). Each
// is built by the protocol as the service builds it, into an outbox that takes the texts as the
// service does (their large parts shared) and frees them; its yardstick, in the same run, is the
// plainest way to produce the same bytes: copying the answer's texts, made once beforehand, into
// new strings of the same sizes. The program exits non-zero when a benchmark fails or a figure
// is missing.
#include "bench/BenchReport.h"
#include "tools/chatd/ChatProtocol.h"
#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/Json.h"

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRoom = "grpBench";
constexpr int kPageSize = 48; // the messaging client's page
constexpr double kGoal = 1;   // times the copy of the same texts
const std::string kPhoto(1000 * 1000, 'p');
// Content as the messaging client sends it (JSON text: quotes to escape), as large as delivers.
const std::string kContent = [] {
    std::string content = R"({"data": ")";
    content.append(chatd::kMaxMessageBytes - 8192, 'm');
    content += R"(", "data_version": 1, "type": "txt"})";
    return content;
}();

// Takes the protocol's texts as the service takes them (shared parts kept shared), counts them
// and frees them; keeps a copy of each in one string when asked, for the yardsticks.
class SinkOutbox : public chatd::Outbox {
public:
    void deliver(chatd::SessionId session, std::string text, chatd::Delivery delivery) override {
        deliverShared(session, chatd::SharedText(std::move(text)), delivery);
    }
    void deliverShared(chatd::SessionId, chatd::SharedText text, chatd::Delivery) override {
        ++delivered;
        bytes += text.size();
        if (keep) kept.push_back(text.flat());
    }
    uint64_t delivered = 0;
    uint64_t bytes = 0;
    bool keep = false;
    std::vector<std::string> kept;
};

// A request text with the given body members after "id".
std::string request(const char* kind, const std::string& id, const std::string& members) {
    return std::string(R"({")") + kind + R"(": {"id": ")" + id + R"(", )" + members + "}}";
}

std::string accountRequest(const std::string& name, const std::string& photo) {
    chatd::JsonPtr body(json_pack("{s:s, s:s, s:s, s:b, s:{s:{s:s, s:{s:s, s:s}}}}", "id", "1", "user", "new",
                                  "scheme", "anonymous", "login", 1, "desc", "public", "fn", name.c_str(),
                                  "photo", "data", photo.c_str(), "type", "zrt"));
    chatd::JsonPtr message(json_object());
    json_object_set_new(message.get(), "acc", body.release());
    return chatd::dumpJson(message.get());
}

// One room as a hostile member would have it: four members with the largest photos, and a
// history of messages at the largest size; the reader (session 1) is subscribed.
struct Setup {
    SinkOutbox outbox;
    chatd::ChatProtocol protocol{outbox};
    std::string error;
    const std::string members = request("get", "list", R"("topic": "grpBench", "what": "sub")");
    const std::string page =
        request("get", "page", R"("topic": "grpBench", "what": "data", "data": {"limit": 48})");
    std::vector<std::string> membersTexts; // one answer of each, for the yardsticks
    std::vector<std::string> pageTexts;

    bool start() {
        const std::string join = request("sub", "2", R"("topic": ")" + std::string(kRoom) + R"(")");
        for (chatd::SessionId session = 1; session <= 5; ++session) {
            protocol.open(session);
            protocol.handle(session, request("hi", "0", R"("ver": "0.15.14")"));
            protocol.handle(session,
                            accountRequest("Member" + std::to_string(session), session == 1 ? "" : kPhoto));
            protocol.handle(session, join);
        }
        for (int i = 0; i < kPageSize; ++i) {
            chatd::JsonPtr body(json_pack("{s:s, s:s, s:s%, s:b}", "id", "p", "topic", kRoom, "content",
                                          kContent.data(), kContent.size(), "noecho", 1));
            chatd::JsonPtr message(json_object());
            json_object_set_new(message.get(), "pub", body.release());
            protocol.handle(2, chatd::dumpJson(message.get()));
        }
        membersTexts = answer(members);
        pageTexts = answer(page);
        if (membersTexts.size() != 4)
            return error = "the member list came in " + std::to_string(membersTexts.size()) + " texts, not 4",
                   false;
        if (pageTexts.size() != kPageSize + 1)
            return error = "the page came in " + std::to_string(pageTexts.size()) + " texts", false;
        if (pageTexts.back().find(R"("count":48)") == std::string::npos)
            return error = "the page was not whole: " + pageTexts.back(), false;
        return true;
    }
    std::vector<std::string> answer(const std::string& text) {
        outbox.keep = true;
        outbox.kept.clear();
        protocol.handle(1, text);
        outbox.keep = false;
        return std::move(outbox.kept);
    }
};

Setup* s_setup = nullptr;

void answerThrough(benchmark::State& state, const std::string& text, size_t expectedTexts) {
    SinkOutbox& outbox = s_setup->outbox;
    const uint64_t before = outbox.delivered, bytesBefore = outbox.bytes;
    for (auto _ : state)
        s_setup->protocol.handle(1, text);
    if (outbox.delivered - before != expectedTexts * state.iterations())
        return state.SkipWithError("the answer did not come in as many texts as at the start");
    state.SetBytesProcessed(static_cast<int64_t>(outbox.bytes - bytesBefore));
}

void copyOf(benchmark::State& state, const std::vector<std::string>& texts) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            std::string copy(text);
            benchmark::DoNotOptimize(copy.data());
            bytes += copy.size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_MemberListAnswer(benchmark::State& state) {
    answerThrough(state, s_setup->members, s_setup->membersTexts.size());
}
void BM_MemberListCopy(benchmark::State& state) {
    copyOf(state, s_setup->membersTexts);
}
void BM_HistoryPageAnswer(benchmark::State& state) {
    answerThrough(state, s_setup->page, s_setup->pageTexts.size());
}
void BM_HistoryPageCopy(benchmark::State& state) {
    copyOf(state, s_setup->pageTexts);
}

BENCHMARK(BM_MemberListCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberListAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPageCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPageAnswer)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    // Texts of a MiB are taken from the heap and go back to it, for the answers and the copies
    // alike: otherwise the allocator maps some of them afresh and others not, depending on what
    // came before, and first touches of fresh pages (costly on a virtual machine) swamp the work.
    if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 256 << 20) != 1) {
        std::fprintf(stderr, "chatd_answer_bench: the allocator's thresholds could not be set\n");
        return 1;
    }
    auto setup = bench::startSetup<Setup>("chatd_answer_bench");
    if (!setup) return 1;
    s_setup = setup.get();
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);

    // CPU time of this thread: the service thread's work, which a busy machine disturbs least.
    const auto us = [&](const char* name) -> std::optional<double> {
        auto ns = report.cpuNanoseconds(name);
        if (!ns) return std::nullopt;
        return *ns / 1e3;
    };
    // Goal: no more than one copy of the answer's bytes. A member who asks for the largest answers
    // again and again holds the others up while each is built, and the most a connection may be
    // given at once is 64 MiB: a copy of that takes a few ms, and first touches of as much fresh
    // memory up to half a second on a virtual machine.
    std::printf("\nchatd's largest answers against a copy of their texts (us of CPU per answer)\n");
    report.ratio("member list, 4 profiles of 1,000,000 bytes", us("BM_MemberListAnswer"),
                 us("BM_MemberListCopy"), kGoal, bench::Better::lower, "us");
    report.ratio("history page, 48 messages of about 1 MiB", us("BM_HistoryPageAnswer"),
                 us("BM_HistoryPageCopy"), kGoal, bench::Better::lower, "us");
    s_setup = nullptr;
    setup.reset();
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}

// A party making anonymous accounts with large photos and leaving each, against a running chatd,
// while a member of a room chats: how much memory the service holds and how long the member's
// echo takes as the accounts pile up. Speaks the protocol over a plain websocket on loopback.
//   chatd_accounts_harness PORT CHATD_PID [ACCOUNTS [PHOTO_BYTES]]
// Prints a line every 250 accounts, then the figures and the goals (service alive and under
// 1.5 GB, echo under 1 s); exits non-zero when the service died or a goal was not met.
#include "tests/tools/chatd/support/WsTestClient.h"

#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using chatd::test::WsTestClient;

// A field of /proc/PID/status in kB; -1 once the process is gone.
long statusKb(long pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

std::string text(json_t* message) {
    char* dumped = json_dumps(message, JSON_COMPACT);
    std::string out = dumped ? dumped : "";
    std::free(dumped);
    json_decref(message);
    return out;
}

// Reads until a message holds `part`; false when none comes in time or the connection closed.
bool readUntil(WsTestClient& client, const std::string& part, std::string* found = nullptr) {
    for (;;) {
        auto message = client.receive(std::chrono::seconds(60));
        if (!message) return false;
        if (message->text.find(part) != std::string::npos) {
            if (found) *found = message->text;
            return true;
        }
    }
}

bool signIn(WsTestClient& client, int id, const std::string& fn, const std::string& photo, std::string* answer) {
    client.sendText(text(json_pack("{s:{s:s, s:s}}", "hi", "id", "1", "ver", "0.15.14")));
    if (!readUntil(client, "\"ctrl\"")) return false;
    client.sendText(text(json_pack("{s:{s:s, s:s, s:s, s:b, s:{s:{s:s, s:{s:s%, s:s}}, s:{s:s}}}}", "acc", "id",
                                   std::to_string(id).c_str(), "scheme", "anonymous", "user", "new", "login", 1,
                                   "desc", "public", "fn", fn.c_str(), "photo", "data", photo.data(),
                                   photo.size(), "type", "deviceid", "private", "comment", "grp1")));
    return readUntil(client, "\"ctrl\"", answer);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: chatd_accounts_harness PORT CHATD_PID [ACCOUNTS [PHOTO_BYTES]]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const long pid = std::atol(argv[2]);
    const int accounts = argc > 3 ? std::atoi(argv[3]) : 5000;
    const std::string photo(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1000 * 1000, 'p');

    WsTestClient member;
    std::string answer;
    if (!member.connect(port) || !signIn(member, 2, "Member", "1", &answer)) {
        std::fprintf(stderr, "the member could not sign in\n");
        return 1;
    }
    member.sendText(text(json_pack("{s:{s:s, s:s}}", "sub", "id", "3", "topic", "grpHarnessRoom")));
    if (!readUntil(member, "\"ctrl\"")) return 1;

    const long startKb = statusKb(pid, "VmRSS");
    double worstEchoMs = 0;
    int made = 0, refused = 0, failed = 0, echoes = 0;
    auto echo = [&](int seq) {
        const std::string number = std::to_string(seq);
        const std::string content = "echo " + number;
        std::string awaited = "\"content\":\"";
        awaited += content;
        awaited += '"';
        const auto sent = Clock::now();
        member.sendText(text(json_pack("{s:{s:s, s:s, s:s, s:b}}", "pub", "id", number.c_str(), "topic",
                                       "grpHarnessRoom", "content", content.c_str(), "noecho", 0)));
        if (!readUntil(member, awaited)) {
            std::printf("the member's echo %d did not come (%s)\n", seq,
                        member.isClosed() ? "its connection closed" : "nothing in 60 s");
            return false;
        }
        worstEchoMs = std::max(worstEchoMs, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        ++echoes;
        return true;
    };
    const auto started = Clock::now();
    bool alive = true, chatting = true;
    long peakKb = 0; // the largest peak seen while the service ran
    for (int i = 0; i < accounts && alive && chatting; ++i) {
        {
            WsTestClient party;
            std::string reply;
            if (!party.connect(port) || !signIn(party, 2, "Party" + std::to_string(i), photo, &reply))
                ++failed;
            else if (reply.find("\"code\":201") != std::string::npos)
                ++made;
            else
                ++refused;
        } // closed: the account is left
        if ((i + 1) % 250 == 0 || i + 1 == accounts) {
            chatting = echo(i + 1);
            peakKb = std::max(peakKb, statusKb(pid, "VmHWM"));
            alive = statusKb(pid, "VmRSS") >= 0;
            std::printf("%5d accounts: made %d, refused %d, failed %d; chatd %ld MB (peak %ld MB; address space "
                        "%ld MB); worst echo %.1f ms; %.0f s\n",
                        i + 1, made, refused, failed, statusKb(pid, "VmRSS") / 1024, peakKb / 1024,
                        statusKb(pid, "VmSize") / 1024, worstEchoMs,
                        std::chrono::duration<double>(Clock::now() - started).count());
            std::fflush(stdout);
        }
    }
    peakKb = std::max(peakKb, statusKb(pid, "VmHWM"));
    alive = statusKb(pid, "VmRSS") >= 0;
    const bool memoryMet = alive && peakKb < 1536 * 1024;
    const bool echoMet = alive && chatting && worstEchoMs < 1000;
    std::printf("chatd %s; memory %ld MB at the start, peak %ld MB (goal alive and under 1536 MB: %s); member's "
                "worst echo %.1f ms over %d echoes%s (goal under 1000 ms: %s)\n",
                alive ? "alive" : "DEAD", startKb / 1024, peakKb / 1024, memoryMet ? "met" : "NOT met", worstEchoMs,
                echoes, chatting ? "" : ", then none", echoMet ? "met" : "NOT met");
    return memoryMet && echoMet ? 0 : 1;
}

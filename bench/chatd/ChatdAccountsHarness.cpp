// A party making anonymous accounts with large photos and leaving each, against a running chatd,
// while a member of a room chats: how much memory the service holds and how long the member's
// echo takes as the accounts pile up. Speaks the protocol over a plain websocket on loopback.
//   chatd_accounts_harness PORT CHATD_PID [ACCOUNTS [PHOTO_BYTES]]
// Prints a line every 250 accounts, then the figures and the goals (service alive and under
// 1.5 GB, echo under 1 s); exits non-zero when the service died or a goal was not met.
//   chatd_accounts_harness PORT CHATD_PID party [PHOTO_BYTES [SECONDS]]
// A party that keeps accounts: over one connection it makes accounts with "login": false and
// photos of PHOTO_BYTES and subscribes to each from its own account, going on over a new
// connection whenever it is refused there (and with smaller photos at the bound), for SECONDS
// (default 130). Meanwhile a newcomer makes an account every 2 s and stays, as the program does
// at each chat sign-in, and a client that left before the party began signs in again with its
// token 110 s after it left (within the service's 120 s). Prints a line every 10 s, then the
// figures and the goals (every newcomer given an account, the token taken); exits non-zero when
// one was not met or the service died.
#include "tests/tools/chatd/support/WsTestClient.h"

#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// The "code" of a ctrl answer text; 0 when it has none.
int codeOf(const std::string& answer) {
    const size_t at = answer.find("\"code\":");
    return at == std::string::npos ? 0 : std::atoi(answer.c_str() + at + 7);
}

// A string parameter of a ctrl answer text ("" when absent).
std::string paramOf(const std::string& answer, const std::string& key) {
    const std::string quoted = "\"" + key + "\":\"";
    const size_t at = answer.find(quoted);
    if (at == std::string::npos) return {};
    const size_t from = at + quoted.size();
    return answer.substr(from, answer.find('"', from) - from);
}

// The ctrl answering request `id` on `client`; "" when none came (the connection closed).
std::string ctrlFor(WsTestClient& client, const std::string& id) {
    std::string answer;
    const std::string marker = "\"id\":\"" + id + "\"";
    while (readUntil(client, "\"ctrl\"", &answer))
        if (answer.find(marker) != std::string::npos) return answer;
    return {};
}

// The party: an account of its own signed in over a connection, which makes accounts with
// "login": false and keeps each in a person-to-person topic. Refused there (429, or its connection
// cut), it goes on over a new connection; at the bound (503) it asks again with half the photo,
// so that it fills what room is left too, and back at full size once one is made.
class Party {
public:
    Party(int port, std::size_t photoBytes) : m_port(port), m_fullPhoto(photoBytes), m_photo(photoBytes) {}

    // One more account and its topic.
    void step() {
        if (!m_open) return reconnect();
        const std::string id = std::to_string(m_nextId++);
        const std::string photo(m_photo, 'p');
        m_ws->sendText(
            text(json_pack("{s:{s:s, s:s, s:s, s:b, s:{s:{s:s, s:{s:s%, s:s}}}}}", "acc", "id", id.c_str(),
                           "scheme", "anonymous", "user", "new", "login", 0, "desc", "public", "fn", "Kept",
                           "photo", "data", photo.data(), photo.size(), "type", "zrt")));
        const std::string answer = ctrlFor(*m_ws, id);
        const int code = codeOf(answer);
        if (code == 503) {
            ++noRoom;
            m_photo /= 2;
            return;
        }
        if (code != 201) {
            tooMany += code == 429 ? 1 : 0;
            m_open = false;
            return;
        }
        ++made;
        m_photo = m_fullPhoto;
        const std::string sub = std::to_string(m_nextId++);
        m_ws->sendText(text(
            json_pack("{s:{s:s, s:s}}", "sub", "id", sub.c_str(), "topic", paramOf(answer, "user").c_str())));
        const int kept1 = codeOf(ctrlFor(*m_ws, sub));
        kept += kept1 == 200 ? 1 : 0;
        keepRefused += kept1 == 429 ? 1 : 0;
        m_open = kept1 == 200; // else as a new keeper, on a new connection
    }
    std::string line() const {
        char out[256];
        std::snprintf(
            out, sizeof out,
            "the party made %d accounts (%d kept in its topics) over %d connections, was told 429 for %d "
            "accounts and %d topics, 503 for %d",
            made, kept, connections, tooMany, keepRefused, noRoom);
        return out;
    }

    int made = 0, kept = 0, tooMany = 0, keepRefused = 0, noRoom = 0, connections = 0;

private:
    void reconnect() {
        m_ws = std::make_unique<WsTestClient>();
        std::string answer;
        m_open = m_ws->connect(m_port) && signIn(*m_ws, 2, "Keeper", "7", &answer) && codeOf(answer) == 201;
        ++connections;
    }

    int m_port;
    std::size_t m_fullPhoto, m_photo;
    std::unique_ptr<WsTestClient> m_ws;
    bool m_open = false;
    int m_nextId = 10;
};

// Signs in and closes at once: the client's token, "" when it was refused.
std::string signInAndLeave(int port) {
    WsTestClient left;
    std::string answer;
    if (!left.connect(port) || !signIn(left, 2, "Left", "42", &answer) || codeOf(answer) != 201) return {};
    return paramOf(answer, "token");
}

// The code answering a sign-in with `token` on a new connection.
int signInWithToken(int port, const std::string& token) {
    WsTestClient back;
    if (!back.connect(port)) return 0;
    back.sendText(text(json_pack("{s:{s:s, s:s}}", "hi", "id", "1", "ver", "0.15.14")));
    back.sendText(text(
        json_pack("{s:{s:s, s:s, s:s}}", "login", "id", "2", "scheme", "token", "secret", token.c_str())));
    return codeOf(ctrlFor(back, "2"));
}

// Signs `member` in on a new connection and has it join the room where it times its echoes; false
// after saying why when it could not.
bool joinHarnessRoom(WsTestClient& member, int port) {
    std::string answer;
    if (!member.connect(port) || !signIn(member, 2, "Member", "1", &answer)) {
        std::fprintf(stderr, "the member could not sign in\n");
        return false;
    }
    member.sendText(text(json_pack("{s:{s:s, s:s}}", "sub", "id", "3", "topic", "grpHarnessRoom")));
    return readUntil(member, "\"ctrl\"");
}

int party(int port, long pid, std::size_t photoBytes, int runSeconds) {
    using std::chrono::seconds;
    WsTestClient member;
    if (!joinHarnessRoom(member, port)) return 1;
    const std::string leftToken = signInAndLeave(port); // it comes back within its keep
    const auto leftAt = Clock::now();
    if (leftToken.empty()) return std::fprintf(stderr, "the left client could not sign in\n"), 1;

    const long startKb = statusKb(pid, "VmRSS");
    Party party(port, photoBytes);
    std::vector<std::unique_ptr<WsTestClient>> newcomers; // they stay, as the program stays in its meeting
    int refused = 0, echoes = 0, tokenCode = 0;
    double tokenAfter = 0, worstEchoMs = 0;
    long peakKb = 0;
    const auto started = Clock::now();
    auto nextNewcomer = started, nextLine = started + seconds(10);
    bool alive = true;
    while (alive && Clock::now() - started < seconds(runSeconds)) {
        party.step();
        const auto now = Clock::now();
        if (now >= nextNewcomer) {
            nextNewcomer += seconds(2);
            WsTestClient& newcomer = *newcomers.emplace_back(std::make_unique<WsTestClient>());
            std::string reply;
            if (!newcomer.connect(port) || !signIn(newcomer, 2, "Newcomer", "12345", &reply) ||
                codeOf(reply) != 201)
                ++refused;
            const std::string content = "echo " + std::to_string(newcomers.size());
            const auto sent = Clock::now();
            member.sendText(text(json_pack("{s:{s:s, s:s, s:s, s:b}}", "pub", "id", "e", "topic",
                                           "grpHarnessRoom", "content", content.c_str(), "noecho", 0)));
            if (readUntil(member, "\"" + content + "\"")) {
                ++echoes;
                worstEchoMs = std::max(
                    worstEchoMs, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            }
        }
        if (tokenCode == 0 && now - leftAt >= seconds(110)) {
            tokenCode = signInWithToken(port, leftToken);
            tokenAfter = std::chrono::duration<double>(Clock::now() - leftAt).count();
        }
        if (now >= nextLine) {
            nextLine += seconds(10);
            peakKb = std::max(peakKb, statusKb(pid, "VmHWM"));
            alive = statusKb(pid, "VmRSS") >= 0;
            std::printf("%3.0f s: %s; newcomers %zu, refused %d; chatd %ld MB\n",
                        std::chrono::duration<double>(now - started).count(), party.line().c_str(),
                        newcomers.size(), refused, statusKb(pid, "VmRSS") / 1024);
            std::fflush(stdout);
        }
    }
    peakKb = std::max(peakKb, statusKb(pid, "VmHWM"));
    alive = statusKb(pid, "VmRSS") >= 0;
    const bool newcomersMet = alive && refused == 0 && !newcomers.empty();
    const bool tokenMet = alive && tokenCode == 200;
    std::printf("party (photos of %zu bytes): %s\n", photoBytes, party.line().c_str());
    std::printf(
        "chatd %s; memory %ld MB at the start, peak %ld MB; the member's worst echo %.1f ms over %d\n",
        alive ? "alive" : "DEAD", startKb / 1024, peakKb / 1024, worstEchoMs, echoes);
    std::printf("newcomers: %zu of %zu given an account (goal all: %s); the left client's token %.0f s "
                "after it left: %d (goal 200: %s)\n",
                newcomers.size() - refused, newcomers.size(), newcomersMet ? "met" : "NOT met", tokenAfter,
                tokenCode, tokenMet ? "met" : "NOT met");
    return newcomersMet && tokenMet ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: chatd_accounts_harness PORT CHATD_PID [ACCOUNTS [PHOTO_BYTES]]\n"
                             "       chatd_accounts_harness PORT CHATD_PID party [PHOTO_BYTES [SECONDS]]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const long pid = std::atol(argv[2]);
    if (argc > 3 && std::string(argv[3]) == "party")
        return party(port, pid, argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1000 * 1000,
                     argc > 5 ? std::atoi(argv[5]) : 130);
    const int accounts = argc > 3 ? std::atoi(argv[3]) : 5000;
    const std::string photo(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1000 * 1000, 'p');

    WsTestClient member;
    if (!joinHarnessRoom(member, port)) return 1;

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
        // The member reads between its echoes too, as a client does, so that it answers the
        // service's pings: libwebsockets pings a connection five minutes after it last proved
        // alive and hangs up ten seconds later without a pong. (The wait is counted in whole
        // milliseconds: 2 ms looks at the socket for one.)
        (void)member.receive(std::chrono::milliseconds(2));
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

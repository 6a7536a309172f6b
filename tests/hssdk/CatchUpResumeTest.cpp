// A catch-up cut short, end to end: 2,000 lines were said while the library was away, and the
// service it comes back to refuses the catch-up's pages, understates its newest message, tells
// no newest while a member deleted a span, or never answers a page. The first run goes on with
// the chat; whatever it could not fetch is fetched at the next start, against a sound service:
// every line the service still has is in the history (the real im.db) once, the gap in the order
// said, and what the service no longer has is logged once. Against chatd in this process, behind
// a peer that answers or rewrites in its place.
#include "HostilePeer.h"
#include "LibraryRun.h"
#include "LogCapture.h"
#include "SharedChatService.h"
#include "tests/main/Hold.h"
#include "tests/tools/chatd/support/WsTestClient.h"

#include <jansson.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace hs::engine {
namespace {

using test::LibraryRun;
using test::Talker;
using test::Wire;

constexpr int kGap = 2000;

std::string gapLine(int n) {
    return "said while away " + std::to_string(n);
}

// Lena's first run in home: she joins room, Sam says `line` (seq 1) and she sees it; then the
// program quits.
void seeTheLineBeforeTheGap(const std::string& home, const std::string& room, int port, Talker& sam,
                            const std::string& line) {
    LibraryRun lena(home, room);
    ASSERT_TRUE(lena.signIn(port, Wire::plain));
    ASSERT_TRUE(lena.join());
    ASSERT_TRUE(sam.say(room, line));
    ASSERT_TRUE(lena.waitShown({line}));
}

// The id of a request for messages of room ("get" with data), or none for any other text.
std::optional<std::string> pageRequestId(const std::string& text, const std::string& room) {
    json_t* root = json_loads(text.c_str(), 0, nullptr);
    const json_t* get = json_object_get(root, "get");
    const json_t* topic = json_object_get(get, "topic");
    const json_t* what = json_object_get(get, "what");
    const json_t* id = json_object_get(get, "id");
    std::optional<std::string> found;
    if (json_is_string(topic) && room == json_string_value(topic) && json_is_string(what) &&
        std::string(json_string_value(what)).find("data") != std::string::npos && json_is_string(id))
        found = json_string_value(id);
    json_decref(root);
    return found;
}

// The room's description with its newest seq replaced (newest > 0) or left out (newest 0).
std::optional<std::string> withNewest(const std::string& text, const std::string& room, int newest) {
    json_t* root = json_loads(text.c_str(), 0, nullptr);
    json_t* meta = json_object_get(root, "meta");
    json_t* desc = json_object_get(meta, "desc");
    const json_t* topic = json_object_get(meta, "topic");
    std::optional<std::string> rewritten;
    if (json_is_object(desc) && json_is_string(topic) && room == json_string_value(topic)) {
        if (newest > 0)
            json_object_set_new(desc, "seq", json_integer(newest));
        else
            json_object_del(desc, "seq");
        char* dumped = json_dumps(root, JSON_COMPACT);
        rewritten = dumped;
        std::free(dumped);
    }
    json_decref(root);
    return rewritten;
}

// Whether text is the ctrl that ends the data answering request id.
bool endsData(const std::string& text, const std::string& id) {
    json_t* root = json_loads(text.c_str(), 0, nullptr);
    const json_t* ctrl = json_object_get(root, "ctrl");
    const json_t* answered = json_object_get(ctrl, "id");
    const json_t* what = json_object_get(json_object_get(ctrl, "params"), "what");
    const bool ends = json_is_string(answered) && id == json_string_value(answered) && json_is_string(what) &&
                      std::string(json_string_value(what)) == "data";
    json_decref(root);
    return ends;
}

// Sends {kind: body} with an id and waits for its ctrl; true for a 2xx answer.
bool ask(chatd::test::WsTestClient& socket, const char* kind, json_t* body, int id) {
    json_object_set_new(body, "id", json_string(std::to_string(id).c_str()));
    json_t* message = json_object();
    json_object_set_new(message, kind, body);
    char* text = json_dumps(message, JSON_COMPACT);
    json_decref(message);
    const bool sent = socket.sendText(text);
    std::free(text);
    while (sent) {
        std::optional<chatd::test::WsMessage> received = socket.receive(qvtest::kPatience);
        if (!received) return false;
        json_t* parsed = json_loads(received->text.c_str(), 0, nullptr);
        const json_t* ctrl = json_object_get(parsed, "ctrl");
        const json_t* answered = json_object_get(ctrl, "id");
        const bool mine = json_is_string(answered) && std::to_string(id) == json_string_value(answered);
        const json_int_t code = json_integer_value(json_object_get(ctrl, "code"));
        json_decref(parsed);
        if (mine) return code >= 200 && code < 300;
    }
    return false;
}

// A member deletes the room's messages low .. hi - 1 for everyone.
bool deleteSpan(int port, const std::string& room, int low, int hi) {
    chatd::test::WsTestClient socket;
    return socket.connect(port) && ask(socket, "hi", json_pack("{s:s}", "ver", "0.15.14"), 1) &&
           ask(socket, "acc",
               json_pack("{s:s, s:s, s:b, s:{s:{s:s}}}", "scheme", "anonymous", "user", "new", "login", 1,
                         "desc", "public", "fn", "Eve"),
               2) &&
           ask(socket, "sub", json_pack("{s:s}", "topic", room.c_str()), 3) &&
           ask(socket, "del",
               json_pack("{s:s, s:s, s:b, s:[{s:i, s:i}]}", "topic", room.c_str(), "what", "msg", "hard", 1,
                         "delseq", "low", low, "hi", hi),
               4);
}

TEST(CatchUpResume, ACatchUpCutShortIsResumedAndEveryLineIsStoredOnce) {
    enum class Fault {
        pagesRefused,      // every page request answered 503
        pageRefusedOnce,   // the first answered 503, the rest as the service answers
        newestUnderstated, // the description's newest seq is below the truth
        noNewestSpanGone,  // no newest seq in the description, and a span deleted in the middle
        pagesUnanswered,   // no page request is ever answered
    };
    struct Case {
        const char* name;
        Fault fault;
        bool wholeInTheFirstRun; // else the first run goes on with the chat, and the next start catches up
    };
    const Case cases[] = {
        {"every page refused", Fault::pagesRefused, false},
        {"a page refused once: retried in the same run", Fault::pageRefusedOnce, true},
        {"the newest understated", Fault::newestUnderstated, true},
        {"no newest, a span deleted in the middle", Fault::noNewestSpanGone, true},
        {"no page answered", Fault::pagesUnanswered, false},
    };
    constexpr int kDeletedFrom = 801; // the lines numbered 801..1000 (their seqs, one past)
    constexpr int kDeletedTo = 1000;
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    test::LogCapture log;
    static std::atomic<int> s_rooms{0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string room = "grpResume" + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
        test::TempDir home;
        Talker sam(service.port, Wire::plain, room);
        std::vector<std::string> expected{"before the gap"}; // seq 1
        ASSERT_NO_FATAL_FAILURE(seeTheLineBeforeTheGap(home.path(), room, service.port, sam, expected.back()));
        std::vector<std::string> gap;
        for (int n = 1; n <= kGap; ++n) { // seqs 2..2001
            ASSERT_TRUE(sam.say(room, gapLine(n)));
            const bool deleted = c.fault == Fault::noNewestSpanGone && n >= kDeletedFrom && n <= kDeletedTo;
            if (!deleted) gap.push_back(gapLine(n));
        }
        if (c.fault == Fault::noNewestSpanGone) {
            ASSERT_TRUE(deleteSpan(service.port, room, kDeletedFrom + 1, kDeletedTo + 2));
        }
        expected.insert(expected.end(), gap.begin(), gap.end());

        // The first run, behind the peer.
        {
            test::HostilePeer peer(test::HostilePeer::Mode::relay, service.port,
                                   test::HostilePeer::Deflate::withheld);
            std::atomic<int> refused{0};
            std::atomic<int> unanswered{0};
            peer.setAnswer([&](const std::string& text) -> std::optional<std::string> {
                const std::optional<std::string> id = pageRequestId(text, room);
                if (!id) return std::nullopt;
                if (c.fault == Fault::pagesUnanswered) {
                    ++unanswered;
                    return std::string();
                }
                const bool refuse =
                    c.fault == Fault::pagesRefused || (c.fault == Fault::pageRefusedOnce && refused == 0);
                if (!refuse) return std::nullopt;
                ++refused;
                return R"({"ctrl":{"id":")" + *id + R"(","topic":")" + room +
                       R"(","code":503,"text":"service unavailable, try again later","ts":"2026-12-17T10:00:00.000Z"})" +
                       "}";
            });
            if (c.fault == Fault::newestUnderstated || c.fault == Fault::noNewestSpanGone)
                peer.setRewrite([&](const std::string& text) {
                    return withNewest(text, room, c.fault == Fault::newestUnderstated ? 49 : 0);
                });
            LibraryRun lena(home.path(), room);
            if (c.fault == Fault::pagesUnanswered)
                lena.manager().engine().pendingReplies().setTimeoutSeconds(3);
            ASSERT_TRUE(lena.signIn(peer.port(), Wire::plain));
            ASSERT_TRUE(lena.join());
            if (c.wholeInTheFirstRun) {
                EXPECT_TRUE(lena.waitShown({gap.back()})) << "the first run did not fetch the whole gap";
                const std::vector<std::string> shown = lena.shown();
                std::printf("[ figure   ] %s: the first run showed %td of %zu gap lines\n", c.name,
                            std::count_if(shown.begin(), shown.end(),
                                          [](const std::string& text) {
                                              return text.rfind("said while away", 0) == 0;
                                          }),
                            gap.size());
            } else {
                // The catch-up stops (refused) or gives up (unanswered); the chat goes on.
                ASSERT_TRUE(test::eventually([&] {
                    return test::LogCapture::count("topic " + room + ", the catch-up stopped") > 0;
                })) << "the catch-up never stopped";
                std::vector<std::string> live;
                for (int n = 1; n <= 2; ++n) {
                    live.push_back("said live " + std::to_string(n));
                    ASSERT_TRUE(sam.say(room, live.back()));
                }
                EXPECT_TRUE(lena.waitShown(live)) << "the topic is mute";
                expected.insert(expected.end(), live.begin(), live.end());
            }
        }

        // The next start, against the sound service.
        LibraryRun lena(home.path(), room);
        ASSERT_TRUE(lena.signIn(service.port, Wire::plain));
        ASSERT_TRUE(lena.join());
        expected.push_back("said at the next start");
        ASSERT_TRUE(sam.say(room, expected.back()));
        ASSERT_TRUE(lena.waitShown({expected.back()}));

        const std::vector<std::string> stored = lena.history();
        std::vector<std::string> storedGap;
        std::copy_if(stored.begin(), stored.end(), std::back_inserter(storedGap),
                     [](const std::string& text) { return text.rfind("said while away", 0) == 0; });
        std::printf("[ figure   ] %s: %zu of %zu gap lines stored, %zu rows for %zu lines\n", c.name,
                    storedGap.size(), gap.size(), stored.size(), expected.size());
        EXPECT_EQ(storedGap, gap) << "not the gap's lines once each, in the order said";
        EXPECT_EQ(test::notOnce(expected, stored), "");
        EXPECT_EQ(stored.size(), expected.size());
        const std::vector<std::string> losses = test::LogCapture::warningsWith({room, "no longer had"});
        if (c.fault == Fault::noNewestSpanGone) {
            ASSERT_EQ(losses.size(), 1u) << "the deleted span is told once";
            EXPECT_NE(
                losses[0].find("no longer had " + std::to_string(kDeletedTo - kDeletedFrom + 1) + " of"),
                std::string::npos)
                << losses[0];
        } else {
            EXPECT_TRUE(losses.empty()) << losses.front();
        }
    }
}

// The program quit while a page of the catch-up was on its way: the sign-out gave the page up
// (nothing answers a request of that sign-in any more), but the library still read what had come
// before its threads stopped, and the page's end then asked the service for its newest page after
// the first message stored: the newest lines went into the history ahead of the rest of the gap,
// and the next start, finding them held, never showed the last one; so did a line said meanwhile.
// Here the page's end is held on its way until the page was given up as a sign-out does first and
// the member said a line, then read; the user says a line on the same connection (answered after
// anything asked before it) and quits.
TEST(CatchUpResume, APageGivenUpAsTheProgramQuitsBringsNothingAheadOfWhatIsOwed) {
    constexpr int kAway = 300;
    test::SharedService& service = test::sharedService(false);
    ASSERT_NE(service.port, 0) << service.error;
    test::LogCapture log;
    static std::atomic<int> s_rooms{0};
    const std::string room = "grpQuitting" + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
    test::TempDir home;
    Talker sam(service.port, Wire::plain, room);
    std::vector<std::string> expected{"before the gap"}; // seq 1
    ASSERT_NO_FATAL_FAILURE(seeTheLineBeforeTheGap(home.path(), room, service.port, sam, expected.back()));
    for (int n = 1; n <= kAway; ++n) { // seqs 2..301
        expected.push_back(gapLine(n));
        ASSERT_TRUE(sam.say(room, expected.back()));
    }
    const std::string own = "said by Lena as she quits"; // stored as it is sent: left out below
    {
        test::HostilePeer peer(test::HostilePeer::Mode::relay, service.port,
                               test::HostilePeer::Deflate::withheld);
        qvtest::Hold pageEnd;
        std::string firstPageId; // the serving thread's
        peer.setAnswer([&](const std::string& text) -> std::optional<std::string> {
            if (firstPageId.empty()) firstPageId = pageRequestId(text, room).value_or("");
            return std::nullopt;
        });
        peer.setRewrite([&](const std::string& text) -> std::optional<std::string> {
            if (!firstPageId.empty() && endsData(text, firstPageId)) pageEnd.wait();
            return std::nullopt;
        });
        LibraryRun lena(home.path(), room);
        ASSERT_TRUE(lena.signIn(peer.port(), Wire::plain));
        ASSERT_TRUE(lena.join());
        // The subscription brought seqs 2..49; the first page asked for is 50..97.
        ASSERT_TRUE(pageEnd.waitReached());
        ASSERT_TRUE(lena.waitShown({gapLine(96)}));
        // What a sign-out does first: nothing answers a request of this sign-in any more.
        lena.manager().engine().pendingReplies().rejectAndPurgeAll(503, "logout");
        ASSERT_EQ(test::LogCapture::count("topic " + room + ", the catch-up stopped"), 1u);
        expected.push_back("said by Sam as Lena quits"); // read after the page's end
        ASSERT_TRUE(sam.say(room, expected.back()));
        const std::string pageEnded = "notify event HS_MSG_NOTIFIER_TOPIC_MSG_RECV";
        const size_t ended = test::LogCapture::count(pageEnded);
        pageEnd.release();
        ASSERT_TRUE(test::eventually([&] { return test::LogCapture::count(pageEnded) > ended; }));
        ASSERT_TRUE(lena.say(own));
    } // the program quits

    LibraryRun lena(home.path(), room);
    ASSERT_TRUE(lena.signIn(service.port, Wire::plain));
    ASSERT_TRUE(lena.join());
    EXPECT_TRUE(lena.waitShown({expected.back()})) << "the last line never came";
    std::vector<std::string> stored = lena.history();
    EXPECT_EQ(test::occurrences(stored, own), 1) << "the user's own line is kept once";
    stored.erase(std::remove(stored.begin(), stored.end(), own), stored.end());
    size_t inPlace = 0;
    for (size_t i = 0; i < stored.size() && i < expected.size(); ++i)
        inPlace += stored[i] == expected[i] ? 1 : 0;
    std::printf("[ figure   ] %zu of %zu lines stored, %zu in their place\n", stored.size(), expected.size(),
                inPlace);
    EXPECT_EQ(test::notOnce(expected, stored), "");
    EXPECT_TRUE(stored == expected) << "not every line once, in the order said";
}

} // namespace
} // namespace hs::engine

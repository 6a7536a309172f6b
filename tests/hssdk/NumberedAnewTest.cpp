// A chat service that numbers a room anew end to end: one restored from an older copy of its
// store numbers again what it had numbered, one changes its mind about the room's creation time,
// and two services are used in turn on one home. Every line said is in the history (the real
// im.db) once, and shown once. Against chatd, as a program of its own over TLS or in this
// process behind a peer that rewrites what it says.
#include "ChatdProcess.h"
#include "HostilePeer.h"
#include "LibraryRun.h"
#include "LogCapture.h"
#include "SharedChatService.h"

#include <jansson.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hs::engine {
namespace {

using test::LibraryRun;
using test::Talker;
using test::Wire;

std::string newRoom(const char* what) {
    static std::atomic<int> s_rooms{0};
    return std::string("grp") + what + std::to_string(++s_rooms) + "x" + std::to_string(::getpid());
}

// The store as a deployment restores it from a backup: the copy in place of the file, and
// nothing of the file's journal left beside it.
void restoreStore(const std::string& backup, const std::string& store) {
    for (const char* beside : {"-wal", "-shm", "-journal"})
        std::filesystem::remove(store + beside);
    std::filesystem::copy_file(backup, store, std::filesystem::copy_options::overwrite_existing);
}

// A deployment restores its chat service from a backup (as a service that kept its rooms only at
// a clean stop did after any kill): it starts again on the older copy and numbers the room's next
// lines as it had numbered lines the history already held. Those were taken for copies: 0 of the
// 10 stored or shown, and not a line in any log.
TEST(NumberedAnew, AServiceRestoredFromAnOlderCopyOfItsStoreNumbersAgainAndEveryLineIsKept) {
    test::TempDir home;
    test::TempDir serviceHome;
    const std::string store = serviceHome.path() + "/chatd.json";
    const std::string room = newRoom("Restored");
    test::ChatdProcess chatd(store);
    const int port = chatd.start();
    ASSERT_GT(port, 0) << "chatd did not start";
    std::vector<std::string> said;
    {
        Talker sam(port, Wire::tls, room);
        for (int n = 1; n <= 5; ++n) {
            said.push_back("said before the join " + std::to_string(n));
            ASSERT_TRUE(sam.say(room, said.back()));
        }
    }
    chatd.stop(); // a clean stop: the store holds the 5 lines
    std::filesystem::copy_file(store, store + ".backup");
    ASSERT_EQ(chatd.start(port), port);

    LibraryRun lena(home.path(), room);
    ASSERT_TRUE(lena.signIn(port, Wire::tls));
    ASSERT_TRUE(lena.join());
    {
        Talker sam(port, Wire::tls, room);
        for (int n = 6; n <= 15; ++n) {
            said.push_back("numbered first " + std::to_string(n));
            ASSERT_TRUE(sam.say(room, said.back()));
        }
    }
    ASSERT_TRUE(lena.waitShown(said));
    const int logins = lena.delegate->seen().logins;
    chatd.kill();
    restoreStore(store + ".backup", store);
    ASSERT_EQ(chatd.start(port), port) << "chatd did not start again on its port";
    ASSERT_TRUE(lena.waitForLogins(logins + 1)) << "the library did not sign in again by itself";
    ASSERT_TRUE(lena.join());
    Talker max(port, Wire::tls, room, "Max");
    std::vector<std::string> again;
    for (int n = 6; n <= 15; ++n) { // numbered 6..15 again
        again.push_back("numbered again " + std::to_string(n));
        ASSERT_TRUE(max.say(room, again.back()));
    }
    said.insert(said.end(), again.begin(), again.end());
    EXPECT_TRUE(lena.waitShown(again)) << "not every line numbered again was shown";

    const std::vector<std::string> stored = lena.history();
    const std::vector<std::string> shown = lena.shown();
    std::printf("[ figure   ] %zu of %zu lines stored, %zu shown\n", stored.size(), said.size(),
                shown.size());
    EXPECT_EQ(stored, said) << "not every line once, in the order said";
    EXPECT_EQ(test::notOnce(said, shown), "") << "not every line shown once";
}

// The room's description as the peer rewrites it: its creation time replaced by created.
std::optional<std::string> withCreated(const std::string& text, const std::string& room,
                                       const std::string& created) {
    json_t* root = json_loads(text.c_str(), 0, nullptr);
    json_t* meta = json_object_get(root, "meta");
    json_t* desc = json_object_get(meta, "desc");
    std::optional<std::string> rewritten;
    const json_t* topic = json_object_get(meta, "topic");
    if (json_is_object(desc) && json_is_string(topic) && room == json_string_value(topic)) {
        json_object_set_new(desc, "created", json_string(created.c_str()));
        char* dumped = json_dumps(root, JSON_COMPACT);
        rewritten = dumped;
        std::free(dumped);
    }
    json_decref(root);
    return rewritten;
}

// A service that changes its mind about the room's creation time, at each connection or in every
// description, while it keeps the room and its numbering: each was taken for a room numbered
// anew, and everything fetched again stored again (136 rows for 34 lines after four cuts; 1,190
// for 62 lines on one connection, the history renumbered 48 times), and shown again.
TEST(NumberedAnew, AServiceThatChangesTheRoomsCreationTimeKeepsEachLineOnce) {
    enum class Changes { atEachConnection, inEveryDescription };
    for (Changes changes : {Changes::atEachConnection, Changes::inEveryDescription}) {
        const bool perConnection = changes == Changes::atEachConnection;
        SCOPED_TRACE(perConnection ? "at each connection" : "in every description");
        test::SharedService& service = test::sharedService(false);
        ASSERT_NE(service.port, 0) << service.error;
        const std::string room = newRoom("Changes");
        test::HostilePeer peer(test::HostilePeer::Mode::relay, service.port,
                               test::HostilePeer::Deflate::withheld);
        std::atomic<int> descriptions{0};
        peer.setRewrite([&](const std::string& text) {
            const int nth = perConnection ? static_cast<int>(peer.accepted().size()) : descriptions + 1;
            std::optional<std::string> rewritten =
                withCreated(text, room, "2026-12-16T10:00:" + std::to_string(10 + nth) + ".000Z");
            if (rewritten) ++descriptions;
            return rewritten;
        });
        Talker sam(service.port, Wire::plain, room);
        std::vector<std::string> said;
        for (int n = 1; n <= 20; ++n) {
            said.push_back("before the join " + std::to_string(n));
            ASSERT_TRUE(sam.say(room, said.back()));
        }
        test::TempDir home;
        LibraryRun lena(home.path(), room);
        ASSERT_TRUE(lena.signIn(peer.port(), Wire::plain));
        ASSERT_TRUE(lena.join());
        ASSERT_TRUE(lena.waitShown(said));
        for (int n = 1; n <= 14; ++n) {
            said.push_back("during the join " + std::to_string(n));
            ASSERT_TRUE(sam.say(room, said.back()));
            if (!perConnection || n % 3 != 0 || n > 12) continue;
            ASSERT_TRUE(lena.waitShown({said.back()}));
            const int logins = lena.delegate->seen().logins;
            peer.dropConnections(); // a cut: the library signs in again and joins again
            ASSERT_TRUE(lena.waitForLogins(logins + 1));
            ASSERT_TRUE(lena.join());
        }
        said.push_back("the last line");
        ASSERT_TRUE(sam.say(room, said.back()));
        ASSERT_TRUE(lena.waitShown(said));
        if (perConnection) {
            EXPECT_GE(peer.accepted().size(), 5u) << "four cuts";
        }

        const std::vector<std::string> stored = lena.history();
        const std::vector<std::string> shown = lena.shown();
        std::printf("[ figure   ] %s: %zu rows for %zu lines, %zu shown, %d descriptions\n",
                    perConnection ? "each connection" : "every description", stored.size(), said.size(),
                    shown.size(), descriptions.load());
        EXPECT_EQ(stored, said) << "not every line once, in the order said";
        EXPECT_EQ(test::notOnce(said, shown), "") << "not every line shown once";
    }
}

// A person says "ok" and the service takes it; the service goes away, and the person says "ok"
// again and another line, which wait in the history; the program ends; the service and the
// program start again. Where the catch-up brings the first "ok" back (the room fetched again from
// seq 1, as after another creation time; or from below the person's own line, which the history
// does not count as received), it was taken for the copy of the second: that row was marked
// delivered with the first one's seq and never published. A copy is one the history does not
// hold already at its seq: "ok" twice at the service, the other line once, each row delivered.
TEST(NumberedAnew, ALineSaidAgainIsNotTakenForTheCopyOfTheOneBefore) {
    test::LogCapture log; // the library's lines stay out of the test output
    for (const bool fetchedAgain : {true, false}) {
        SCOPED_TRACE(fetchedAgain ? "the room fetched again from seq 1"
                                  : "the catch-up from below the own line");
        chatd::ChatServer service; // of its own: it goes away and comes back
        const chatd::Result<int> started = service.start(chatd::ChatServerConfig{});
        ASSERT_TRUE(started.ok()) << started.error().message;
        const int port = started.value();
        const std::string room = newRoom("SaidAgain");
        std::atomic<bool> secondStart{false};
        test::HostilePeer peer(test::HostilePeer::Mode::relay, port, test::HostilePeer::Deflate::withheld);
        peer.setRewrite([&](const std::string& text) -> std::optional<std::string> {
            if (!fetchedAgain) return std::nullopt;
            return withCreated(text, room,
                               secondStart ? "2026-12-16T11:00:00.000Z" : "2026-12-16T10:00:00.000Z");
        });
        test::TempDir home;
        const std::vector<std::string> said = {"ok", "ok", "and another line"};
        {
            LibraryRun lena(home.path(), room);
            ASSERT_TRUE(lena.signIn(peer.port(), Wire::plain));
            ASSERT_TRUE(lena.join());
            if (!fetchedAgain) {
                Talker sam(port, Wire::plain, room);
                ASSERT_TRUE(sam.say(room, "Sam first"));
                ASSERT_TRUE(lena.waitShown({"Sam first"}));
            }
            ASSERT_TRUE(lena.say(said[0]));
            const size_t registers = lena.delegate->seen().registers.size();
            service.stop();
            ASSERT_TRUE(lena.delegate->waitFor([&](const LibraryRun::Seen& seen) {
                return seen.registers.size() > registers && !seen.registers.back();
            })) << "the loss of the service was not told";
            for (size_t i = 1; i < said.size(); ++i)
                EXPECT_FALSE(lena.facade->sendMessage(HSEngineObj::kTextMessage, room, said[i]).empty());
        } // the program ends while the service is away
        ASSERT_TRUE(service.restart(chatd::KeepState::yes).ok());
        secondStart = true;
        LibraryRun lena(home.path(), room);
        ASSERT_TRUE(lena.signIn(peer.port(), Wire::plain));
        ASSERT_TRUE(lena.join());
        Talker max(port, Wire::plain, room, "Max");
        ASSERT_TRUE(service.waitForReceived(
            [&](const std::vector<chatd::ReceivedText>& texts) {
                return test::publishedCount(texts, room, said[2]) == 1;
            },
            qvtest::kPatience))
            << "the lines left waiting were not sent";
        ASSERT_TRUE(max.say(room, "Max after the start"));
        ASSERT_TRUE(lena.waitShown({"Max after the start"}));
        EXPECT_EQ(test::publishedCount(service, room, "ok"), 2);
        EXPECT_EQ(test::publishedCount(service, room, said[2]), 1);
        std::vector<std::shared_ptr<MessageBody>> rows;
        ASSERT_EQ(lena.facade->getConversationMessage(room, 0, 0, rows, HSEngineObj::ReadMark::keepUnread),
                  0);
        std::vector<std::string> own;
        std::vector<uint64_t> seqs;
        for (const auto& row : rows) {
            if (row->senderAccount != MessageBody::kOwnAccount) continue;
            own.push_back(row->content);
            seqs.push_back(row->seq);
            EXPECT_EQ(row->status, 0u) << row->content << " not delivered";
        }
        EXPECT_EQ(own, said) << "the person's rows";
        std::sort(seqs.begin(), seqs.end());
        EXPECT_EQ(std::adjacent_find(seqs.begin(), seqs.end()), seqs.end()) << "two rows with one seq";
        for (const std::string& text : said)
            EXPECT_EQ(test::occurrences(lena.shown(), text), 0) << text << " shown as received";
        service.stop();
    }
}

// A person who sometimes joins another program's chat service and sometimes runs their own: two
// services, each keeping its rooms in its store, used in turn on one home (X, Y, X, Y, X). Each
// numbers the room its own way; X's lines of the first run were stored again at the third and the
// fifth (48 rows for 21 lines). Each line is now in the history once, and a run shows only what
// was said since the same service was last used.
TEST(NumberedAnew, TwoServicesUsedInTurnOnOneHomeKeepEachLineOnce) {
    test::TempDir home;
    test::TempDir serviceHome;
    const std::string room = newRoom("InTurn");
    test::ChatdProcess x(serviceHome.path() + "/x.json");
    test::ChatdProcess y(serviceHome.path() + "/y.json");
    std::vector<std::string> said;
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        test::ChatdProcess& service = run % 2 == 1 ? x : y;
        const int port = service.start();
        ASSERT_GT(port, 0) << "chatd did not start";
        const std::string prefix = "run " + std::to_string(run) + (run % 2 == 1 ? " on X: " : " on Y: ");
        std::vector<std::string> thisRun;
        {
            Talker sam(port, Wire::tls, room, "Sam" + std::to_string(run));
            for (int n = 1; n <= 2; ++n) {
                thisRun.push_back(prefix + "before the join " + std::to_string(n));
                ASSERT_TRUE(sam.say(room, thisRun.back()));
            }
            LibraryRun lena(home.path(), room);
            ASSERT_TRUE(lena.signIn(port, Wire::tls));
            ASSERT_TRUE(lena.join());
            ASSERT_TRUE(lena.waitShown(thisRun));
            thisRun.push_back(prefix + "Sam, during");
            ASSERT_TRUE(sam.say(room, thisRun.back()));
            ASSERT_TRUE(lena.waitShown({thisRun.back()}));
            const std::string own = prefix + "Lena";
            ASSERT_TRUE(lena.say(own));
            thisRun.push_back("the last of " + prefix);
            ASSERT_TRUE(sam.say(room, thisRun.back()));
            ASSERT_TRUE(lena.waitShown({thisRun.back()}));
            const std::vector<std::string> shown = lena.shown();
            EXPECT_EQ(test::notOnce(thisRun, shown), "") << "not every line of the run shown once";
            EXPECT_EQ(shown.size(), thisRun.size()) << "lines of an earlier run shown again";
            thisRun.insert(thisRun.end() - 1, own);
            said.insert(said.end(), thisRun.begin(), thisRun.end());
            const std::vector<std::string> stored = lena.history();
            std::printf("[ figure   ] run %d: %zu rows for %zu lines\n", run, stored.size(), said.size());
            EXPECT_EQ(test::notOnce(said, stored), "") << "not every line of the runs so far once";
            EXPECT_EQ(stored.size(), said.size());
        }
        service.stop(); // clean: it keeps the room for its next run
    }
}

} // namespace
} // namespace hs::engine
